// Account operations of the account library: the two-step sign-in, verification codes,
// registrations, password change and reset, and the authorised address.

#include "foundation/Log.h"
#include "platform/Crypto.h"
#include "zavuzuv/ZAVuzuv.h"
#include "zavuzuv/Utilities/QNDataCoding.h"
#include "zavuzuv/Utilities/QNJsonReader.h"
#include "zavuzuv/Utilities/QNKeychain.h"
#include "zavuzuv/Utilities/QNURLSession.h"

namespace {

using Dictionary = ZAVuzuv::Dictionary;

// A reply without a body string yields empty text, which parseBodyJson() turns into nullopt, so
// callers treat a missing body and an unreadable one alike.
std::string bodyText(const Dictionary& reply) { return QNJsonReader::string(reply, "body").value_or(""); }

std::optional<std::string> stringMember(const Dictionary& dictionary, const char* key) {
  return QNJsonReader::string(dictionary, key);
}

// The account id of a reply body; 0 when it is missing or no unsigned integer.
uint64_t accountIdMember(const Dictionary& dictionary) {
  return QNJsonReader::unsignedInteger(dictionary, "accountId").value_or(0);
}

}  // namespace

// Proves knowledge of the password without putting it or its digest in the request. The password
// is digested, the account id is appended in decimal and the result is digested again; that second
// digest supplies the key which encrypts the claim. The id, timestamp and nonce must equal those
// sent beside the proof in the body. Returns an empty string when the encryption fails.
std::string ZAVuzuv::passwordProof(const std::string& password, uint64_t accountId, int64_t timestamp,
                                   const std::string& nonce) {
  std::string keyDigest = QNPasswordDigest(QNPasswordDigest(password) + std::to_string(accountId));
  // Just the first 24 characters of the digest go into the key. The view points into keyDigest, so
  // that string has to stay alive through this call.
  qkl::Bytes key = getQN3DESDataKeyFromStringKey(std::string_view(keyDigest).substr(0, 24));
  Dictionary claim = {{"accountId", accountId}, {"timestamp", timestamp}, {"nonce", nonce}};
  std::optional<qkl::Bytes> cipher = QN3DESEncryptByKey(qkl::toBytes(claim.dump()), key);
  return cipher ? qnBase64Encoding(*cipher) : std::string();
}

