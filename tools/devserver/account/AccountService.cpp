/*
 * Handles sign-in, registration, password changes, token renewal and reported records for accounts
 * that are seeded from a JSON file and then kept in memory. mount() routes each operation to
 * handle(), which parses the frame, deciphers its body, checks the timestamp and calls one op
 * method. The op methods hold mutex_ for their whole run, and the helpers they call rely on that
 * lock and do not take it themselves. Sign-in yields a once-token, which redeemOnceToken() trades
 * for the account id, and a refresh token, which opRefreshToken() replaces.
 */
#include "AccountService.h"

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <random>

#include "CodePicture.h"
#include "devserver/http/GuardedServer.h"
#include "platform/Crypto.h"

namespace qkl::devserver {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::system_clock;

// mount() makes a route from each name and handle() compares against the same strings, so a new
// operation has to be added in both places.
const char* const kOperations[] = {"getAccountId", "login",  "refreshValidate", "getSMSValidateCode",
                                   "registerByPhone", "register", "changePwd", "resetPwd",
                                   "getAuthorizedUrl", "ping", "refreshToken", "logout", "report"};

constexpr size_t kRecordLimit = 10000;
constexpr size_t kNonceMemory = 1000;

// REQUIRES: `alphabet` is not empty, as size() - 1 would wrap round. The generator is
// thread-local, so workers need no lock for it.
std::string randomText(size_t length, std::string_view alphabet) {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::string text(length, ' ');
  for (char& c : text) c = alphabet[pick(generator)];
  return text;
}

std::string token() { return randomText(32, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"); }
std::string digits(size_t count) { return randomText(count, "0123456789"); }

Bytes bodyKey(const std::string& text) {
  Bytes key(kTripleDesKeyLength, 0);
  std::copy_n(text.begin(), std::min(text.size(), kTripleDesKeyLength), key.begin());
  return key;
}

// Undoes Base64, then the cipher, then JSON; a failure at any step gives none. The last parse
// argument turns exceptions off, so bad text comes back as a discarded value.
std::optional<json> decipherJson(const std::string& base64, const Bytes& key) {
  std::optional<Bytes> cipher = base64Decode(base64);
  if (!cipher) return std::nullopt;
  std::optional<Bytes> plain = tripleDesDecrypt(*cipher, key);
  if (!plain) return std::nullopt;
  json parsed = json::parse(plain->begin(), plain->end(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// An absent key, a value that is not text and a non-object all give "", so callers need only test
// emptiness or length.
std::string text(const json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>()
                                                                               : std::string();
}

// Gives 0 for anything but a positive integer: -5, 12.5 and the text "12" all become 0. So 0 means
// no account, and the constructor skips entries with that id.
uint64_t unsignedValue(const json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return 0;
  const json& value = object[key];
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() > 0) return static_cast<uint64_t>(value.get<int64_t>());
  return 0;
}

bool validPhone(const std::string& phone) {
  return phone.size() == 11 && phone.find_first_not_of("0123456789") == std::string::npos;
}

// A request's "timestamp" in seconds: an integer, or a whole-valued finite number in range; none
// when absent or anything else.
std::optional<int64_t> timestampOf(const json& body) {
  auto found = body.find("timestamp");
  if (found == body.end()) return std::nullopt;
  if (found->is_number_integer()) return found->get<int64_t>();
  if (found->is_number_unsigned()) {
    const uint64_t value = found->get<uint64_t>();
    return value <= static_cast<uint64_t>(INT64_MAX) ? std::optional<int64_t>(static_cast<int64_t>(value)) : std::nullopt;
  }
  // opPing() sends its time as a whole-valued floating number, so a client may well send one back:
  // 1700000000.0 is taken, 1700000000.5 is not. The bound is tested before the cast, which is
  // undefined for values outside int64_t.
  if (found->is_number_float()) {
    const double value = found->get<double>();
    // 2^62 keeps the difference from any clock reading within int64_t.
    if (std::isfinite(value) && std::fabs(value) < 4.6e18 && value == std::floor(value)) return static_cast<int64_t>(value);
  }
  return std::nullopt;
}

}  // namespace

std::chrono::system_clock::time_point AccountService::now() const {
  return options_.clock ? options_.clock() : Clock::now();
}

struct AccountService::Request {
  json head;
  json body;  // an object; empty when the frame had no body
  std::string clientAddress;
};

// A file that cannot be read or parsed leaves the service usable but without accounts until some
// are registered.
AccountService::AccountService(Options options) : options_(std::move(options)), reportPolicy_(options_.reportPolicy) {
  std::filesystem::path file = options_.accountsFile.empty() ? defaultAccountsFile() : options_.accountsFile;
  std::ifstream in(file);
  json data = json::parse(in, nullptr, false);
  if (data.is_discarded() || !data.contains("accounts") || !data["accounts"].is_array()) {
    std::cerr << "account service: cannot read accounts from " << file << "\n";
    return;
  }
  for (const json& entry : data["accounts"]) {
    Account account;
    account.accountId = unsignedValue(entry, "accountId");
    account.accountName = text(entry, "accountName");
    account.mobilePhone = text(entry, "mobilePhone");
    account.nickName = text(entry, "nickName");
    account.avatar = text(entry, "avatar");
    account.pwdDigest = text(entry, "pwdDigest");
    if (entry.contains("tokenLifetime") && entry["tokenLifetime"].is_number_unsigned()) {
      account.tokenLifetime = std::chrono::seconds(entry["tokenLifetime"].get<uint64_t>());
    }
    if (entry.contains("roles") && entry["roles"].is_array()) {
      for (const json& role : entry["roles"]) {
        account.roles.push_back({role.value("userId", int64_t{0}), role.value("role", int32_t{0})});
      }
    }
    // Skips entries without an id or with a digest that is not 32 characters, the length of an MD5
    // in hex; proofIsValid() builds its key from both.
    if (account.accountId == 0 || account.pwdDigest.size() != 32) continue;
    // Keeps new ids above the loaded ones: after 5 and 9, the next is at least 10.
    nextAccountId_ = std::max(nextAccountId_, account.accountId + 1);
    accounts_.push_back(std::move(account));
  }
}

AccountService::~AccountService() { stop(); }

std::filesystem::path AccountService::defaultAccountsFile() {
  return std::filesystem::path(QKL_ACCOUNT_DATA_DIR) / "accounts.json";
}

void AccountService::mount(httplib::Server& server) {
  for (const char* op : kOperations) {
    std::string name = op;
    // The handler outlives the loop, so it holds its own copy of the name. Refusals are sent as
    // HTTP 200 too, with the reason in the frame's ret.code.
    server.Post("/Login/" + name, [this, name](const httplib::Request& request, httplib::Response& response) {
      response.set_content(handle(name, request.body, request.remote_addr).dump(), "application/json");
    });
  }
}

int AccountService::listenHttps(const std::filesystem::path& certificate, const std::filesystem::path& key, int port) {
  stop();
  auto server = std::make_unique<GuardedHttpsServer>(options_.limits, certificate.c_str(), key.c_str());
  mount(*server);
  return server_.start(std::move(server), port);
}

void AccountService::stop() { server_.stop(); }

// Erases the token before looking at its age, so it is redeemed once at most and an expired one is
// dropped when tried.
std::optional<uint64_t> AccountService::redeemOnceToken(const std::string& onceToken) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = onceTokens_.find(onceToken);
  if (found == onceTokens_.end()) return std::nullopt;
  Token entry = found->second;
  onceTokens_.erase(found);
  if (entry.expires < now()) return std::nullopt;
  return entry.accountId;
}

std::vector<AccountService::Account> AccountService::accounts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accounts_;
}

std::optional<AccountService::Account> AccountService::accountWithId(uint64_t accountId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Account& account : accounts_) {
    if (account.accountId == accountId) return account;
  }
  return std::nullopt;
}

// Reads the code without using it up, counting an attempt or checking its age.
std::optional<std::string> AccountService::smsCodeForPhone(const std::string& phone) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = smsCodes_.find(phone);
  return found == smsCodes_.end() ? std::nullopt : std::optional<std::string>(found->second.code);
}

