// Receivers are the same receiver when their userId is equal (a class id for a member that stands
// for a whole class); the person picker drops repeats by it.

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/accounts/ChinesePinyin.h"
#include "protocol/accounts/UserLink.h"

bool QKLMember::isEqual(const qkl::ProtocolStruct& object) const {
  if (this == &object) return true;
  const auto* other = dynamic_cast<const QKLMember*>(&object);
  return other != nullptr && userId() == other->userId();
}

uint64_t QKLMember::hash() const { return static_cast<uint64_t>(userId()); }

std::shared_ptr<QKLMember> QKLMember::copy() const {
  auto member =
      QKLMember::initWithUserId(userId(), name(), tel(), avatarUrl(), note(), gender(), role(), index(), isGroup());
  member->setIsSelected(isSelected());
  if (parentName()) member->setParentName(parentName());
  return member;
}

std::optional<std::string> QKLMember::pinyin() const {
  if (!pinyinMade_) {
    if (!name() || name()->empty()) return std::nullopt;
    pinyin_ = qkl::convertChineseToPinyin(*name());
    pinyinMade_ = true;
  }
  return pinyin_;
}

std::string QKLMember::userLinkFromSingleChat(bool isSingleChat) const {
  return qkl::userLink(userId(), avatarUrl(), isSingleChat);
}
