#ifndef QKL_UI_DRAWNTEXT_H_
#define QKL_UI_DRAWNTEXT_H_

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <memory>

class QPainter;

namespace qkl {

enum class LineBreakMode {
  kWordWrap,        // lines break between words (and inside a word longer than a line)
  kCharWrap,        // lines break between any two characters
  kClip,            // as kWordWrap; text past the last line is cut off
  kTruncateHead,    // the last line shown starts with "…"
  kTruncateTail,    // the last line shown ends with "…"
  kTruncateMiddle,  // the last line shown has "…" in the middle
};

// Text in one font and colour, with optional attributes over ranges, laid out and drawn into a
// rectangle its owner gives, centred vertically: what a Label shows, without a widget. Views
// that paint a text themselves (a row's time, a tag) hold one; Label draws through one, so both
// draw alike. Ranges count UTF-16 units of the text, as QString indexes do. The last laid-out
// width is kept until the text or its look changes.
// Main thread only.
class DrawnText {
 public:
  DrawnText();

  // Each setter returns whether anything changed.
  bool setText(const QString& text);
  const QString& text() const { return text_; }
  // Default: black.
  bool setColor(const QColor& color);
  const QColor& color() const { return color_; }
  // Default: the system font of 17 points.
  bool setFont(const QFont& font);
  const QFont& font() const { return font_; }
  // Horizontal alignment. Default: Qt::AlignLeft.
  bool setAlignment(Qt::Alignment alignment);
  Qt::Alignment alignment() const { return alignment_; }
  // 0 means as many lines as the text needs. Default: 1.
  bool setNumberOfLines(int lines);
  int numberOfLines() const { return numberOfLines_; }
  // Default: kTruncateTail.
  bool setLineBreakMode(LineBreakMode mode);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  // Extra space between lines, in points. Default: 0.
  bool setLineSpacing(double spacing);
  // Replaced as a whole. Ranges past the text are ignored.
  bool setFormats(QList<QTextLayout::FormatRange> formats);
  const QList<QTextLayout::FormatRange>& formats() const { return formats_; }

  // The size the text takes at most `size.width()` wide (and at most `size.height()` high).
  QSizeF sizeThatFits(const QSizeF& size) const;
  // The index (UTF-16 unit) of the character under `point` of a text drawn into `bounds`
  // (its origin at 0, 0), or -1 when no character is there.
  int characterIndexAt(const QPointF& point, const QSizeF& bounds) const;
  // Draws the text into `rect` (coordinates of `painter`).
  void draw(QPainter& painter, const QRectF& rect) const;

 private:
  struct Laid;
  std::shared_ptr<Laid> layoutFor(double width) const;

  QString text_;
  QColor color_{Qt::black};
  QFont font_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::kTruncateTail;
  double lineSpacing_ = 0;
  QList<QTextLayout::FormatRange> formats_;
  mutable std::shared_ptr<Laid> cache_;
};

}  // namespace qkl

#endif  // QKL_UI_DRAWNTEXT_H_
