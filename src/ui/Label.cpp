#include "ui/Label.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/Fonts.h"

namespace qkl {

// One laying out of the text at one width.
struct Label::Laid {
  double width = 0;
  QTextLayout layout;
  int lines = 0;          // lines of `layout` shown
  QString elidedLast;     // when not empty, drawn in place of the last shown line
  double height = 0;
  double naturalWidth = 0;
};

Label::Label(QWidget* parent) : View(parent) {
  setFont(systemFont(17));
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

Label::Label(const std::string& text, QWidget* parent) : Label(parent) { setText(text); }

void Label::invalidate() {
  cache_.reset();
  changed();
}

void Label::changed() {
  if (ownerChanged_) {
    ownerChanged_();
  } else {
    update();
  }
}

void Label::setDrawnByOwner(std::function<void()> changed) {
  ownerChanged_ = std::move(changed);
  hide();
}

void Label::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  invalidate();
  if (QAccessible::isActive()) {
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
  }
}

void Label::setTextColor(const QColor& color) {
  textColor_ = color;
  changed();
}

void Label::setTextFont(const QFont& font) { setFont(font); }

void Label::setTextAlignment(Qt::Alignment alignment) {
  alignment_ = alignment & Qt::AlignHorizontal_Mask;
  invalidate();
}

void Label::setNumberOfLines(int lines) {
  numberOfLines_ = std::max(0, lines);
  invalidate();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  lineBreakMode_ = mode;
  invalidate();
}

void Label::setLineSpacing(double spacing) {
  lineSpacing_ = spacing;
  invalidate();
}

void Label::setFormats(QList<QTextLayout::FormatRange> formats) {
  // A row filled again with the same styled text keeps its laid-out lines.
  if (formats == formats_) return;
  formats_ = std::move(formats);
  invalidate();
}

void Label::changeEvent(QEvent* event) {
  View::changeEvent(event);
  if (event->type() == QEvent::FontChange) invalidate();
}

std::shared_ptr<Label::Laid> Label::layoutFor(double width) const {
  if (cache_ && cache_->width == width) return cache_;
  auto laid = std::make_shared<Laid>();
  laid->width = width;
  const QFontMetricsF metrics(font());
  QString text = text_;
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  laid->layout.setText(text);
  laid->layout.setFont(font());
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

QSizeF Label::sizeThatFits(const QSizeF& size) const {
  if (text_.isEmpty()) return QSizeF(0, 0);
  const double width = size.width() > 0 ? size.width() : 1e6;
  auto laid = layoutFor(width);
  const double w = std::ceil(std::min(laid->naturalWidth, width));
  const double h = size.height() > 0 ? std::min(laid->height, size.height()) : laid->height;
  return QSizeF(w, h);
}

int Label::characterIndexAt(const QPointF& point) const {
  if (text_.isEmpty()) return -1;
  auto laid = layoutFor(width());
  const double top = (height() - laid->height) / 2;
  for (int i = 0; i < laid->lines; ++i) {
    QTextLine line = laid->layout.lineAt(i);
    const double lineY = top + line.y();
    if (point.y() < lineY || point.y() >= lineY + line.height()) continue;
    double x0 = 0;
    if (alignment_ & Qt::AlignHCenter) x0 = (width() - line.naturalTextWidth()) / 2;
    if (alignment_ & Qt::AlignRight) x0 = width() - line.naturalTextWidth();
    const double x = point.x() - x0;
    if (x < 0 || x > line.naturalTextWidth()) return -1;
    const int index = line.xToCursor(x, QTextLine::CursorOnCharacter);
    return index < text_.size() ? index : -1;
  }
  return -1;
}

void Label::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  if (text_.isEmpty()) return;
  QPainter painter(this);
  draw(painter, rect());
}

void Label::draw(QPainter& painter, const QRectF& rect) const {
  if (text_.isEmpty() || rect.width() <= 0) return;
  auto laid = layoutFor(rect.width());
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(textColor_);
  painter.setFont(font());
  painter.setClipRect(rect);
  const double width = rect.width();
  const double top = rect.top() + std::round((rect.height() - laid->height) / 2);
  for (int i = 0; i < laid->lines; ++i) {
    QTextLine line = laid->layout.lineAt(i);
    const bool elided = i == laid->lines - 1 && !laid->elidedLast.isEmpty();
    const double lineWidth = elided ? QFontMetricsF(font()).horizontalAdvance(laid->elidedLast)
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
