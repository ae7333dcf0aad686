/*
 * Keeps a title, title colour, image, background image and fill per control state, and draws the
 * button from them by hand. The setters only store values and ask Qt for a repaint, and for a new
 * layout where the preferred size depends on the value. sizeHint() and paintEvent() then read the
 * maps through lookup(), which picks the entry for currentState() or falls back to a more general
 * one. Taps come from QAbstractButton's clicked() signal, which the constructor connects to the
 * stored tap action.
 */
#include "ui/Button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/Fonts.h"

namespace qkl {
namespace {

// The fill of a disabled button that has no disabled fill of its own, and its title: the tint at
// this strength over white is the pale tint the designs use for a button that cannot be tapped.
constexpr double kDisabledFillOpacity = 0.45;
constexpr double kDisabledTitleOpacity = 0.8;

}  // namespace

Button::Button(QWidget* parent) : QAbstractButton(parent) {
  setFont(systemFont(15));
  setCursor(Qt::PointingHandCursor);
  // The lambda reads tapAction_ at each click, so an action set or replaced later takes effect
  // without connecting again; an empty one is skipped.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (tapAction_) tapAction_();
  });
}

// Tries the exact state, then the selected value for a pressed button that is selected, then the
// normal value. With images for normal and selected only, pressing a selected button gives
// kHighlighted, which has no entry, so the selected image stays instead of flashing back to the
// normal one. Returns nullptr when even the normal value is unset, so callers must check; the
// pointer leads into the map and is not for keeping.
template <typename T>
const T* Button::lookup(const std::map<ControlState, T>& values) const {
  const ControlState state = currentState();
  if (auto found = values.find(state); found != values.end()) return &found->second;
  if (selected_ && state == ControlState::kHighlighted) {
    if (auto found = values.find(ControlState::kSelected); found != values.end()) return &found->second;
  }
  if (auto found = values.find(ControlState::kNormal); found != values.end()) return &found->second;
  return nullptr;
}

// The order of the tests is the precedence: a pressed button that is also selected reports
// kHighlighted, which is why lookup() checks selected_ again.
ControlState Button::currentState() const {
  if (!isEnabled()) return ControlState::kDisabled;
  if (isDown()) return ControlState::kHighlighted;
  if (selected_) return ControlState::kSelected;
  return ControlState::kNormal;
}

void Button::setTitle(const std::string& title, ControlState state) {
  // The same title again changes nothing to repaint (a row filled again in its cell).
  if (auto found = titles_.find(state); found != titles_.end() && found->second == title) return;
  titles_[state] = title;
  // Qt's own text() follows the normal title only; drawing and measuring use titles_.
  if (state == ControlState::kNormal) setText(QString::fromStdString(title));
  updateGeometry();
  update();
}

// Gives the title stored for exactly this state, without the fallback of lookup(); empty when
// there is none.
std::string Button::title(ControlState state) const {
  auto found = titles_.find(state);
  return found == titles_.end() ? std::string() : found->second;
}

void Button::setTitleColor(const QColor& color, ControlState state) {
  titleColors_[state] = color;
  update();
}

void Button::setImage(Image image, ControlState state) {
  images_[state] = std::move(image);
  updateGeometry();
  update();
}

// Needs no updateGeometry(), because sizeHint() does not count the background: it is drawn into
// whatever bounds the button has.
void Button::setBackgroundImage(Image image, ControlState state) {
  backgrounds_[state] = std::move(image);
  update();
}

void Button::setTitleFont(const QFont& font) {
  setFont(font);
  updateGeometry();
}

void Button::setBackgroundColor(const QColor& color, ControlState state) {
  backgroundColors_[state] = color;
  update();
}

void Button::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

void Button::setBorder(double width, const QColor& color) {
  borderWidth_ = width;
  borderColor_ = color;
  update();
}

void Button::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
  contentInsets_ = insets;
  updateGeometry();
  update();
}

// Moves the title without changing sizeHint(): paintEvent() shifts it by left minus right and top
// minus bottom, so left 6 and right 2 move it 4 points to the right.
void Button::setTitleEdgeInsets(EdgeInsets insets) {
  titleInsets_ = insets;
  update();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
  imageInsets_ = insets;
  update();
}

