#ifndef QKL_COMMON_SCREENS_QNLOADINGLABEL_H_
#define QKL_COMMON_SCREENS_QNLOADINGLABEL_H_

#include <QColor>
#include <QFont>
#include <QString>

#include "common/screens/SizeFitLabel.h"
#include "ui/View.h"

namespace qkl {

// A spinning activity indicator followed by a text, centred together with 3 points between
// them. The text colour is clear until a caller sets one.
// Main thread only.
class QNLoadingLabel : public View {
  Q_OBJECT

 public:
  explicit QNLoadingLabel(QWidget* parent = nullptr);

  QWidget* activity();
  SizeFitLabel* loadingLabel();

  void setText(const QString& text) { loadingLabel()->setText(text); }
  QString text() { return loadingLabel()->text(); }
  void setTextColor(const QColor& color) { loadingLabel()->setTextColor(color); }
  void setTextFont(const QFont& font) { loadingLabel()->setTextFont(font); }
  void setConstrainedToSize(const QSizeF& size) { loadingLabel()->setConstrainedToSize(size); }

  QSizeF sizeThatFits(const QSizeF& size) const override;
  void sizeToFitConstraint();

 protected:
  void layoutSubviews() override;

 private:
  QWidget* activity_ = nullptr;
  SizeFitLabel* loadingLabel_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QNLOADINGLABEL_H_
