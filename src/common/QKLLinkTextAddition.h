#ifndef QKL_COMMON_QKLLINKTEXTADDITION_H_
#define QKL_COMMON_QKLLINKTEXTADDITION_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/TextStyle.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"

// Builders of rich text (QKLLinkText: a text with UTF-16 link ranges) for the display side:
// link texts from strings and users, appending, link detection, and the app's fixed text
// styles. Link targets are "qkl://user?..." user links, "telprompt://<number>" phone links and
// http/https web addresses; target-less links (only `length` set) are drawn as links but open
// nothing, and are for display only (they fail validation if sent).
// Thread-safe (no state); the objects built are the caller's.

namespace qkl {

using QKLLinkList = std::vector<std::shared_ptr<QKLLink>>;

// The link to a user's page: "qkl://user?userId=<id as unsigned 64-bit>", followed by
// "&avatarURL=<address>" when the user's avatar address begins with "http://"; the address is
// escaped as a URL argument so that its own "&", "=" or "#" cannot change the link.
std::string userLinkTarget(const QKLUserInfo* user);
// location 0, length = the nickname's UTF-16 length, link = userLinkTarget().
std::shared_ptr<QKLLink> linkWithUser(const QKLUserInfo* user);

// The text with no link list.
std::shared_ptr<QKLLinkText> linkTextWithString(std::optional<std::string> text);
// The nickname with one user link over it.
std::shared_ptr<QKLLinkText> linkTextWithUser(const QKLUserInfo* user);
// The nickname with one target-less link over it; nullptr for an empty or missing nickname.
std::shared_ptr<QKLLinkText> fakeLinkTextWithUser(const QKLUserInfo* user);
// The nickname followed directly by the role tail (`tag`) with one user link over the whole
// text; the nickname alone when either is empty. Never nullptr.
std::shared_ptr<QKLLinkText> roleTailLinkTextWithUser(const QKLUserInfo* user);
// The same with a target-less link.
std::shared_ptr<QKLLinkText> roleTailFakeLinkTextWithUser(const QKLUserInfo* user);

// Appends `other` to `text` in place: other's links move by text's UTF-16 length before the
// append and join text's list (made when text has none and other brings links); other's text
// follows text's. The link objects are shared, so `other` is consumed: its own links now carry
// the moved locations.
void appendText(QKLLinkText& text, const QKLLinkText& other);

// The http/https web addresses and phone numbers in the text, in text order, as new links; an
// empty list for none or no text. The link text itself is not changed.
std::shared_ptr<QKLLinkList> detectLinks(const QKLLinkText& text);

// A link as a label takes it: its range and its target (none when the link has none).
struct LabelLink {
  int32_t location = 0;
  int32_t length = 0;
  std::optional<std::string> target;

  bool operator==(const LabelLink&) const = default;
};
// The links of `text` that lie within its text (0 <= location, 0 <= length, location + length at
// most the UTF-16 length), in order; the others are left out without a message.
std::vector<LabelLink> labelLinks(const QKLLinkText& text);

// The app's text styles of a link text's text (an empty text when it has none). Links are not
// styled here: the label draws them.
AttributedText bodyAttributeStringWithColor(const QKLLinkText& text, std::optional<uint32_t> color, double fontSize);
AttributedText bodyAttributeString(const QKLLinkText& text);
AttributedText whiteBodyAttributeString(const QKLLinkText& text);
AttributedText chatBodyAttributeString(const QKLLinkText& text);
AttributedText chatWhiteBodyAttributeString(const QKLLinkText& text);
AttributedText courseIntroduceAttributeString(const QKLLinkText& text);
AttributedText scopeAttributeString(const QKLLinkText& text);
AttributedText subheadAttributeString(const QKLLinkText& text);
AttributedText footnoteAttributeString(const QKLLinkText& text);

}  // namespace qkl

#endif  // QKL_COMMON_QKLLINKTEXTADDITION_H_
