#include "ui/DrawnText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/Fonts.h"

namespace qkl {

// One laying out of the text at one width.
struct DrawnText::Laid {
  double width = 0;
  QTextLayout layout;
  int lines = 0;          // lines of `layout` shown
  QString elidedLast;     // when not empty, drawn in place of the last shown line
  double height = 0;
  double naturalWidth = 0;
  bool leftToRight = true;
};

DrawnText::DrawnText() : font_(systemFont(17)) {}

bool DrawnText::setText(const QString& text) {
  if (text == text_) return false;
  text_ = text;
  cache_.reset();
  return true;
}

bool DrawnText::setColor(const QColor& color) {
  if (color == color_) return false;
  color_ = color;
  return true;
}

bool DrawnText::setFont(const QFont& font) {
  if (font == font_) return false;
  font_ = font;
  cache_.reset();
  return true;
}

bool DrawnText::setAlignment(Qt::Alignment alignment) {
  alignment &= Qt::AlignHorizontal_Mask;
  if (alignment == alignment_) return false;
  alignment_ = alignment;
  cache_.reset();
  return true;
}

bool DrawnText::setNumberOfLines(int lines) {
  lines = std::max(0, lines);
  if (lines == numberOfLines_) return false;
  numberOfLines_ = lines;
  cache_.reset();
  return true;
}

bool DrawnText::setLineBreakMode(LineBreakMode mode) {
  if (mode == lineBreakMode_) return false;
  lineBreakMode_ = mode;
  cache_.reset();
  return true;
}

bool DrawnText::setLineSpacing(double spacing) {
  if (spacing == lineSpacing_) return false;
  lineSpacing_ = spacing;
  cache_.reset();
  return true;
}

bool DrawnText::setFormats(QList<QTextLayout::FormatRange> formats) {
  // A row filled again with the same styled text keeps its laid-out lines.
  if (formats == formats_) return false;
  formats_ = std::move(formats);
  cache_.reset();
  return true;
}

std::shared_ptr<DrawnText::Laid> DrawnText::layoutFor(double width) const {
  if (cache_ && cache_->width == width) return cache_;
  if (cache_ && cache_->elidedLast.isEmpty()) {
    // One line is laid out without a width and cut only when it overflows: a line that was not
    // cut and fits this width too lies out the same (a label sized to fit its text, measured at
    // one width and drawn at another, lays it out once).
    if (numberOfLines_ == 1 && cache_->naturalWidth <= width + 0.5) return cache_;
    // Lines broken at one width break alike at any narrower width their longest line still fits
    // (a label measured at its greatest width and then given just the width it asked for): they
    // are kept unless a right-to-left paragraph depends on the width.
    if (cache_->leftToRight && width < cache_->width && width >= cache_->naturalWidth) return cache_;
  }
  auto laid = std::make_shared<Laid>();
  laid->width = width;
  laid->leftToRight = !text_.isRightToLeft();
  const QFontMetricsF metrics(font_);
  QString text = text_;
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  laid->layout.setText(text);
  laid->layout.setFont(font_);
  QList<QTextLayout::FormatRange> formats;
  for (const auto& range : formats_) {
    if (range.start < 0 || range.length <= 0 || range.start + range.length > text_.size()) continue;
    formats.append(range);
  }
  laid->layout.setFormats(formats);
  QTextOption option;
  option.setWrapMode(lineBreakMode_ == LineBreakMode::kCharWrap ? QTextOption::WrapAnywhere
                                                               : QTextOption::WrapAtWordBoundaryOrAnywhere);
  if (numberOfLines_ == 1) option.setWrapMode(QTextOption::NoWrap);
  laid->layout.setTextOption(option);
  laid->layout.setCacheEnabled(true);
  laid->layout.beginLayout();
  double y = 0;
  int lastStart = 0;
  bool more = false;
  for (;;) {
    if (numberOfLines_ > 0 && laid->lines == numberOfLines_) {
      QTextLine extra = laid->layout.createLine();
      more = extra.isValid();
      break;
    }
    QTextLine line = laid->layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(numberOfLines_ == 1 ? 1e6 : width);
    line.setPosition(QPointF(0, y));
    lastStart = line.textStart();
    y += line.height() + lineSpacing_;
    laid->naturalWidth = std::max(laid->naturalWidth, line.naturalTextWidth());
    ++laid->lines;
  }
  laid->layout.endLayout();
  if (laid->lines > 0) y -= lineSpacing_;
  laid->height = std::ceil(y);
  const bool truncates = lineBreakMode_ == LineBreakMode::kTruncateTail ||
                         lineBreakMode_ == LineBreakMode::kTruncateHead ||
                         lineBreakMode_ == LineBreakMode::kTruncateMiddle;
  const bool overflows = more || laid->naturalWidth > width + 0.5;
  if (truncates && overflows && laid->lines > 0) {
    const Qt::TextElideMode mode = lineBreakMode_ == LineBreakMode::kTruncateHead     ? Qt::ElideLeft
                                   : lineBreakMode_ == LineBreakMode::kTruncateMiddle ? Qt::ElideMiddle
                                                                                      : Qt::ElideRight;
    QString rest = text_.mid(lastStart);
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The tail is elided to the width; a last line that fits gets the mark when text follows.
    QString elided = metrics.elidedText(rest, mode, width);
    if (more && elided == rest) elided = metrics.elidedText(rest + QStringLiteral("……"), mode, width);
    laid->elidedLast = elided;
    laid->naturalWidth = std::min(laid->naturalWidth, width);
  }
  cache_ = laid;
  return laid;
}

QSizeF DrawnText::sizeThatFits(const QSizeF& size) const {
  if (text_.isEmpty()) return QSizeF(0, 0);
  const double width = size.width() > 0 ? size.width() : 1e6;
  auto laid = layoutFor(width);
  const double w = std::ceil(std::min(laid->naturalWidth, width));
  const double h = size.height() > 0 ? std::min(laid->height, size.height()) : laid->height;
  return QSizeF(w, h);
}

int DrawnText::characterIndexAt(const QPointF& point, const QSizeF& bounds) const {
  if (text_.isEmpty()) return -1;
  auto laid = layoutFor(bounds.width());
  const double top = (bounds.height() - laid->height) / 2;
  for (int i = 0; i < laid->lines; ++i) {
    QTextLine line = laid->layout.lineAt(i);
    const double lineY = top + line.y();
    if (point.y() < lineY || point.y() >= lineY + line.height()) continue;
    double x0 = 0;
    if (alignment_ & Qt::AlignHCenter) x0 = (bounds.width() - line.naturalTextWidth()) / 2;
    if (alignment_ & Qt::AlignRight) x0 = bounds.width() - line.naturalTextWidth();
    const double x = point.x() - x0;
    if (x < 0 || x > line.naturalTextWidth()) return -1;
    const int index = line.xToCursor(x, QTextLine::CursorOnCharacter);
    return index < text_.size() ? index : -1;
  }
  return -1;
}

void DrawnText::draw(QPainter& painter, const QRectF& rect) const {
  if (text_.isEmpty() || rect.width() <= 0) return;
  auto laid = layoutFor(rect.width());
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(color_);
  painter.setFont(font_);
  painter.setClipRect(rect);
  const double width = rect.width();
  const double top = rect.top() + std::round((rect.height() - laid->height) / 2);
  for (int i = 0; i < laid->lines; ++i) {
    QTextLine line = laid->layout.lineAt(i);
    const bool elided = i == laid->lines - 1 && !laid->elidedLast.isEmpty();
    const double lineWidth = elided ? QFontMetricsF(font_).horizontalAdvance(laid->elidedLast)
                                    : line.naturalTextWidth();
    double x = rect.left();
    if (alignment_ & Qt::AlignHCenter) x += (width - lineWidth) / 2;
    if (alignment_ & Qt::AlignRight) x += width - lineWidth;
    if (elided) {
      painter.drawText(QPointF(x, top + line.y() + line.ascent()), laid->elidedLast);
    } else {
      line.draw(&painter, QPointF(x, top));
    }
  }
  painter.restore();
}

}  // namespace qkl
