#ifndef QKL_CONTACTS_CONTACTPERMISSIONS_H_
#define QKL_CONTACTS_CONTACTPERMISSIONS_H_

#include <cstdint>

#include "protocol/accounts/AccountsTypes.h"

// Who may call or start a chat with whom, by the roles of the signed-in user and of the person
// (0 parent, 1 teacher, 2 pupil, 3 school staff, 4 with the rights of school staff). The buttons
// follow these tables; the message server itself sends a number only where calling is allowed.
struct ContactPermissions {
  bool call = false;  // allowed, and the person has a number
  bool chat = false;

  // Nothing for oneself, and nothing for a role outside 0-4 on either side.
  static ContactPermissions decide(int64_t viewerUserId, int32_t viewerRole, const QKLPerson& person);
  static bool callTable(int32_t viewerRole, int32_t personRole);
  static bool chatTable(int32_t viewerRole, int32_t personRole);
};

#endif  // QKL_CONTACTS_CONTACTPERMISSIONS_H_
