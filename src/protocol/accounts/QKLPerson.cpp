// Contacts are the same contact when their userId is equal: the address book, the call list and
// the pickers drop repeats by it.

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/accounts/ChinesePinyin.h"
#include "protocol/accounts/UserLink.h"

bool QKLPerson::isEqual(const qkl::ProtocolStruct& object) const {
  if (this == &object) return true;
  const auto* other = dynamic_cast<const QKLPerson*>(&object);
  return other != nullptr && userId() == other->userId();
}

uint64_t QKLPerson::hash() const { return static_cast<uint64_t>(userId()); }

std::shared_ptr<QKLPerson> QKLPerson::copy() const {
  return QKLPerson::initWithUserId(userId(), name(), tel(), avatarUrl(), note(), gender(), role(), index());
}

std::optional<std::string> QKLPerson::pinyin() const {
  if (!pinyinMade_) {
    if (!name() || name()->empty()) return std::nullopt;
    pinyin_ = qkl::convertChineseToPinyin(*name());
    pinyinMade_ = true;
  }
  return pinyin_;
}

std::string QKLPerson::userLinkFromSingleChat(bool isSingleChat) const {
  return qkl::userLink(userId(), avatarUrl(), isSingleChat);
}
