/*
 * Builds link texts from users and strings, joins them, and turns them into styled text or label
 * links. Ranges count UTF-16 units while the strings are UTF-8, so lengths go through lengthOf()
 * rather than the string's size. The user builders share singleLinkText() and differ in whether
 * the link has a target and whether the tag is included. The style functions at the end read the
 * text alone and leave the links to labelLinks().
 */
#include "common/QKLLinkTextAddition.h"

#include "common/LinkDetector.h"
#include "common/URLParameters.h"
#include "foundation/Utf16.h"

namespace qkl {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kScopeGrey = 0x999999;

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

int32_t lengthOf(const std::optional<std::string>& text) {
  return text ? static_cast<int32_t>(utf16Length(*text)) : 0;
}

std::shared_ptr<QKLLink> targetlessLink(int32_t length) {
  auto link = std::make_shared<QKLLink>();
  link->setLength(length);
  return link;
}

std::shared_ptr<QKLLinkText> singleLinkText(std::optional<std::string> text, std::shared_ptr<QKLLink> link) {
  auto links = std::make_shared<QKLLinkList>();
  links->push_back(std::move(link));
  return QKLLinkText::initWithText(std::move(text), std::move(links));
}

// Joins nickname and tag, then overwrites the length the link came with, since linkWithUser()
// measured the nickname alone. Nickname "Li" with tag "Mum" gives "LiMum" and length 5. A null
// user gives a link text without text and a link of length 0.
std::shared_ptr<QKLLinkText> roleTail(const QKLUserInfo* user, std::shared_ptr<QKLLink> link) {
  std::optional<std::string> text = user ? user->nickName() : std::nullopt;
  if (user && nonEmpty(user->tag()) && nonEmpty(user->nickName())) {
    text = *user->nickName() + *user->tag();
  }
  link->setLength(lengthOf(text));
  return singleLinkText(std::move(text), std::move(link));
}

AttributedText styled(const QKLLinkText& text, TextStyle style) {
  return AttributedText{text.text().value_or(""), style};
}

TextStyle bodyStyle(uint32_t color, double fontSize) {
  TextStyle style;
  style.color = color;
  style.fontSize = fontSize;
  style.lineSpacing = 6;
  style.lineBreak = LineBreak::kCharWrap;
  style.maxLineHeightOfFont = true;
  return style;
}

// Shared by the 12-point styles. A missing color stays missing in the style, unlike in
// bodyAttributeStringWithColor(), which falls back to black.
TextStyle smallStyle(std::optional<uint32_t> color, LineBreak lineBreak) {
  TextStyle style;
  style.color = color;
  style.fontSize = 12;
  style.lineSpacing = 5;
  style.lineBreak = lineBreak;
  return style;
}

}  // namespace

std::string userLinkTarget(const QKLUserInfo* user) {
  // The cast keeps the id unsigned in the link: -1 is written as 18446744073709551615. A null user
  // gets id 0.
  const uint64_t id = user ? static_cast<uint64_t>(user->userId()) : 0;
  std::string link = "qkl://user?userId=" + std::to_string(id);
  if (user && user->avatarURL() && user->avatarURL()->rfind("http://", 0) == 0) {
    link += "&avatarURL=" + stringByEscapingForURLArgument(*user->avatarURL());
  }
  return link;
}

std::shared_ptr<QKLLink> linkWithUser(const QKLUserInfo* user) {
  return QKLLink::initWithLocation(0, lengthOf(user ? user->nickName() : std::nullopt), userLinkTarget(user));
}

std::shared_ptr<QKLLinkText> linkTextWithString(std::optional<std::string> text) {
  auto linkText = std::make_shared<QKLLinkText>();
  linkText->setText(std::move(text));
  return linkText;
}

std::shared_ptr<QKLLinkText> linkTextWithUser(const QKLUserInfo* user) {
  return singleLinkText(user ? user->nickName() : std::nullopt, linkWithUser(user));
}

