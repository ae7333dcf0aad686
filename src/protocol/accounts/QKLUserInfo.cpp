// A user record is one role of an account; the login history and the role list treat two records
// with the same userId as the same user, whatever else they hold.

#include "protocol/accounts/AccountsTypes.h"

bool QKLUserInfo::isEqual(const qkl::ProtocolStruct& object) const {
  if (this == &object) return true;
  const auto* other = dynamic_cast<const QKLUserInfo*>(&object);
  return other != nullptr && userId() == other->userId();
}

uint64_t QKLUserInfo::hash() const { return static_cast<uint64_t>(userId()); }

std::string QKLUserInfo::getRoleNick() const {
  std::string nick = nickName().value_or("");
  switch (role()) {
    case 0: return nick + "家长";
    case 1: return nick + "老师";
    case 2: return nick + "学生";
    default: return nick;
  }
}