std::optional<std::string> AccountService::pictureCodeForSession(const std::string& session) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = pictureCodes_.find(session);
  return found == pictureCodes_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::vector<std::string> AccountService::reportedRecords() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

std::vector<std::string> AccountService::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

void AccountService::setReportPolicy(int64_t policy) {
  std::lock_guard<std::mutex> lock(mutex_);
  reportPolicy_ = policy;
}

// Only the body is enciphered and then Base64-encoded; code, message and head travel as plain
// JSON. Takes no lock, so it can be called with mutex_ held or not.
json AccountService::reply(int64_t code, const std::string& msg, const std::optional<json>& body,
                           const std::optional<json>& head) const {
  json frame = {{"ret", {{"code", code}}}};
  if (!msg.empty()) frame["ret"]["msg"] = msg;
  if (head) frame["head"] = *head;
  if (body) {
    std::optional<Bytes> cipher = tripleDesEncrypt(byteView(body->dump()), bodyKey(options_.appKey));
    frame["body"] = cipher ? base64Encode(*cipher) : "";
  }
  return frame;
}

// Calls are recorded before parsing, so calls() includes malformed ones. The lock covers only that
// step, because the op methods take the same non-recursive mutex, and the callback runs unlocked
// so that it may use the locking accessors. An empty body text is accepted as an empty object.
json AccountService::handle(const std::string& op, const std::string& frameText, const std::string& clientAddress) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(op);
  }
  if (options_.onRequest) options_.onRequest(op);
  json frame = json::parse(frameText, nullptr, false);
  if (!frame.is_object() || !frame.contains("head") || !frame["head"].is_object() || !frame.contains("body") ||
      !frame["body"].is_string()) {
    return reply(kBadRequest, "请求格式错误");
  }
  Request request{frame["head"], json::object(), clientAddress};
  const std::string bodyText = frame["body"].get<std::string>();
  if (!bodyText.empty()) {
    std::optional<json> body = decipherJson(bodyText, bodyKey(options_.appKey));
    if (!body || !body->is_object()) return reply(kBadRequest, "请求格式错误");
    request.body = *body;
  }
  // Bodies that carry a timestamp must be fresh; a password proof is bound to one, so a body that
  // carries a proof must carry its timestamp too.
  if (request.body.contains("timestamp")) {
    // The window includes both ends: with 60 seconds and a clock at 1000, 940 to 1060 pass. A
    // timestamp of the wrong type is refused like a stale one.
    const std::optional<int64_t> timestamp = timestampOf(request.body);
    const int64_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
    if (!timestamp || *timestamp < nowSeconds - options_.timestampWindow.count() ||
        *timestamp > nowSeconds + options_.timestampWindow.count()) {
      return reply(kBadRequest, "请求已过期，请检查时间设置");
    }
  } else if (request.body.contains("pwd")) {
    return reply(kBadRequest, "请求格式错误");
  }
  if (op == "getAccountId") return opGetAccountId(request);
  if (op == "login") return opLogin(request);
  if (op == "refreshValidate") return opRefreshValidate(request);
  if (op == "getSMSValidateCode") return opGetSMSValidateCode(request);
  if (op == "registerByPhone") return opRegister(request, true);
  if (op == "register") return opRegister(request, false);
  if (op == "changePwd") return opChangePwd(request);
  if (op == "resetPwd") return opResetPwd(request);
  if (op == "getAuthorizedUrl") return opGetAuthorizedUrl(request);
  if (op == "ping") return opPing(request);
  if (op == "refreshToken") return opRefreshToken(request);
  if (op == "logout") return opLogout(request);
  if (op == "report") return opReport(request);
  return reply(kBadRequest, "未知操作");
}

