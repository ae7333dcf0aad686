#ifndef QKL_WEB_SCREENS_QKLWEBEMPTYDATAVIEW_H_
#define QKL_WEB_SCREENS_QKLWEBEMPTYDATAVIEW_H_

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace qkl {

// The browser's error view: a text and a refresh button over the whole page area. It fills its
// parent and follows its size.
// Main thread only.
class QKLWebEmptyDataView final : public QWidget {
  Q_OBJECT

 public:
  using RefreshBlock = std::function<void(QKLWebEmptyDataView*)>;

  // A view showing `info`, added to `parent`, whose refresh button runs `refresh` with the view.
  static QKLWebEmptyDataView* initWithErrorInfo(const QString& info, RefreshBlock refresh, QWidget* parent);

  QLabel* infoLabel() const { return infoLabel_; }
  QPushButton* refreshButton() const { return refreshButton_; }
  // The refresh button's action.
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QKLWebEmptyDataView(const QString& info, RefreshBlock refresh, QWidget* parent);

  QLabel* infoLabel_;
  QPushButton* refreshButton_;
  RefreshBlock tapOnRefreshButtonBlock_;
};

}  // namespace qkl

#endif  // QKL_WEB_SCREENS_QKLWEBEMPTYDATAVIEW_H_