std::shared_ptr<QKLLinkText> fakeLinkTextWithUser(const QKLUserInfo* user) {
  if (!user || !nonEmpty(user->nickName())) return nullptr;
  return singleLinkText(user->nickName(), targetlessLink(lengthOf(user->nickName())));
}

std::shared_ptr<QKLLinkText> roleTailLinkTextWithUser(const QKLUserInfo* user) { return roleTail(user, linkWithUser(user)); }

std::shared_ptr<QKLLinkText> roleTailFakeLinkTextWithUser(const QKLUserInfo* user) {
  // The 0 is a placeholder: roleTail() sets the real length once the text is joined.
  return roleTail(user, targetlessLink(0));
}

void appendText(QKLLinkText& text, const QKLLinkText& other) {
  const auto& incoming = other.links();
  if (incoming && !incoming->empty()) {
    if (!text.links()) text.setLinks(std::make_shared<QKLLinkList>());
    // Taken before the text grows below, since the links must move by the old length. Appending
    // "Bob" with a link at 0 to "Hi " moves that link to 3.
    const int32_t shift = lengthOf(text.text());
    // Copied first: `other` may be `text` itself.
    const QKLLinkList moved = *incoming;
    for (const auto& link : moved) {
      if (link) link->setLocation(link->location() + shift);
    }
    text.links()->insert(text.links()->end(), moved.begin(), moved.end());
  }
  if (other.text()) {
    // Copied before setText() because `other` may be `text`, whose string is being replaced. When
    // `other` has no text, `text` keeps its own, even if links were added.
    const std::string tail = *other.text();
    text.setText(text.text() ? *text.text() + tail : tail);
  }
}

std::shared_ptr<QKLLinkList> detectLinks(const QKLLinkText& text) { return LinkDetector::detectLinks(text); }

std::vector<LabelLink> labelLinks(const QKLLinkText& text) {
  std::vector<LabelLink> result;
  if (!text.links()) return result;
  const int64_t textLength = lengthOf(text.text());
  for (const auto& link : *text.links()) {
    if (!link || link->location() < 0 || link->length() < 0) continue;
    // Summed in 64 bits, as two large 32-bit values could overflow and slip past the check. In a
    // text of length 5, location 3 with length 2 passes and length 3 is skipped.
    if (static_cast<int64_t>(link->location()) + link->length() > textLength) continue;
    result.push_back(LabelLink{link->location(), link->length(), link->link()});
  }
  return result;
}

AttributedText bodyAttributeStringWithColor(const QKLLinkText& text, std::optional<uint32_t> color, double fontSize) {
  // Without a color and at size 14 this equals bodyAttributeString().
  return styled(text, bodyStyle(color.value_or(kBlack), fontSize));
}
AttributedText bodyAttributeString(const QKLLinkText& text) { return styled(text, bodyStyle(kBlack, 14)); }
AttributedText whiteBodyAttributeString(const QKLLinkText& text) { return styled(text, bodyStyle(kWhite, 14)); }
AttributedText chatBodyAttributeString(const QKLLinkText& text) { return styled(text, bodyStyle(kBlack, 15)); }
AttributedText chatWhiteBodyAttributeString(const QKLLinkText& text) { return styled(text, bodyStyle(kWhite, 15)); }
AttributedText courseIntroduceAttributeString(const QKLLinkText& text) { return styled(text, bodyStyle(kWhite, 14)); }
AttributedText scopeAttributeString(const QKLLinkText& text) {
  return styled(text, smallStyle(kScopeGrey, LineBreak::kWordWrap));
}
AttributedText subheadAttributeString(const QKLLinkText& text) {
  TextStyle style = smallStyle(std::nullopt, LineBreak::kCharWrap);
  // The one difference from footnoteAttributeString().
  style.noUnderline = true;
  return styled(text, style);
}
AttributedText footnoteAttributeString(const QKLLinkText& text) {
  return styled(text, smallStyle(std::nullopt, LineBreak::kCharWrap));
}

}  // namespace qkl