// REQUIRES: mutex_ held. The pointer leads into accounts_ and must not be used after an account is
// added or the lock is released. The test for an empty argument matters because an account
// registered by phone has an empty name, which an empty search would match.
AccountService::Account* AccountService::findByName(const std::string& nameOrPhone) {
  for (Account& account : accounts_) {
    if (nameOrPhone.empty()) break;
    if (account.accountName == nameOrPhone || account.mobilePhone == nameOrPhone || account.customId == nameOrPhone) {
      return &account;
    }
  }
  return nullptr;
}

// Has the same lock and pointer rules as findByName().
AccountService::Account* AccountService::findById(uint64_t accountId) {
  for (Account& account : accounts_) {
    if (account.accountId == accountId) return &account;
  }
  return nullptr;
}

std::string AccountService::newPictureSession() {
  std::string session = token();
  pictureCodes_[session] = digits(4);
  return session;
}

// Hands out a new picture together with the reason in `code`, which is 0 when opRefreshValidate()
// asks. The digits go out only as an image; the session id is what the client sends back with its
// answer. Called with mutex_ held.
json AccountService::pictureDemand(int64_t code, const std::string& msg) {
  std::string session = newPictureSession();
  return reply(code, msg,
               json{{"validateSession", session}, {"validatePic", base64Encode(codePicturePng(pictureCodes_[session]))}});
}