// Starts a sign-in in two requests: getAccountId turns the name into an account id, then
// loginSecondStep() sends the password proof, which cannot be built without that id. The password,
// session and code are held by the reply handler until then. The returned identifier is that of
// the first request and stays the handle for cancelDataTaskWithIdentifier() during both steps.
uint64_t ZAVuzuv::loginWithAccountName(const std::string& accountName, const std::string& password,
                                       const std::optional<std::string>& session,
                                       const std::optional<std::string>& code, LoginCallback success,
                                       ErrorCallback failure) {
  // Dereferencing the random string is sound because getRandomStringWithLength() returns nullopt
  // just for lengths below 1.
  Dictionary body = {{"accountName", accountName},
                     {"timestamp", requestTimestamp()},
                     {"nonce", *getRandomStringWithLength(32)}};
  QKL_LOG_INFO("<Info> 通过accountName换取accountId...");
  // Taken once and handed on to the second step, so the final login record spans both requests.
  const auto started = monotonicNow_();
  // The reply handler holds a weak reference, so a pending request does not keep the library
  // alive; if it is gone by then, deliverLost() takes over the failure callback.
  std::weak_ptr<ZAVuzuv> weak = weak_from_this();
  auto firstId = std::make_shared<uint64_t>(0);
  auto firstIdMutex = std::make_shared<std::mutex>();
  // The reply may be handled before send() returns; it waits here until its identifier is known.
  std::unique_lock<std::mutex> idLock(*firstIdMutex);
  DataTask first = send("getAccountId", 0, body, [=](qkl::Bytes data, std::optional<qkl::Error> error) {
    auto self = weak.lock();
    if (self == nullptr) return deliverLost(failure);
    uint64_t firstTask;
    {
      std::lock_guard<std::mutex> lock(*firstIdMutex);
      firstTask = *firstId;
    }
    // Ends the sign-in's bookkeeping when it stops after the first step. Each exit that does not
    // go on to loginSecondStep() must call it, or the identifier would stay in activeLogins_.
    // Capturing self by reference works because finish is called within this handler and not
    // stored.
    auto finish = [&self, firstTask] {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->activeLogins_.erase(firstTask);
      self->cancelledLogins_.erase(firstTask);
    };
    // On nullopt loginReply() has already reported the failure and uploaded the record, so just
    // the cleanup is left.
    std::optional<Dictionary> reply = self->loginReply(data, error, failure);
    if (!reply) return finish();
    std::optional<qkl::Error> refused = self->errorFromResponseResult(*reply);
    // An error object with code 0 is a success: the service may send a result with a message and
    // no failure.
    if (refused && refused->code != 0) {
      self->processError(failure, *refused);
      self->uploadRecords({self->apiRecordWithApiName("login", refused->code, self->secondsSince(started))});
      return finish();
    }
    std::optional<Dictionary> replyBody = self->parseBodyJson(bodyText(*reply));
    uint64_t accountId = replyBody ? accountIdMember(*replyBody) : 0;
    if (accountId == 0) {
      // Without an account id the sign-in cannot go on; the caller must still hear of it.
      self->processError(failure, jsonBadDataFormatError());
      self->uploadRecords({self->errorRecordWithType("error", "login", jsonBadDataFormatError())});
      return finish();
    }
    QKL_LOG_INFO("<Info> 换取accountId成功,accountId为{}", accountId);
    // From here the second step owns the cleanup, so finish() is not called on this path.
    self->loginSecondStep(firstTask, accountId, password, session, code, started, success, failure);
  });
  *firstId = first->identifier();
  {
    // idLock is still held here and is released when the function returns. The handler therefore
    // cannot reach its cleanup before this insert, which would otherwise leave an entry for a
    // sign-in that has already ended.
    std::lock_guard<std::mutex> lock(mutex_);
    activeLogins_.insert(first->identifier());
  }
  return first->identifier();
}

