/*
 * Turns a list of link ranges into text formats and taps. Changes to the text, links, colours or
 * pressed state end in applyFormats(), which rebuilds the formats from all of them. pressed_ is an
 * index into links_, so links are only appended or cleared together with it. Mouse and
 * accessibility activation both go through open().
 */
#include "common/screens/QKLAttributedLabel.h"

#include <QMouseEvent>

#include "common/screens/QKLLinkedText.h"
#include "common/screens/UIColorHexColors.h"
#include "foundation/Utf16.h"
#include "ui/Fonts.h"

namespace qkl {

QKLAttributedLabel::QKLAttributedLabel(QWidget* parent) : Label(parent), linkColor_(appLinkColor()), activeColor_(appLinkColor()) {
  setNumberOfLines(0);
  setLineBreakMode(LineBreakMode::kCharWrap);
}

void QKLAttributedLabel::setAttributedText(const AttributedText& text) {
  setText(text.text);
  setTextFont(systemFont(text.style.fontSize));
  // Without a colour in the style, the label keeps the one it had.
  if (text.style.color) setTextColor(colorWithRGB(*text.style.color));
  setLineSpacing(text.style.lineSpacing);
  setLineBreakMode(text.style.lineBreak == LineBreak::kWordWrap ? LineBreakMode::kWordWrap : LineBreakMode::kCharWrap);
  applyFormats();
}

void QKLAttributedLabel::setLinkText(const QKLLinkText& linkText) {
  for (const LabelLink& link : labelLinks(linkText)) links_.push_back(link);
  applyFormats();
}

void QKLAttributedLabel::addLink(const std::optional<std::string>& url, int location, int length) {
  // A range may end exactly at the text's end: with 10 units, location 8 and length 2 pass, while
  // length 3 is dropped.
  if (location < 0 || length < 0 || location + length > text().size()) return;
  links_.push_back(LabelLink{location, length, url});
  applyFormats();
}

void QKLAttributedLabel::clearLinks() {
  links_.clear();
  pressed_.reset();
  applyFormats();
}

void QKLAttributedLabel::setWhiteLinkAttributes() {
  linkColor_ = Qt::white;
  activeColor_ = Qt::gray;
  underline_ = true;
  applyFormats();
}

void QKLAttributedLabel::setLinkAttributes(const QColor& link, const QColor& active, bool underline) {
  linkColor_ = link;
  activeColor_ = active;
  underline_ = underline;
  applyFormats();
}

void QKLAttributedLabel::setBlackLinkAttributes() {
  linkColor_ = Qt::black;
  activeColor_ = Qt::gray;
  underline_ = true;
  applyFormats();
}

void QKLAttributedLabel::applyFormats() {
  setFormats(labelLinkFormats(links_, pressed_, linkColor_, activeColor_, underline_));
}

std::optional<LabelLink> QKLAttributedLabel::linkAt(const QPointF& point) const {
  if (auto index = labelLinkIndexAt(links_, characterIndexAt(point))) return links_[*index];
  return std::nullopt;
}

void QKLAttributedLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = labelLinkIndexAt(links_, characterIndexAt(event->position()));
  // A press beside the links is ignored so that a parent widget, such as a row, can handle it.
  if (!pressed_) {
    event->ignore();
    return;
  }
  applyFormats();
  event->accept();
}

void QKLAttributedLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) {
    event->ignore();
    return;
  }
  // Copied because the tap handler may change links_ while the link is being opened.
  const LabelLink pressed = links_[*pressed_];
  pressed_.reset();
  applyFormats();
  const std::optional<LabelLink> released = linkAt(event->position());
  // Sliding off the link before letting go cancels the tap.
  if (released && *released == pressed) open(pressed);
  event->accept();
}

QString QKLAttributedLabel::accessibleLinkText(int index) const {
  // at() throws for an index outside the list; callers keep within accessibleLinkCount().
  const LabelLink& link = links_.at(static_cast<size_t>(index));
  return text().mid(link.location, link.length);
}

void QKLAttributedLabel::activateAccessibleLink(int index) { open(links_.at(static_cast<size_t>(index))); }

void QKLAttributedLabel::open(const LabelLink& link) { openLabelLink(link, tapHandler_); }

}  // namespace qkl