// An unknown session counts as a wrong code. The comparison is stored first because erase()
// invalidates `found`.
bool AccountService::takePictureCode(const std::string& session, const std::string& code) {
  auto found = pictureCodes_.find(session);
  if (found == pictureCodes_.end()) return false;
  bool matches = found->second == code;
  pictureCodes_.erase(found);  // a session serves one attempt
  return matches;
}

// Replaces an earlier code for the phone, with a new expiry and a full set of attempts. The log
// line comes before the code is moved away. opGetSMSValidateCode() calls this with mutex_ held, so
// options_.log must not call methods that lock it.
void AccountService::issueSmsCode(const std::string& phone) {
  SmsCode code{digits(6), now() + options_.smsCodeLifetime, options_.smsCodeAttempts};
  log("account service: SMS code " + code.code + " for " + phone);
  smsCodes_[phone] = std::move(code);
}

void AccountService::log(const std::string& line) const {
  if (options_.log) {
    options_.log(line);
  } else {
    std::cerr << line << "\n";
  }
}

// Takes the lock itself, unlike findByName(), so op methods must not call it. An empty phone finds
// none, although accounts registered by name have no phone.
std::vector<AccountService::Account> AccountService::accountsOfPhone(const std::string& phone) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Account> found;
  for (const Account& account : accounts_) {
    if (!phone.empty() && account.mobilePhone == phone) found.push_back(account);
  }
  return found;
}

// REQUIRES: mutex_ held. A right code is used up, and a wrong one costs an attempt: with three
// attempts, the third miss removes the code and a new one has to be issued. At the exact moment of
// expiry the code no longer counts.
bool AccountService::takeSmsCode(const std::string& phone, const std::string& code) {
  auto found = smsCodes_.find(phone);
  if (found == smsCodes_.end()) return false;
  if (now() >= found->second.expires) {
    smsCodes_.erase(found);
    return false;
  }
  if (found->second.code != code) {
    if (--found->second.attemptsLeft <= 0) smsCodes_.erase(found);
    return false;
  }
  smsCodes_.erase(found);
  return true;
}

// REQUIRES: mutex_ held. The proof is a JSON object enciphered under a key derived from the stored
// digest: the MD5 of digest and account id joined, as hex, cut to its first 24 characters. The
// object must repeat the account id, timestamp and nonce of the body around it, which ties it to
// this request. Success records the nonce, so call this once per request.
bool AccountService::proofIsValid(const Account& account, const json& body) {
  const std::string proof = text(body, "pwd");
  if (proof.empty()) return false;
  std::string keyText = md5Hex(account.pwdDigest + std::to_string(account.accountId)).substr(0, 24);
  std::optional<json> claim = decipherJson(proof, bodyKey(keyText));
  if (!claim || !claim->is_object()) return false;
  const std::optional<int64_t> timestamp = timestampOf(body);
  // Testing !timestamp first keeps two missing timestamps from counting as equal; the length test
  // does the same for two missing nonces.
  if (unsignedValue(*claim, "accountId") != account.accountId || !timestamp || timestampOf(*claim) != timestamp ||
      text(*claim, "nonce") != text(body, "nonce") || text(body, "nonce").size() != 32) {
    return false;
  }
  // A proof is good once: a replayed request fails.
  std::set<std::string>& seen = usedNonces_[account.accountId];
  if (!seen.insert(text(body, "nonce")).second) return false;
  if (seen.size() > kNonceMemory) seen.erase(seen.begin());
  return true;
}

json AccountService::opGetAccountId(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  Account* account = findByName(text(request.body, "accountName"));
  if (account == nullptr) return reply(kUnknownAccount, "帐号不存在");
  return reply(0, "", json{{"accountId", account->accountId}});
}