// Sends the login request proper and completes the sign-in. It runs inside the reply handler of
// the first request, and firstTask is the identifier the caller knows, so the shared maps and sets
// are keyed by it and not by the second request's identifier.
void ZAVuzuv::loginSecondStep(uint64_t firstTask, uint64_t accountId, const std::string& password,
                              const std::optional<std::string>& session, const std::optional<std::string>& code,
                              std::chrono::steady_clock::time_point started, LoginCallback success,
                              ErrorCallback failure) {
  std::weak_ptr<ZAVuzuv> weak = weak_from_this();
  // The library is passed in as an argument, since this lambda is copied into the reply handler
  // and outlives the call; capturing a strong reference would keep the library alive while the
  // request is pending.
  auto finish = [firstTask](ZAVuzuv& sdk) {
    std::lock_guard<std::mutex> lock(sdk.mutex_);
    sdk.dependence_.erase(firstTask);
    sdk.activeLogins_.erase(firstTask);
    sdk.cancelledLogins_.erase(firstTask);
  };
  // One timestamp and one nonce serve both the body and the proof. Drawing them again for either
  // place would make the two disagree.
  int64_t timestamp = requestTimestamp();
  std::string nonce = *getRandomStringWithLength(32);
  Dictionary body = {{"accountId", accountId},
                     {"timestamp", timestamp},
                     {"nonce", nonce},
                     {"pwd", passwordProof(password, accountId, timestamp, nonce)}};
  // The session and the code belong together; if one is missing, neither is sent.
  if (session && code) {
    body["validateSession"] = *session;
    body["validateCode"] = *code;
  }
  // The frame and the address are built before mutex_ is taken. getUrlWithSuffix() locks the same
  // non-recursive mutex, so calling it further down would deadlock.
  qkl::Bytes frame = getRequestDataWithAccountId(static_cast<int64_t>(accountId), qkl::toBytes(body.dump()));
  std::string url = getUrlWithSuffix("login");

  // A cancellation runs on another queue; under the lock it either finds the entry for the second
  // request or marks the sign-in cancelled before that request is sent.
  std::unique_lock<std::mutex> lock(mutex_);
  // The mark was left by cancelDataTaskWithIdentifier() between the two steps. The sign-in ends as
  // if the network layer had cancelled it, so the caller gets the cancellation code of the URL
  // error domain.
  if (cancelledLogins_.count(firstTask) != 0) {
    activeLogins_.erase(firstTask);
    cancelledLogins_.erase(firstTask);
    // Unlocked first, so that neither the failure nor the record is handled with mutex_ held.
    lock.unlock();
    qkl::Error cancelled{qkl::kURLErrorDomain, qkl::kURLErrorCancelled, "cancelled", {}};
    processError(failure, cancelled);
    uploadRecords({errorRecordWithType("netError", "login", cancelled)});
    return;
  }
  QKL_LOG_INFO("<Info> 发起登录请求...");
  // Sent with mutex_ held until the entry in dependence_ is written. A reply arriving at once must
  // wait for that lock in finish(), so it cannot erase the entry before it exists and leave a
  // stale one behind.
  DataTask second = session_->sendHttpsRequestWithBody(std::move(frame), url,
                         [=](qkl::Bytes data, std::optional<qkl::Error> error) {
    auto self = weak.lock();
    if (self == nullptr) return deliverLost(failure);
    std::optional<Dictionary> reply = self->loginReply(data, error, failure);
    if (!reply) return finish(*self);
    std::optional<qkl::Error> refused = self->errorFromResponseResult(*reply);
    // No result object and a result with code 0 both count as success, so below a nonzero code
    // guarantees that refused holds a value.
    int64_t resultCode = refused ? refused->code : 0;
    if (resultCode != 0) {
      self->processError(failure, *refused);
    } else if (std::optional<Dictionary> replyBody = self->parseBodyJson(bodyText(*reply));
               replyBody) {
      LoginResp resp;
      resp.accountId = accountId;
      resp.nickName = stringMember(*replyBody, "nickName");
      resp.avatarUrl = stringMember(*replyBody, "avatar");
      resp.onceToken = stringMember(*replyBody, "onceToken");
      {
        // The lock covers just this assignment; finish() takes the same mutex at the end of the
        // handler.
        std::lock_guard<std::mutex> stateLock(self->mutex_);
        self->currentAccountId_ = accountId;
      }
      // The current account and its tokens are stored before success is delivered, so the callback
      // does not run ahead of them.
      self->keychain_->storeToKeychainWithKey({{kCurrentAccountKey, accountId}}, kCurrentAccountKey);
      self->storeToken(accountId, *replyBody);
      if (success) self->deliver([success, resp] { success(resp); }, failure);
    } else {
      self->processError(failure, jsonBadDataFormatError());
    }
    self->uploadRecords({self->apiRecordWithApiName("login", resultCode, self->secondsSince(started))});
    finish(*self);
  });
  // Links the caller's identifier to the running second request. For example, if the first request
  // was 7 and this one is 8, cancelling 7 finds 8 here and cancels it too.
  dependence_[firstTask] = second->identifier();
}

// Shared check for the replies of both login steps. It returns the parsed object, or nullopt after
// reporting the failure and uploading a record, so a caller must not report again. A result code
// from the service is not examined here. Parsing is set not to throw: malformed input gives a
// discarded value, which fails the object test.
std::optional<ZAVuzuv::Dictionary> ZAVuzuv::loginReply(const qkl::Bytes& data, const std::optional<qkl::Error>& error,
                                                       const ErrorCallback& failure) {
  if (error) {
    processError(failure, *error);
    uploadRecords({errorRecordWithType("netError", "login", error)});
    return std::nullopt;
  }
  Dictionary reply = Dictionary::parse(data.begin(), data.end(), nullptr, false);
  if (!reply.is_object()) {
    processError(failure, jsonBadDataFormatError());
    uploadRecords({errorRecordWithType("error", "login", jsonBadDataFormatError())});
    return std::nullopt;
  }
  return reply;
}

