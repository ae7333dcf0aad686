/*
 * Turns push calls into short text records and answers them on the spot. Most calls go through
 * record(), while badge numbers are kept in a list of their own. The script methods set the state
 * that later calls read, or fire the stored callbacks. One mutex covers all the state and is
 * released before a callback runs.
 */
#include "platform/FakePushClient.h"

namespace qkl {

void FakePushClient::record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

void FakePushClient::startApp(uint64_t accessId, const std::string&) { record("start:" + std::to_string(accessId)); }

void FakePushClient::setReregistrationCallback(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  reregister_ = std::move(callback);
}

bool FakePushClient::isUnRegisterStatus() const {
  std::lock_guard lock(mutex_);
  return unregistered_;
}

void FakePushClient::setAccount(const std::string& account) {
  {
    // The inner scope ends before record(), which locks the same non-recursive mutex; holding it
    // across that call would deadlock.
    std::lock_guard lock(mutex_);
    account_ = account;
  }
  record("account:" + account);
}

void FakePushClient::handleLaunching(const nlohmann::json&, Done done) {
  record("launch");
  if (done) done(std::nullopt);
}

void FakePushClient::registerDevice(const Bytes& deviceToken, Done done) {
  record("register:" + hexString(deviceToken));
  std::optional<Error> failure;
  {
    std::lock_guard lock(mutex_);
    // The failure is copied, not consumed, so it applies to every later registration until
    // failRegistrations() is given nullopt. With none set, `done` receives no error.
    failure = failure_;
  }
  if (done) done(failure);
}

void FakePushClient::setChannel(const std::string& channel) { record("channel:" + channel); }

std::optional<std::string> FakePushClient::deviceTokenString(const Bytes& deviceToken) const {
  if (deviceToken.empty()) return std::nullopt;
  return hexString(deviceToken);
}

void FakePushClient::registerForRemoteNotifications(std::function<void(const Bytes& token)> token) {
  record("system");
  // Hands over the same two-byte token each time, before this call returns.
  if (token) token(Bytes{0xfa, 0xce});
}

void FakePushClient::setNotificationHandler(std::function<void(const nlohmann::json& payload)> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void FakePushClient::setApplicationIconBadgeNumber(int64_t number) {
  std::lock_guard lock(mutex_);
  badges_.push_back(number);
}

int64_t FakePushClient::applicationIconBadgeNumber() const {
  std::lock_guard lock(mutex_);
  // The current badge is the last one set: after 3 and then 5 this gives 5, while badges() still
  // holds both. Before the first set it is 0.
  return badges_.empty() ? 0 : badges_.back();
}

void FakePushClient::failRegistrations(std::optional<Error> error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

void FakePushClient::deliver(const nlohmann::json& payload) {
  std::function<void(const nlohmann::json&)> handler;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
  }
  // The handler runs unlocked, so it may call back into this client, for example to replace
  // itself.
  if (handler) handler(payload);
}

void FakePushClient::askToRegisterAgain() {
  std::function<void()> callback;
  {
    std::lock_guard lock(mutex_);
    callback = reregister_;
  }
  if (callback) callback();
}

void FakePushClient::setUnregistered(bool unregistered) {
  std::lock_guard lock(mutex_);
  unregistered_ = unregistered;
}

std::vector<std::string> FakePushClient::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<int64_t> FakePushClient::badges() const {
  std::lock_guard lock(mutex_);
  return badges_;
}

std::string FakePushClient::account() const {
  std::lock_guard lock(mutex_);
  return account_;
}

}  // namespace qkl
