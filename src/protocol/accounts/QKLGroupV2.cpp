/*
 * Copies a group with its members copied one by one; null entries keep their place and a null list
 * becomes empty.
 */
#include "protocol/accounts/AccountsTypes.h"

std::shared_ptr<QKLGroupV2> QKLGroupV2::copy() const {
  auto members = std::make_shared<std::vector<std::shared_ptr<QKLMember>>>();
  if (memberList()) {
    members->reserve(memberList()->size());
    for (const auto& member : *memberList()) members->push_back(member ? member->copy() : nullptr);
  }
  return QKLGroupV2::initWithGroupName(groupName(), members);
}