// Asks for a picture code, renewing an earlier session if one is given. A missing or empty session
// sends no body at all.
ZAVuzuv::DataTask ZAVuzuv::getValidationCodeWithSession(const std::optional<std::string>& session,
                                                        PictureCallback success, ErrorCallback failure) {
  std::optional<Dictionary> body;
  if (session && !session->empty()) body = Dictionary{{"validateSession", *session}};
  QKL_LOG_INFO("<Info> 发起获取图片验证码请求...");
  // The raw this in the reply handlers passed to sendCommon() is valid because sendCommon() holds
  // a strong reference while they run. What they hand to deliver() captures values and not this.
  return sendCommon("refreshValidate", 0, body, failure, [this, success, failure](const Dictionary& reply) {
    std::optional<Dictionary> replyBody = parseBodyJson(bodyText(reply));
    if (!replyBody) return processError(failure, jsonBadDataFormatError());
    // A readable body that lacks the session or a decodable picture still counts as success, with
    // an empty value in its place; callers should be ready for that.
    std::string newSession = stringMember(*replyBody, "validateSession").value_or("");
    qkl::Bytes picture = qkl::base64Decode(stringMember(*replyBody, "validatePic").value_or("")).value_or(qkl::Bytes());
    if (success) deliver([success, newSession, picture] { success(newSession, picture); }, failure);
  });
}

// The reply carries nothing that is used: a result code of 0 is enough for success, and other
// outcomes reach failure through sendCommon().
ZAVuzuv::DataTask ZAVuzuv::getSMSValidateCodeWithPhone(const std::string& phone, SuccessCallback success,
                                                       ErrorCallback failure) {
  QKL_LOG_INFO("<Info> 发起获取短信验证码请求...");
  return sendCommon("getSMSValidateCode", 0, Dictionary{{"mobilePhone", phone}}, failure,
                    [this, success, failure](const Dictionary&) {
                      if (success) deliver(success, failure);
                    });
}


// The password travels as its digest, not as a passwordProof(), because that needs an account id
// and none exists yet.
ZAVuzuv::DataTask ZAVuzuv::registerWithPhone(const std::string& phone, const std::string& nickName,
                                             const std::string& password, const std::string& code,
                                             AccountIdCallback success, ErrorCallback failure) {
  Dictionary body = {{"timestamp", requestTimestamp()},
                     {"nonce", *getRandomStringWithLength(32)},
                     {"mobilePhone", phone},
                     {"newPwd", QNPasswordDigest(password)},
                     {"nickName", nickName},
                     {"validateCode", code}};
  QKL_LOG_INFO("<Info> 发起手机号注册请求...");
  return registerAccountWithApi("registerByPhone", std::move(body), std::move(success), std::move(failure));
}

// Differs from registration by phone in that the validation code is tied to a picture session, so
// both must be given.
ZAVuzuv::DataTask ZAVuzuv::registerWithAccountName(const std::string& accountName, const std::string& nickName,
                                                   const std::string& password, const std::string& session,
                                                   const std::string& code, AccountIdCallback success,
                                                   ErrorCallback failure) {
  Dictionary body = {{"timestamp", requestTimestamp()},
                     {"nonce", *getRandomStringWithLength(32)},
                     {"accountName", accountName},
                     {"newPwd", QNPasswordDigest(password)},
                     {"nickName", nickName},
                     {"validateSession", session},
                     {"validateCode", code}};
  QKL_LOG_INFO("<Info> 发起注册请求...");
  return registerAccountWithApi("register", std::move(body), std::move(success), std::move(failure));
}

// Common end of both registrations. Success can arrive with id 0, meaning that the account was
// created but its id could not be read; callers must not take 0 for a usable id.
ZAVuzuv::DataTask ZAVuzuv::registerAccountWithApi(const std::string& apiName, const Dictionary& body,
                                                  AccountIdCallback success, ErrorCallback failure) {
  return sendCommon(apiName, 0, body, failure, [this, success, failure](const Dictionary& reply) {
    // The account exists once the service said so; an unreadable body only loses its id.
    std::optional<Dictionary> replyBody = parseBodyJson(bodyText(reply));
    uint64_t accountId = replyBody ? accountIdMember(*replyBody) : 0;
    if (success) deliver([success, accountId] { success(accountId); }, failure);
  });
}

