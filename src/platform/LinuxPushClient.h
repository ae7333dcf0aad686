#ifndef QKL_PLATFORM_LINUXPUSHCLIENT_H_
#define QKL_PLATFORM_LINUXPUSHCLIENT_H_

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "platform/HttpClient.h"
#include "platform/PushClient.h"

namespace qkl {

// The push client on Linux: the push endpoint of the development server stands in for the
// system's notification service and the hosted push service. The device token comes from
// "POST <endpoint>/push/device"; registering binds it to the account ("POST /push/register");
// notifications arrive by long poll ("GET /push/poll?token=..."), one poll at a time, polled
// again as soon as one answers and 2 s after a failure. A reply that is not a JSON array of
// objects is logged and dropped. The badge number is kept in memory.
//
// Create with create(); stop() (or destruction) ends the poll. Main thread, like its user;
// callbacks arrive on the main queue. REQUIRES: a main queue is installed.
class LinuxPushClient final : public PushClient, public std::enable_shared_from_this<LinuxPushClient> {
 public:
  // `endpoint` is "http://host:port" of the push endpoint; empty: registrations fail.
  static std::shared_ptr<LinuxPushClient> create(std::shared_ptr<HttpClient> http, std::string endpoint);
  ~LinuxPushClient() override;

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

  // Ends the poll; later registrations start it again.
  void stop();

  static constexpr std::chrono::seconds kPollWait{20};
  static constexpr std::chrono::seconds kRetryDelay{2};

 private:
  LinuxPushClient(std::shared_ptr<HttpClient> http, std::string endpoint);
  void poll();
  void handlePoll(const HttpResponse& response, const std::optional<Error>& error);

  const std::shared_ptr<HttpClient> http_;
  const std::string endpoint_;

  mutable std::mutex mutex_;
  uint64_t accessId_ = 0;                          // guarded by mutex_
  std::string account_ = "*";                      // guarded by mutex_
  std::string channel_;                            // guarded by mutex_
  std::string token_;                              // guarded by mutex_: hex of the registered token
  bool polling_ = false;                           // guarded by mutex_
  std::shared_ptr<HttpTask> pollTask_;             // guarded by mutex_
  int64_t badge_ = 0;                              // guarded by mutex_
  std::function<void()> reregister_;               // guarded by mutex_
  std::function<void(const nlohmann::json&)> handler_;  // guarded by mutex_
};

}  // namespace qkl

#endif  // QKL_PLATFORM_LINUXPUSHCLIENT_H_
