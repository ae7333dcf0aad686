/*
 * Answers the message server's requests for SMS codes, registration and profile or password
 * changes, working directly on the accounts of AccountService. A request for a code returns an
 * action id, and a later request brings that id back with the code to prove the number. Changes to
 * a single role are kept here in roles_ and laid over the demo records whenever a user record is
 * built. Accounts, actions and role changes are all used under the account service's mutex, which
 * the public entry points take and the helpers expect to be held.
 */
#include "ProfileService.h"

#include <algorithm>

#include "platform/Crypto.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl::devserver {
namespace {

// Bits of modifyMask, which one request can combine: 288 = 256 + 32 changes nickname and mobile
// number together.
constexpr int64_t kMaskBirthday = 8;
constexpr int64_t kMaskGender = 16;
constexpr int64_t kMaskMobile = 32;
constexpr int64_t kMaskCustomId = 128;
constexpr int64_t kMaskNickName = 256;
constexpr int32_t kVisitorRole = 7;

// Requests accepted without a session. A password reset comes from someone not signed in, so
// ChangeUserInfoReq is here and has to establish the account itself.
const char* const kOpenRequests[] = {"SendShortMsgReq", "RegisterUserReq", "ChangeUserInfoReq"};

bool validPhone(const std::string& phone) {
  return phone.size() == 11 && phone[0] == '1' && phone.find_first_not_of("0123456789") == std::string::npos;
}

// The upper-case hexadecimal MD5 the client sends for a password.
bool isDigest(const std::string& text) {
  // Digests are compared as plain text later, so lower-case hexadecimal is refused here rather
  // than stored in a form that would never match.
  return text.size() == 32 && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// The length is counted in bytes. Taking each character as unsigned char matters because
// std::isalnum is undefined for negative values, which bytes above 127 can be.
bool validCustomName(const std::string& name) {
  return name.size() >= 6 && name.size() <= 30 &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// A refusal has no body and an empty last field; registerUser() is the one that fills that field,
// with the new session's token.
MessageServer::ServiceReply refuse(int32_t code, std::string message) { return {code, std::move(message), nullptr, {}}; }

// "yyyy-MM-dd" of a day that exists.
bool validDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // With every position known to be a digit, the std::stoi calls below cannot throw.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // 2024-02-29 passes because February gets 28 + 1 days; 1900-02-29 fails because 1900 is
  // divisible by 100 but not by 400.
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

MessageServer::ServiceReply done(std::shared_ptr<ProtocolStruct> body) { return {0, "", std::move(body), {}}; }

}  // namespace

ProfileService::ProfileService(AccountService& accounts, MessageServer& server) : accounts_(accounts), server_(server) {}

// Connects the object to the server in two roles: as a handler of requests and as the overlay
// asked for current account data.
void ProfileService::install(const std::shared_ptr<ProfileService>& self) {
  for (const char* name : kOpenRequests) self->server_.allowWithoutSession(name);
  self->server_.addService(self->asService());
  self->server_.setAccountOverlay(self);
}

MessageServer::Service ProfileService::asService() {
  // The handler captures a plain this pointer, so the object must live as long as the handler can
  // be called.
  return [this](const std::string& name, const std::string& body, int64_t userId) { return handle(name, body, userId); };
}

// Returns nullopt for a name that is not handled here, which is different from a refusal. The user
// id is passed on just to the operations that act for a signed-in user.
std::optional<MessageServer::ServiceReply> ProfileService::handle(const std::string& name, const std::string& body,
                                                                  int64_t userId) {
  if (name == "SendShortMsgReq") return sendShortMsg(body);
  if (name == "SendShortMsgToNewNumberReq") return sendToNewNumber(body, userId);
  if (name == "RegisterUserReq") return registerUser(body);
  if (name == "ModifyUserInfoReq") return modifyUserInfo(body, userId);
  if (name == "ChangeUserInfoReq") return changeUserInfo(body, userId);
  return std::nullopt;
}

// REQUIRES: accounts_.mutex_ held. The code itself is kept by the account service under the phone
// number; the action records which number the id stands for.
int64_t ProfileService::newAction(const std::string& phone, int32_t type) {
  accounts_.issueSmsCode(phone);
  const int64_t actionId = nextActionId_++;
  actions_[actionId] = Action{phone, type};
  return actionId;
}

// REQUIRES: accounts_.mutex_ held. An unknown id or one issued for another number fails before the
// code is tried, so it does not touch the code's attempts.
bool ProfileService::takeCode(int64_t actionId, const std::string& phone, const std::string& code) {
  auto action = actions_.find(actionId);
  if (action == actions_.end() || action->second.phone != phone) return false;
  return accounts_.takeSmsCode(phone, code);
}

// REQUIRES: accounts_.mutex_ held. Finds the account through any of its roles; user id 0 means
// nobody and never matches. The pointer goes into the accounts vector, so it must not be used
// after the lock is released or after an account is added.
AccountService::Account* ProfileService::ownerOf(int64_t userId) {
  for (AccountService::Account& account : accounts_.accounts_) {
    for (const AccountService::Role& role : account.roles) {
      if (userId != 0 && role.userId == userId) return &account;
    }
  }
  return nullptr;
}

// Shares the search above; the cast is harmless because that search changes nothing.
const AccountService::Account* ProfileService::ownerOf(int64_t userId) const {
  return const_cast<ProfileService*>(this)->ownerOf(userId);
}

// The account's own number does not count as taken. Callers pass 0 to exclude nobody, which relies
// on no account having id 0.
bool ProfileService::phoneTakenByOther(const std::string& phone, uint64_t accountId) const {
  return std::any_of(accounts_.accounts_.begin(), accounts_.accounts_.end(), [&](const AccountService::Account& account) {
    return account.accountId != accountId && account.mobilePhone == phone;
  });
}

MessageServer::ServiceReply ProfileService::sendShortMsg(const std::string& body) {
  auto request = MessageServer::decodeRequest<QKLSendShortMsgReq>(body);
  const std::string phone = request->phoneNumber().value_or("");
  if (!validPhone(phone)) return refuse(kBadRequest, "手机号格式不正确");
  std::lock_guard<std::mutex> lock(accounts_.mutex_);
  // Type 1 is a registration's code: the number must be free.
  if (request->type() == 1 && phoneTakenByOther(phone, 0)) return refuse(kPhoneTaken, "该手机号已注册");
  // The action keeps the type the client sent, while sendToNewNumber() records type 2 itself.
  return done(QKLSendShortMsgRsp::initWithActionId(newAction(phone, request->type())));
}

MessageServer::ServiceReply ProfileService::sendToNewNumber(const std::string& body, int64_t userId) {
  auto request = MessageServer::decodeRequest<QKLSendShortMsgToNewNumberReq>(body);
  const std::string phone = request->phoneNumber().value_or("");
  if (!validPhone(phone)) return refuse(kBadRequest, "手机号格式不正确");
  std::lock_guard<std::mutex> lock(accounts_.mutex_);
  const AccountService::Account* owner = ownerOf(userId);
  if (owner == nullptr) return refuse(kUnknownAccount, "帐号不存在");
  // Asking for a code to the number the account already has is allowed, since the owner is left
  // out of the search.
  if (phoneTakenByOther(phone, owner->accountId)) return refuse(kPhoneTaken, "该手机号已被其他帐号绑定");
  return done(QKLSendShortMsgToNewNumberRsp::initWithActionId(newAction(phone, 2)));
}

MessageServer::ServiceReply ProfileService::registerUser(const std::string& body) {
  auto request = MessageServer::decodeRequest<QKLRegisterUserReq>(body);
  const std::string phone = request->tel().value_or("");
  const std::string password = request->password().value_or("");
  if (!validPhone(phone)) return refuse(kBadRequest, "手机号格式不正确");
  if (!isDigest(password)) return refuse(kBadRequest, "密码格式不正确");
  std::shared_ptr<QKLUserInfo> info;
  // Declared outside the locked block because the session and the reply are made from these copies
  // after the lock is gone.
  AccountService::Account account;
  {
    std::lock_guard<std::mutex> lock(accounts_.mutex_);
    // The number is checked before the code, so a taken number is refused without trying the code.
    if (phoneTakenByOther(phone, 0)) return refuse(kPhoneTaken, "该手机号已注册");
    if (!takeCode(request->actionId(), phone, request->verifyCode().value_or(""))) return refuse(kWrongCode, "验证码错误");
    account.accountId = accounts_.nextAccountId_++;
    account.accountName = phone;
    account.mobilePhone = phone;
    account.pwdDigest = password;
    account.roles.push_back({accounts_.nextUserId_++, kVisitorRole});
    accounts_.accounts_.push_back(account);
    // Must follow the push_back: record() looks the user up in the accounts and would return null
    // for one not yet added.
    info = record(account.roles.front().userId, nullptr);
  }
  // Called after the lock is released. The mutex is not recursive, so anything that came back
  // through account() or userInfo() while it was held would deadlock.
  const std::string token = server_.grantSession(account.roles.front().userId, account.accountId);
  auto reply = std::make_shared<QKLRegisterUserRsp>();
  reply->setToken(token);
  reply->setRefresh_token("");
  reply->setUserInfoList(std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>(1, info));
  reply->setLoginUserId(account.roles.front().userId);
  return {0, "", reply, token};
}

// Works in three stages under one lock: validate every requested field, take the SMS code, then
// apply the changes.
MessageServer::ServiceReply ProfileService::modifyUserInfo(const std::string& body, int64_t userId) {
  auto request = MessageServer::decodeRequest<QKLModifyUserInfoReq>(body);
  const int64_t mask = request->modifyMask();
  // Refuses an empty mask and any unknown bit: 40 = 32 + 8 passes, while 36 = 32 + 4 leaves bit 4
  // over and is refused as a whole.
  if (mask == 0 || (mask & ~(kMaskMobile | kMaskCustomId | kMaskNickName | kMaskGender | kMaskBirthday)) != 0) {
    return refuse(kBadRequest, "不支持的修改");
  }
  std::lock_guard<std::mutex> lock(accounts_.mutex_);
  AccountService::Account* account = ownerOf(userId);
  if (account == nullptr) return refuse(kUnknownAccount, "帐号不存在");
  // The demo record supplies the role when the data is loaded; otherwise the role comes from the
  // account.
  const std::shared_ptr<QKLUserInfo> current = record(userId, server_.isLoaded() ? server_.data().userInfo(userId) : nullptr);
  const int32_t role = current ? current->role() : -1;
  int32_t gender = 0;
  if (mask & kMaskGender) {
    if (role != 0 && role != 1 && role != 3) return refuse(kNotAllowed, "当前身份不能修改性别");
    gender = request->gender();
    // genderIsSet() tells a missing field from a real 0. The value 2 that record() gives a new
    // user cannot be chosen here.
    if (!request->genderIsSet() || (gender != 0 && gender != 1)) return refuse(kBadRequest, "性别不正确");
  }
  std::string birthday;
  if (mask & kMaskBirthday) {
    if (role != 0) return refuse(kNotAllowed, "当前身份不能修改生日");
    birthday = request->birthday().value_or("");
    if (!validDate(birthday)) return refuse(kBadRequest, "生日格式不正确");
  }

  // Every check comes before any change, so that a refused request changes nothing.
  std::string phone;
  if (mask & kMaskMobile) {
    phone = request->tel().value_or("");
    if (!validPhone(phone)) return refuse(kBadRequest, "手机号格式不正确");
    if (phoneTakenByOther(phone, account->accountId)) return refuse(kPhoneTaken, "该手机号已被其他帐号绑定");
    // Moving the account to another number needs its password; binding a first one the code alone.
    const bool binding = request->isBindIsSet() && request->isBind();
    if (!binding && request->password().value_or("") != account->pwdDigest) return refuse(kWrongPassword, "密码错误");
  }
  std::string customId;
  if (mask & kMaskCustomId) {
    customId = request->customId().value_or("");
    if (!validCustomName(customId)) return refuse(kBadRequest, "用户名格式不正确");
    // The search may find this same account, so sending its present name again is not a conflict.
    AccountService::Account* holder = accounts_.findByName(customId);
    if (holder != nullptr && holder != account) return refuse(kNameTaken, "该用户名已被使用");
  }
  std::string nickName;
  if (mask & kMaskNickName) {
    nickName = request->nickname().value_or("");
    if (nickName.empty()) return refuse(kBadRequest, "昵称不能为空");
  }
  // The code comes last because trying it can use it up; a request refused for another reason
  // leaves it usable.
  if ((mask & kMaskMobile) && !takeCode(request->actionId(), phone, request->verifyCode().value_or(""))) {
    return refuse(kWrongCode, "验证码错误");
  }

  if (mask & kMaskMobile) {
    // An account named after its number keeps following it. The comparison needs the old number,
    // so it must run before mobilePhone is overwritten.
    if (account->accountName.empty() || account->accountName == account->mobilePhone) account->accountName = phone;
    account->mobilePhone = phone;
  }
  if (mask & kMaskCustomId) {
    // Likewise, a sign-in name equal to the old custom name moves to the new one, so this has to
    // precede the assignment to customId.
    if (!account->customId.empty() && account->customId == account->accountName) account->accountName = customId;
    account->customId = customId;
  }
  // Gender and birthday belong to the one role that asked, unlike the nickname, which is written
  // to every role of the account.
  if (mask & kMaskGender) roles_[userId].gender = gender;
  if (mask & kMaskBirthday) roles_[userId].birthday = birthday;
  if (mask & kMaskNickName) {
    account->nickName = nickName;
    for (const AccountService::Role& role : account->roles) roles_[role.userId].nickName = nickName;
  }
  return done(std::make_shared<QKLModifyUserInfoRsp>());
}

// Type 0 sets the avatar and type 1 the password; other types are refused.
MessageServer::ServiceReply ProfileService::changeUserInfo(const std::string& body, int64_t userId) {
  auto request = MessageServer::decodeRequest<QKLChangeUserInfoReq>(body);
  const std::string newValue = request->newValue().value_or("");
  std::lock_guard<std::mutex> lock(accounts_.mutex_);
  if (request->type() == 0) {
    AccountService::Account* account = ownerOf(userId);
    if (account == nullptr) return refuse(MessageServer::kSessionInvalid, "登录已失效，请重新登录");
    if (newValue.rfind("http://", 0) != 0 && newValue.rfind("https://", 0) != 0) return refuse(kBadRequest, "头像地址不正确");
    // The overlay changes this role's record. The account's copy serves roles without a demo
    // record, which take their avatar from it.
    roles_[userId].avatarURL = newValue;
    account->avatar = newValue;
    return done(std::make_shared<QKLChangeUserInfoRsp>());
  }
  if (request->type() != 1) return refuse(kBadRequest, "不支持的修改");
  if (!isDigest(newValue)) return refuse(kBadRequest, "密码格式不正确");

  AccountService::Account* account = nullptr;
  // An old password sent without a session does not count: the request then goes the reset way and
  // needs a code.
  if (request->oldValue() && userId != 0) {
    // A signed-in change: the right old password, never an empty one.
    account = ownerOf(userId);
    if (account == nullptr) return refuse(kUnknownAccount, "帐号不存在");
    if (*request->oldValue() != account->pwdDigest) return refuse(kWrongPassword, "原密码错误");
  } else {
    // A reset: a code sent to the number of the named account.
    account = accounts_.findByName(request->userName().value_or(""));
    if (account == nullptr || account->mobilePhone.empty()) return refuse(kUnknownAccount, "帐号不存在");
    if (!takeCode(request->actionId(), account->mobilePhone, request->content().value_or(""))) {
      return refuse(kWrongCode, "验证码错误");
    }
  }
  account->pwdDigest = newValue;
  // A new password ends the run of wrong ones, so the count that leads to a picture code starts
  // again from zero.
  accounts_.failures_.erase(account->accountId);
  return done(std::make_shared<QKLChangeUserInfoRsp>());
}

// REQUIRES: accounts_.mutex_ held by the caller. An account without a name is shown under its
// mobile number.
DemoData::Account ProfileService::demoAccount(const AccountService::Account& account) const {
  DemoData::Account demo;
  demo.accountId = account.accountId;
  demo.accountName = account.accountName.empty() ? account.mobilePhone : account.accountName;
  demo.mobilePhone = account.mobilePhone;
  demo.pwdDigest = account.pwdDigest;
  for (const AccountService::Role& role : account.roles) demo.userIds.push_back(role.userId);
  return demo;
}

// Takes the lock itself, so it must not be called with it held; the result is a copy that stays
// valid afterwards.
std::optional<DemoData::Account> ProfileService::account(uint64_t accountId) const {
  std::lock_guard<std::mutex> lock(accounts_.mutex_);
  for (const AccountService::Account& account : accounts_.accounts_) {
    if (account.accountId == accountId) return demoAccount(account);
  }
  return std::nullopt;
}

std::optional<DemoData::Account> ProfileService::accountNamed(const std::string& nameOrPhone) const {
  std::lock_guard<std::mutex> lock(accounts_.mutex_);
  const AccountService::Account* account = accounts_.findByName(nameOrPhone);
  // The copy is made while the lock is still held, since the found pointer is good no longer than
  // that.
  return account ? std::optional<DemoData::Account>(demoAccount(*account)) : std::nullopt;
}

std::shared_ptr<QKLUserInfo> ProfileService::userInfo(int64_t userId, std::shared_ptr<QKLUserInfo> demo) const {
  std::lock_guard<std::mutex> lock(accounts_.mutex_);
  return record(userId, std::move(demo));
}

// REQUIRES: accounts_.mutex_ held. Builds the record in layers: the demo record or defaults, then
// the account's fields, then the changes made to this role. A user without an account gets `demo`
// back unchanged, which may be null.
std::shared_ptr<QKLUserInfo> ProfileService::record(int64_t userId, std::shared_ptr<QKLUserInfo> demo) const {
  const AccountService::Account* account = ownerOf(userId);
  if (account == nullptr) return demo;
  // Works on a copy, so the demo data's shared record keeps its original values.
  auto info = demo ? std::make_shared<QKLUserInfo>(*demo) : std::make_shared<QKLUserInfo>();
  if (!demo) {
    info->setUserId(userId);
    info->setNickName(account->nickName);
    info->setAvatarURL(account->avatar);
    info->setSchoolName("");
    info->setClassNames("");
    info->setGender(2);
    // The search cannot fail, because ownerOf() found the account by this very user id.
    const auto role = std::find_if(account->roles.begin(), account->roles.end(),
                                   [userId](const AccountService::Role& r) { return r.userId == userId; });
    info->setRole(role->role);
  }
  info->setAccountName(account->accountName.empty() ? account->mobilePhone : account->accountName);
  info->setMobilePhone(account->mobilePhone);
  info->setAccountId(static_cast<int64_t>(account->accountId));
  if (!account->customId.empty()) info->setCustomId(account->customId);
  // Applied last so that changes win. Each field is optional: a role that changed just its gender
  // keeps the birthday from the demo record.
  if (auto changes = roles_.find(userId); changes != roles_.end()) {
    if (changes->second.nickName) info->setNickName(*changes->second.nickName);
    if (changes->second.avatarURL) info->setAvatarURL(*changes->second.avatarURL);
    if (changes->second.gender) info->setGender(*changes->second.gender);
    if (changes->second.birthday) info->setBirthday(*changes->second.birthday);
  }
  return info;
}

}  // namespace qkl::devserver