json AccountService::opLogin(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t accountId = unsignedValue(request.body, "accountId");
  Account* account = findById(accountId);
  if (account == nullptr || unsignedValue(request.head, "accountId") != accountId) {
    return reply(kUnknownAccount, "帐号不存在");
  }
  // Counts wrong passwords per existing account. With a limit of 3, the first three go straight to
  // the proof and the fourth attempt needs a picture code as well. Wrong picture codes are not
  // counted, and a right one does not reset the count; a valid proof does.
  int& failures = failures_[accountId];
  if (failures >= options_.failuresBeforePictureCode) {
    if (!request.body.contains("validateSession") || !request.body.contains("validateCode")) {
      return pictureDemand(kNeedPictureCode, "请输入图片验证码");
    }
    if (!takePictureCode(text(request.body, "validateSession"), text(request.body, "validateCode"))) {
      return pictureDemand(kWrongPictureCode, "图片验证码错误");
    }
  }
  if (!proofIsValid(*account, request.body)) {
    ++failures;
    return reply(kWrongPassword, "帐号或密码错误");
  }
  failures = 0;
  std::string once = token();
  onceTokens_[once] = {accountId, now() + options_.onceTokenLifetime};
  std::string refresh = token();
  auto expires = now() + account->tokenLifetime.value_or(options_.refreshTokenLifetime);
  refreshTokens_[refresh] = {accountId, expires};
  return reply(0, "",
               json{{"nickName", account->nickName},
                    {"avatar", account->avatar},
                    {"onceToken", once},
                    {"refreshToken", refresh},
                    {"refreshTokenExpire", std::chrono::duration_cast<std::chrono::seconds>(expires.time_since_epoch()).count()}});
}

// Drops the picture the client names and answers with a new one. Erasing an unknown or missing
// session does nothing.
json AccountService::opRefreshValidate(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  pictureCodes_.erase(text(request.body, "validateSession"));
  return pictureDemand(0, "");
}

// Accepts any well-formed number, registered or not, since registration and password reset draw on
// the same codes.
json AccountService::opGetSMSValidateCode(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string phone = text(request.body, "mobilePhone");
  if (!validPhone(phone)) return reply(kBadPhone, "手机号格式不正确");
  issueSmsCode(phone);
  return reply(0, "");
}

// The code is checked last, because takeSmsCode() and takePictureCode() can use it up: a request
// refused for its format or for a name already taken leaves the code usable. The password arrives
// as a 32-character digest and is stored as it comes.
json AccountService::opRegister(const Request& request, bool byPhone) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string newPwd = text(request.body, "newPwd");
  if (newPwd.size() != 32) return reply(kBadRequest, "密码格式不正确");
  Account account;
  if (byPhone) {
    account.mobilePhone = text(request.body, "mobilePhone");
    if (!validPhone(account.mobilePhone)) return reply(kBadPhone, "手机号格式不正确");
    if (findByName(account.mobilePhone) != nullptr) return reply(kAlreadyRegistered, "该手机号已注册");
    if (!takeSmsCode(account.mobilePhone, text(request.body, "validateCode"))) return reply(kWrongSmsCode, "验证码错误");
  } else {
    account.accountName = text(request.body, "accountName");
    if (account.accountName.empty()) return reply(kBadRequest, "帐号不能为空");
    if (findByName(account.accountName) != nullptr) return reply(kAlreadyRegistered, "该帐号已注册");
    if (!takePictureCode(text(request.body, "validateSession"), text(request.body, "validateCode"))) {
      return pictureDemand(kWrongPictureCode, "图片验证码错误");
    }
  }
  account.accountId = nextAccountId_++;
  account.nickName = text(request.body, "nickName");
  account.pwdDigest = newPwd;
  // A personal account starts with one role of its own, a visitor's, so that it can sign in.
  account.roles.push_back({nextUserId_++, 7});
  // This may move the whole vector, so no pointer from findByName() or findById() may be kept
  // across it.
  accounts_.push_back(account);
  return reply(0, "", json{{"accountId", account.accountId}});
}

json AccountService::opChangePwd(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t accountId = unsignedValue(request.body, "accountId");
  Account* account = findById(accountId);
  if (account == nullptr || unsignedValue(request.head, "accountId") != accountId) {
    return reply(kUnknownAccount, "帐号不存在");
  }
  // Wrong old passwords count with the sign-in's: after as many, a picture code is needed here too.
  int& failures = failures_[accountId];
  const bool codeGiven = request.body.contains("validateSession") && request.body.contains("validateCode");
  if (failures >= options_.failuresBeforePictureCode && !codeGiven) return pictureDemand(kNeedPictureCode, "请输入图片验证码");
  // A picture session sent without being demanded is still checked, so a wrong code fails the
  // request even below the limit.
  if (request.body.contains("validateSession") &&
      !takePictureCode(text(request.body, "validateSession"), text(request.body, "validateCode"))) {
    return pictureDemand(kWrongPictureCode, "图片验证码错误");
  }
  if (!proofIsValid(*account, request.body)) {
    ++failures;
    return reply(kWrongPassword, "原密码错误");
  }
  // The proof's nonce and any picture code are spent by now, so a retry after a malformed new
  // password needs fresh ones.
  std::string newPwd = text(request.body, "newPwd");
  if (newPwd.size() != 32) return reply(kBadRequest, "密码格式不正确");
  failures = 0;
  account->pwdDigest = newPwd;
  return reply(0, "");
}

