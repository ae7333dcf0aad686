#ifndef QKL_SHARE_SCREENS_QKLSNSSHARECELL_H_
#define QKL_SHARE_SCREENS_QKLSNSSHARECELL_H_

#include <QWidget>
#include <functional>

class QLabel;

namespace qkl {

// One share target in the sheet's row: a rounded square with the icon and a title below.
// Main thread only.
class QKLSNSShareCell final : public QWidget {
  Q_OBJECT

 public:
  // The cover square, the gap and the title line (tall enough for Chinese text at 12 px).
  static constexpr int kWidth = 60;
  static constexpr int kHeight = 60 + 8 + 17;

  explicit QKLSNSShareCell(QWidget* parent = nullptr);

  QWidget* coverMask() const { return coverMask_; }
  QLabel* cover() const { return cover_; }
  QLabel* title() const { return title_; }
  void setTapped(std::function<void()> tapped) { tapped_ = std::move(tapped); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* coverMask_;
  QLabel* cover_;
  QLabel* title_;
  std::function<void()> tapped_;
};

}  // namespace qkl

#endif  // QKL_SHARE_SCREENS_QKLSNSSHARECELL_H_
