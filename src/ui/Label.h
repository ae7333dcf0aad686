#ifndef QKL_UI_LABEL_H_
#define QKL_UI_LABEL_H_

#include <QColor>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <string>

#include "ui/DrawnText.h"
#include "ui/View.h"

namespace qkl {

// Read-only text in one font and colour, with optional attributes over ranges (colour, font,
// underline: what rich-text labels draw links with). Text is centred vertically in the bounds.
// Ranges count UTF-16 units of the text, as QString indexes do.
// Main thread only.
class Label : public View {
  Q_OBJECT

 public:
  explicit Label(QWidget* parent = nullptr);
  explicit Label(const std::string& text, QWidget* parent = nullptr);

  void setText(const QString& text);
  void setText(const std::string& text) { setText(QString::fromStdString(text)); }
  const QString& text() const { return drawn_.text(); }

  // Default: black.
  void setTextColor(const QColor& color);
  QColor textColor() const { return drawn_.color(); }
  // Default: the system font of 17 points. (QWidget::setFont also works.)
  void setTextFont(const QFont& font);
  // Horizontal alignment. Default: Qt::AlignLeft.
  void setTextAlignment(Qt::Alignment alignment);
  // 0 means as many lines as the text needs. Default: 1.
  void setNumberOfLines(int lines);
  int numberOfLines() const { return drawn_.numberOfLines(); }
  // Default: kTruncateTail.
  void setLineBreakMode(LineBreakMode mode);
  LineBreakMode lineBreakMode() const { return drawn_.lineBreakMode(); }
  // Extra space between lines, in points. Default: 0.
  void setLineSpacing(double spacing);
  // Attributes over ranges of the text; replaced as a whole. Ranges past the text are ignored.
  void setFormats(QList<QTextLayout::FormatRange> formats);
  const QList<QTextLayout::FormatRange>& formats() const { return drawn_.formats(); }

  // The size the text takes at most `size.width()` wide (and at most `size.height()` high).
  QSizeF sizeThatFits(const QSizeF& size) const override;

  // The index (UTF-16 unit) of the character under `point` (label coordinates), or -1 when no
  // character is there.
  int characterIndexAt(const QPointF& point) const;

  // Draws the text as the label would, into `rect` (coordinates of `painter`).
  void draw(QPainter& painter, const QRectF& rect) const;

  // For views that draw a label themselves instead of showing it (a table cell's standard
  // texts): the label stays hidden, and every change of what it shows calls `changed` in place
  // of repainting the label.
  void setDrawnByOwner(std::function<void()> changed);
  bool isDrawnByOwner() const { return static_cast<bool>(ownerChanged_); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void changed();

  DrawnText drawn_;
  std::function<void()> ownerChanged_;
};

}  // namespace qkl

#endif  // QKL_UI_LABEL_H_
