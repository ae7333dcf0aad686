#ifndef QKL_TOOLS_DEVSERVER_ACCOUNT_PROFILESERVICE_H_
#define QKL_TOOLS_DEVSERVER_ACCOUNT_PROFILESERVICE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "AccountService.h"
#include "MessageServer.h"

namespace qkl::devserver {

// The message server's account requests: SMS codes with their action ids, registration by mobile
// number, binding and changing a mobile number, nickname, custom account name, avatar and
// password changes. They change the account service's accounts, so that both halves of a
// sign-in see the same numbers, names and passwords, and the next sign-in shows the changes.
//
// What it checks as a real service would: a code belongs to the number of its action and
// follows the account service's limits (lifetime, attempts, one use); a number belongs to one
// account at a time; a number change needs the account's password; a password change needs the
// right old password, or a code sent to the account's number. Gender (mask 16) belongs to
// parents, teachers and school staff, the birthday (mask 8, "yyyy-MM-dd") to parents, whose
// child's details they are: a pupil's rows are read-only and a visitor has neither.
//
// Thread-safe: its state is guarded by the account service's lock. REQUIRES: `accounts` and
// `server` outlive it.
class ProfileService : public MessageServer::AccountOverlay {
 public:
  // Result codes of its refusals (clear of the codes the client treats specially).
  static constexpr int32_t kBadRequest = 3101;
  static constexpr int32_t kWrongCode = 3102;
  static constexpr int32_t kPhoneTaken = 3103;
  static constexpr int32_t kWrongPassword = 3104;
  static constexpr int32_t kNameTaken = 3105;
  static constexpr int32_t kUnknownAccount = 3106;
  static constexpr int32_t kNotAllowed = 3107;

  ProfileService(AccountService& accounts, MessageServer& server);

  // Mounts it on `server` (the constructor's): the service, the requests that need no session and
  // the overlay of changed accounts. `self` is this object, shared.
  static void install(const std::shared_ptr<ProfileService>& self);

  MessageServer::Service asService();

  std::optional<DemoData::Account> account(uint64_t accountId) const override;
  std::optional<DemoData::Account> accountNamed(const std::string& nameOrPhone) const override;
  std::shared_ptr<QKLUserInfo> userInfo(int64_t userId, std::shared_ptr<QKLUserInfo> demo) const override;

 private:
  struct Action {
    std::string phone;
    int32_t type = 0;
  };
  struct RoleChanges {
    std::optional<std::string> nickName;
    std::optional<std::string> avatarURL;
    std::optional<int32_t> gender;
    std::optional<std::string> birthday;
  };
  using Reply = MessageServer::ServiceReply;

  std::optional<Reply> handle(const std::string& name, const std::string& body, int64_t userId);
  Reply sendShortMsg(const std::string& body);
  Reply sendToNewNumber(const std::string& body, int64_t userId);
  Reply registerUser(const std::string& body);
  Reply modifyUserInfo(const std::string& body, int64_t userId);
  Reply changeUserInfo(const std::string& body, int64_t userId);

  // REQUIRES: the account service's lock held, for all below.
  int64_t newAction(const std::string& phone, int32_t type);
  bool takeCode(int64_t actionId, const std::string& phone, const std::string& code);
  AccountService::Account* ownerOf(int64_t userId);
  const AccountService::Account* ownerOf(int64_t userId) const;
  bool phoneTakenByOther(const std::string& phone, uint64_t accountId) const;
  std::shared_ptr<QKLUserInfo> record(int64_t userId, std::shared_ptr<QKLUserInfo> demo) const;
  DemoData::Account demoAccount(const AccountService::Account& account) const;

  AccountService& accounts_;
  MessageServer& server_;
  int64_t nextActionId_ = 700001;        // guarded by accounts_.mutex_
  std::map<int64_t, Action> actions_;    // guarded by accounts_.mutex_
  std::map<int64_t, RoleChanges> roles_;  // guarded by accounts_.mutex_: by user id
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_ACCOUNT_PROFILESERVICE_H_
