#include "course/CourseIntroduce.h"

#include <cstdint>

#include "foundation/Utf16.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl {
namespace {

constexpr int32_t kVisitorRole = 7;

std::string replacingAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::optional<CourseIntroduce> CourseIntroduce::make(const std::string& introduce, const QKLUserInfo* user) {
  if (introduce.empty()) return std::nullopt;
  std::string text = replacingAll(introduce, "[tab]", "       ");
  const size_t nameAt = text.find("[name]");
  std::string name = user ? user->nickName().value_or("") : "";
  const std::string tag = user ? user->tag().value_or("") : "";
  name += tag;
  CourseIntroduce made;
  made.text = replacingAll(text, "[name]", name);
  if (nameAt == std::string::npos || (user && user->role() == kVisitorRole)) return made;
  LabelLink link;
  link.location = static_cast<int32_t>(utf16OffsetForUtf8(text, nameAt));
  link.length = static_cast<int32_t>(utf16Length(name));
  link.target = "qkl://user?userId=" + std::to_string(static_cast<uint64_t>(user ? user->userId() : 0));
  // Only a range that ends within the text is tappable.
  if (link.length > 0 && static_cast<size_t>(link.location + link.length) <= utf16Length(made.text)) made.link = link;
  return made;
}

}  // namespace qkl