// Works on the current account. Without one, the failure is reported and a null task returned, so
// callers must check the task before using it. The old password is sent as a proof bound to this
// request, the new one as a plain digest for the service to keep.
ZAVuzuv::DataTask ZAVuzuv::changePasswordWithOldPassword(const std::string& oldPassword,
                                                         const std::string& newPassword,
                                                         const std::optional<std::string>& session,
                                                         const std::optional<std::string>& code,
                                                         SuccessCallback success, ErrorCallback failure) {
  uint64_t accountId = currentAccountId();
  if (accountId == 0) {
    processError(std::move(failure), currentAccountNotExistError());
    return nullptr;
  }
  int64_t timestamp = requestTimestamp();
  std::string nonce = *getRandomStringWithLength(32);
  Dictionary body = {{"accountId", accountId},
                     {"timestamp", timestamp},
                     {"nonce", nonce},
                     {"pwd", passwordProof(oldPassword, accountId, timestamp, nonce)},
                     {"newPwd", QNPasswordDigest(newPassword)}};
  if (session && code) {
    body["validateSession"] = *session;
    body["validateCode"] = *code;
  }
  QKL_LOG_INFO("<Info> 发起修改密码请求...");
  return sendCommon("changePwd", static_cast<int64_t>(accountId), body, failure, [this, success, failure](const Dictionary&) {
    if (success) deliver(success, failure);
  });
}

// Exchanges an address for an authorised one by presenting the stored refresh token of the current
// account. Returns a null task when there is no current account or no token, as no request is sent
// then.
ZAVuzuv::DataTask ZAVuzuv::getAuthorizedUrlWithOriginalUrlStr(const std::string& url, UrlCallback success,
                                                              ErrorCallback failure) {
  uint64_t accountId = currentAccountId();
  if (accountId == 0) {
    processError(std::move(failure), currentAccountNotExistError());
    return nullptr;
  }
  // The tokens are looked up by account id, so a token stored for another account is not picked
  // up.
  std::optional<Dictionary> item = keychainDictionary(keychainKeyWithAccountId(accountId));
  std::optional<std::string> refreshToken = item ? stringMember(*item, "refreshToken") : std::nullopt;
  if (!refreshToken) {
    if (failure) failure(QNSDKError(kQNSDKErrorNoToken, "token of accountId not exist"));
    return nullptr;
  }
  QKL_LOG_INFO("<Info> 发起获取认证的URL的请求...");
  return sendCommon("getAuthorizedUrl", static_cast<int64_t>(accountId),
                    Dictionary{{"url", url}, {"refreshToken", *refreshToken}}, failure,
                    [this, success, failure](const Dictionary& reply) {
                      std::optional<Dictionary> replyBody = parseBodyJson(bodyText(reply));
                      std::optional<std::string> authorized =
                          replyBody ? stringMember(*replyBody, "url") : std::nullopt;
                      // Unlike a registration, this call is worthless without its result, so a
                      // missing url is a failure even though the service reported success.
                      if (!authorized) return processError(failure, jsonBadDataFormatError());
                      if (success) deliver([success, authorized] { success(*authorized); }, failure);
                    });
}

// Needs no current account: the phone number and its code stand in for the old password, and
// account id 0 keeps the id out of the request head.
ZAVuzuv::DataTask ZAVuzuv::resetPasswordWithPhone(const std::string& phone, const std::string& newPassword,
                                                  const std::string& code, SuccessCallback success,
                                                  ErrorCallback failure) {
  Dictionary body = {{"timestamp", requestTimestamp()},
                     {"nonce", *getRandomStringWithLength(32)},
                     {"mobilePhone", phone},
                     {"newPwd", QNPasswordDigest(newPassword)},
                     {"validateCode", code}};
  QKL_LOG_INFO("<Info> 发起重置密码请求...");
  return sendCommon("resetPwd", 0, body, failure, [this, success, failure](const Dictionary&) {
    if (success) deliver(success, failure);
  });
}