// Image and title stand side by side, so widths add up while the taller one sets the height. A 20
// by 20 image, a title of 41.3 by 18 and content insets of 8 left and right give 77.3 by 20,
// rounded up to 78 by 20; rounding down could leave the title too narrow and elide it.
QSize Button::sizeHint() const {
  const std::string* title = lookup(titles_);
  const Image* image = lookup(images_);
  double width = 0;
  double height = 0;
  if (image && !image->isNull()) {
    width += image->size().width();
    height = image->size().height();
  }
  if (title && !title->empty()) {
    const QFontMetricsF metrics(font());
    width += metrics.horizontalAdvance(QString::fromStdString(*title));
    height = std::max(height, metrics.height());
  }
  width += contentInsets_.left + contentInsets_.right;
  height += contentInsets_.top + contentInsets_.bottom;
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

// QAbstractButton asks this on press, move and release, so the same area decides whether a drag
// leaves the button and cancels the tap.
bool Button::hitButton(const QPoint& pos) const {
  const QRectF area = hitInsets_.inset(QRectF(rect()));
  return area.contains(pos);
}

void Button::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // A stroke is centred on its path, so the path lies half a border width inside the bounds: a
  // border of 2 is inset by 1 and its outer edge meets the widget's edge.
  const double half = borderWidth_ / 2;
  shape.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), cornerRadius_, cornerRadius_);
  if (cornerRadius_ > 0) painter.setClipPath(shape);
  const QColor* fill = lookup(backgroundColors_);
  const bool filled = fill && fill->isValid() && fill->alpha() > 0;
  // True only when the normal fill stands in for a missing disabled one; an explicit disabled fill
  // is drawn at full strength.
  const bool fadeDisabled = filled && !isEnabled() && !backgroundColors_.count(ControlState::kDisabled);
  if (filled) {
    painter.setOpacity(fadeDisabled ? kDisabledFillOpacity : 1.0);
    painter.fillRect(rect(), *fill);
    painter.setOpacity(1.0);
  }
  if (const Image* background = lookup(backgrounds_); background && !background->isNull()) {
    background->draw(painter, rect());
  }
  // The clip runs along the middle of the border, so it must be off before the stroke or rounded
  // buttons would lose the border's outer half.
  painter.setClipping(false);
  if (borderWidth_ > 0) {
    painter.setPen(QPen(borderColor_, borderWidth_));
    painter.drawPath(shape);
  }

  const QRectF content = contentInsets_.inset(QRectF(rect()));
  const std::string* title = lookup(titles_);
  const Image* image = lookup(images_);
  const QString text = title ? QString::fromStdString(*title) : QString();
  const QFontMetricsF metrics(font());
  const double advance = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
  const double textWidth = std::min(advance, content.width());
  // (Qt measures a text with variants, split by U+009C, up to its first separator only.)
  const bool fits = advance <= content.width() && !text.contains(QChar(0x9c));
  const QSizeF imageSize = image && !image->isNull() ? image->size() : QSizeF(0, 0);
  // Centres image and title as one group: in a content width of 100, an image of 20 and a title of
  // 50 start at 15, and the title follows at 35.
  double x = content.left() + (content.width() - textWidth - imageSize.width()) / 2;
  if (!imageSize.isEmpty()) {
    QRectF imageRect(x, content.top() + (content.height() - imageSize.height()) / 2, imageSize.width(),
                     imageSize.height());
    image->draw(painter, imageRect.translated(imageInsets_.left - imageInsets_.right,
                                              imageInsets_.top - imageInsets_.bottom));
    x += imageSize.width();
  }
  if (!text.isEmpty()) {
    QColor color(0x42, 0x73, 0x9a);
    // A colour set for the normal state is also found for a disabled button, so the grey below
    // applies only when neither state has a colour.
    if (const QColor* custom = lookup(titleColors_)) {
      color = *custom;
    } else if (!isEnabled()) {
      color = QColor(0xbb, 0xbb, 0xbb);
    }
    // Halves the title's alpha as press feedback, unless a highlighted colour already provides it.
    if (isDown() && !titleColors_.count(ControlState::kHighlighted)) color.setAlphaF(color.alphaF() * 0.5);
    if (fadeDisabled && !titleColors_.count(ControlState::kDisabled)) {
      color.setAlphaF(color.alphaF() * kDisabledTitleOpacity);
    }
    painter.setPen(color);
    painter.setFont(font());
    QRectF textRect(x, content.top(), textWidth, content.height());
    textRect = textRect.translated(titleInsets_.left - titleInsets_.right, titleInsets_.top - titleInsets_.bottom);
    // A title that fits is its own elided form: measuring it again to find so costs as much as
    // drawing it (a like's count on the like button).
    painter.drawText(textRect, Qt::AlignCenter,
                     fits ? text : metrics.elidedText(text, Qt::ElideMiddle, textWidth + 1));
  }
}

}  // namespace qkl
