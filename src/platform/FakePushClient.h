#ifndef QKL_PLATFORM_FAKEPUSHCLIENT_H_
#define QKL_PLATFORM_FAKEPUSHCLIENT_H_

#include <mutex>
#include <string>
#include <vector>

#include "platform/PushClient.h"

namespace qkl {

// A push client that tests script: it records every call, answers registrations at once (or
// with the failure set), and delivers notifications when told to. Callbacks run on the calling
// thread. Thread-safe.
class FakePushClient final : public PushClient {
 public:
  void startApp(uint64_t accessId, const std::string& accessKey) override;
  void setReregistrationCallback(std::function<void()> callback) override;
  bool isUnRegisterStatus() const override;
  void setAccount(const std::string& account) override;
  void handleLaunching(const nlohmann::json& launchOptions, Done done) override;
  void registerDevice(const Bytes& deviceToken, Done done) override;
  void setChannel(const std::string& channel) override;
  std::optional<std::string> deviceTokenString(const Bytes& deviceToken) const override;
  void registerForRemoteNotifications(std::function<void(const Bytes& token)> token) override;
  void setNotificationHandler(std::function<void(const nlohmann::json& payload)> handler) override;
  void setApplicationIconBadgeNumber(int64_t number) override;
  int64_t applicationIconBadgeNumber() const override;

  // Script.
  void failRegistrations(std::optional<Error> error);
  void deliver(const nlohmann::json& payload);
  void askToRegisterAgain();
  void setUnregistered(bool unregistered);

  // What was called, in order ("account:*", "register:<hex>", "channel:AppStore", ...).
  std::vector<std::string> calls() const;
  // Every badge number set, in order.
  std::vector<int64_t> badges() const;
  std::string account() const;

 private:
  void record(std::string call);

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<int64_t> badges_;
  std::string account_;
  std::optional<Error> failure_;
  bool unregistered_ = false;
  std::function<void()> reregister_;
  std::function<void(const nlohmann::json&)> handler_;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_FAKEPUSHCLIENT_H_
