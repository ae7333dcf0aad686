/*
 * Draws styled text and turns a press and release on one of its link ranges into an opened link.
 * setLinkedText() loads the text, style and links together; press() stores the index of the link
 * hit, and release() looks the point up again before opening anything. The stored index points
 * into links_, so it is reset whenever the links are replaced, and applyFormats() runs after each
 * such change.
 */
#include "common/screens/QKLLinkedText.h"

#include "common/LinkNavigator.h"
#include "common/screens/UIColorHexColors.h"
#include "foundation/Log.h"
#include "ui/Fonts.h"

namespace qkl {

QColor appLinkColor() { return QColor::fromRgbF(0.259f, 0.451f, 0.604f); }

QList<QTextLayout::FormatRange> labelLinkFormats(const std::vector<LabelLink>& links, std::optional<size_t> pressed,
                                                 const QColor& link, const QColor& active, bool underline) {
  QList<QTextLayout::FormatRange> formats;
  for (size_t i = 0; i < links.size(); ++i) {
    QTextLayout::FormatRange range;
    range.start = links[i].location;
    range.length = links[i].length;
    // An optional without a value equals no index, so with nothing pressed each range gets the
    // link colour.
    range.format.setForeground(pressed == i ? active : link);
    range.format.setFontUnderline(underline);
    formats.push_back(range);
  }
  return formats;
}

void openLabelLink(const LabelLink& link, const std::function<void(const std::string&)>& handler) {
  if (!link.target) return;
  if (handler) {
    handler(*link.target);
    return;
  }
  QKL_LOG_INFO("attributedLabel:didSelectLinkWithURL:{}", *link.target);
  if (auto navigator = LinkNavigator::sharedNavigator()) navigator->openURL(*link.target);
}

std::optional<size_t> labelLinkIndexAt(const std::vector<LabelLink>& links, int characterIndex) {
  if (characterIndex < 0) return std::nullopt;
  for (size_t i = 0; i < links.size(); ++i) {
    // The end is exclusive: a link at 5 with length 3 holds characters 5, 6 and 7 but not 8. Where
    // ranges overlap, the first in the list wins.
    if (characterIndex >= links[i].location && characterIndex < links[i].location + links[i].length) return i;
  }
  return std::nullopt;
}

QKLLinkedText::QKLLinkedText() {
  drawn_.setNumberOfLines(0);
  drawn_.setLineBreakMode(LineBreakMode::kCharWrap);
}

void QKLLinkedText::setLinkedText(const AttributedText& text, const QKLLinkText& linkText) {
  drawn_.setText(QString::fromStdString(text.text));
  drawn_.setFont(systemFont(text.style.fontSize));
  if (text.style.color) drawn_.setColor(colorWithRGB(*text.style.color));
  drawn_.setLineSpacing(text.style.lineSpacing);
  drawn_.setLineBreakMode(text.style.lineBreak == LineBreak::kWordWrap ? LineBreakMode::kWordWrap : LineBreakMode::kCharWrap);
  links_ = labelLinks(linkText);
  pressed_.reset();
  applyFormats();
}

void QKLLinkedText::clear() {
  drawn_.setText(QString());
  links_.clear();
  pressed_.reset();
  applyFormats();
}

void QKLLinkedText::applyFormats() { drawn_.setFormats(labelLinkFormats(links_, pressed_, appLinkColor(), appLinkColor(), false)); }

std::optional<size_t> QKLLinkedText::linkIndexAt(const QPointF& point) const {
  // The frame's origin is taken off first: with a frame at (10, 20), the holder's point (15, 30)
  // is looked up at (5, 10).
  return labelLinkIndexAt(links_, drawn_.characterIndexAt(point - QPointF(frame_.topLeft()), frame_.size()));
}

std::optional<LabelLink> QKLLinkedText::linkAt(const QPointF& point) const {
  if (auto index = linkIndexAt(point)) return links_[*index];
  return std::nullopt;
}

bool QKLLinkedText::press(const QPointF& point) {
  pressed_ = linkIndexAt(point);
  applyFormats();
  return pressed_.has_value();
}

void QKLLinkedText::release(const QPointF& point) {
  if (!pressed_) return;
  // A copy, so the link stays valid while it is opened even if the tap handler replaces the links.
  const LabelLink pressed = links_[*pressed_];
  pressed_.reset();
  applyFormats();
  const std::optional<LabelLink> released = linkAt(point);
  if (released && *released == pressed) openLabelLink(pressed, tapHandler_);
}

QString QKLLinkedText::linkText(int index) const {
  // at() throws std::out_of_range for a bad index, including a negative one, which the cast turns
  // into a very large number.
  const LabelLink& link = links_.at(static_cast<size_t>(index));
  return text().mid(link.location, link.length);
}

void QKLLinkedText::open(int index) const { openLabelLink(links_.at(static_cast<size_t>(index)), tapHandler_); }

}  // namespace qkl
