#ifndef QKL_PLATFORM_PUSHCLIENT_H_
#define QKL_PLATFORM_PUSHCLIENT_H_

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/Bytes.h"
#include "foundation/Error.h"

namespace qkl {

// The device's side of remote notifications: the system registration that yields a device
// token, the hosted push service's client that binds the token to an account, the hand-over of a
// received notification and the number on the application icon. The push manager is its only
// user. The Linux implementation talks to the push endpoint of the development server; tests
// script FakePushClient.
//
// Thread rule: call from the main thread; callbacks arrive on the main queue, except the
// re-registration callback, which may arrive on any thread.
class PushClient {
 public:
  // Called once with no error on success, or with the failure.
  using Done = std::function<void(std::optional<Error> error)>;

  virtual ~PushClient() = default;

  // Starts the push service's client with the application's access id and key.
  virtual void startApp(uint64_t accessId, const std::string& accessKey) = 0;
  // `callback` runs whenever the service asks the device to register again.
  virtual void setReregistrationCallback(std::function<void()> callback) = 0;
  // True while the service holds no registration of this device.
  virtual bool isUnRegisterStatus() const = 0;
  // Binds the device to `account` ("*": to none).
  virtual void setAccount(const std::string& account) = 0;
  virtual void handleLaunching(const nlohmann::json& launchOptions, Done done) = 0;
  // Registers the device token with the service under the current account.
  virtual void registerDevice(const Bytes& deviceToken, Done done) = 0;
  // The distribution channel reported with the registration.
  virtual void setChannel(const std::string& channel) = 0;
  // The service's id of the device holding `deviceToken` (its client id); none when it has none.
  virtual std::optional<std::string> deviceTokenString(const Bytes& deviceToken) const = 0;

  // System registration for badge, sound and alert notifications; `token` gets the device token.
  virtual void registerForRemoteNotifications(std::function<void(const Bytes& token)> token) = 0;
  // `handler` gets the payload of every notification received from now on.
  virtual void setNotificationHandler(std::function<void(const nlohmann::json& payload)> handler) = 0;
  // The number shown on the application icon; 0 removes it.
  virtual void setApplicationIconBadgeNumber(int64_t number) = 0;
  virtual int64_t applicationIconBadgeNumber() const = 0;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_PUSHCLIENT_H_