json AccountService::opResetPwd(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string phone = text(request.body, "mobilePhone");
  Account* account = findByName(phone);
  // findByName() also matches names and custom ids, so the phone is compared again: the SMS code
  // has to belong to the number on the account.
  if (account == nullptr || account->mobilePhone != phone) return reply(kUnknownAccount, "帐号不存在");
  // A malformed request leaves the code usable.
  std::string newPwd = text(request.body, "newPwd");
  if (newPwd.size() != 32) return reply(kBadRequest, "密码格式不正确");
  if (!takeSmsCode(phone, text(request.body, "validateCode"))) return reply(kWrongSmsCode, "验证码错误");
  account->pwdDigest = newPwd;
  // Without the count, the next sign-in needs no picture code.
  failures_.erase(account->accountId);
  return reply(0, "");
}

// Needs an unexpired refresh token that belongs to the account in the head, and leaves that token
// in place.
json AccountService::opGetAuthorizedUrl(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = refreshTokens_.find(text(request.body, "refreshToken"));
  if (found == refreshTokens_.end() || found->second.expires < now() ||
      found->second.accountId != unsignedValue(request.head, "accountId")) {
    return reply(kTokenExpired, "登录已过期，请重新登录");
  }
  std::string url = text(request.body, "url");
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return reply(kBadRequest, "地址不正确");
  // A url that already has a "?" gets "&ticket=", any other gets "?ticket=".
  url += (url.find('?') == std::string::npos ? "?" : "&") + std::string("ticket=") + token();
  return reply(0, "", json{{"url", url}});
}

// Reports the clock that handle() checks timestamps against, cut to whole seconds, and puts the
// current report policy in the head.
json AccountService::opPing(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  double seconds = std::chrono::duration<double>(now().time_since_epoch()).count();
  return reply(0, "", json{{"timestamp", std::floor(seconds)}, {"IP", request.clientAddress}}, json{{"report", reportPolicy_}});
}

// A successful call erases the old token and issues one with a full lifetime, so each token is
// exchanged once. A refused token stays as it was.
json AccountService::opRefreshToken(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t accountId = unsignedValue(request.body, "accountId");
  auto found = refreshTokens_.find(text(request.body, "refreshToken"));
  if (found == refreshTokens_.end() || found->second.accountId != accountId || found->second.expires < now() ||
      unsignedValue(request.head, "accountId") != accountId) {
    return reply(kTokenExpired, "登录已过期，请重新登录");
  }
  refreshTokens_.erase(found);
  std::string refresh = token();
  auto expires = now() + options_.refreshTokenLifetime;
  refreshTokens_[refresh] = {accountId, expires};
  return reply(0, "",
               json{{"refreshToken", refresh},
                    {"refreshTokenExpire", std::chrono::duration_cast<std::chrono::seconds>(expires.time_since_epoch()).count()}});
}

// Does not look at the expiry, so an expired token can still be removed by its account.
json AccountService::opLogout(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = refreshTokens_.find(text(request.body, "refreshToken"));
  if (found == refreshTokens_.end() || found->second.accountId != unsignedValue(request.body, "accountId")) {
    return reply(kTokenExpired, "登录已过期");
  }
  refreshTokens_.erase(found);
  return reply(0, "");
}

json AccountService::opReport(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!request.body.contains("valueList") || !request.body["valueList"].is_array()) return reply(kBadRequest, "请求格式错误");
  for (const json& entry : request.body["valueList"]) {
    std::string record = text(entry, "record");
    if (!record.empty()) records_.push_back(record);
  }
  // Keeps the newest records: with 10050 stored, the first 50 go. Trimming waits until the whole
  // list is in, so one long report can pass the limit for a moment.
  if (records_.size() > kRecordLimit) records_.erase(records_.begin(), records_.end() - static_cast<long>(kRecordLimit));
  return reply(0, "");
}

}  // namespace qkl::devserver
