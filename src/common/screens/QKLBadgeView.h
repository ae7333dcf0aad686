#ifndef QKL_COMMON_SCREENS_QKLBADGEVIEW_H_
#define QKL_COMMON_SCREENS_QKLBADGEVIEW_H_

#include <QColor>
#include <QString>

#include "ui/View.h"

namespace qkl {

// A red rounded badge with a short text; hidden while its text is "0" (or empty). It sizes
// itself to its text (at least round) and keeps its right edge where it was placed.
// Main thread only.
class QKLBadgeView : public View {
  Q_OBJECT

 public:
  explicit QKLBadgeView(QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setBadgeColor(const QColor& color);

  QSizeF sizeThatFits(const QSizeF& size) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_ = QStringLiteral("0");
  double textWidth_ = 0;  // the text's advance in the badge's font, measured when either changes
  QColor color_{Qt::red};
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLBADGEVIEW_H_
