#ifndef QKL_TOOLS_DEVSERVER_COUNTS_PUSHSERVICE_H_
#define QKL_TOOLS_DEVSERVER_COUNTS_PUSHSERVICE_H_

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "devserver/http/LoopbackServer.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qkl::devserver {

// The push endpoint of the development server: stands in for the system's notification service
// and the hosted push service on loopback. JSON over HTTP:
//   POST /push/device                      -> {"token": hex}         a new device token
//   POST /push/register {"token","account"} -> {}                    binds the token to an account
//   GET  /push/poll?token=hex              -> [payload, ...]         waits up to kPollWait
//   POST /push/send {"userId", "payload", "count"?}                  the test endpoint: sets the
//        count (when given) through the count setter, then queues the payload for every device
//        bound to the user; answers {"delivered": n}
// A token the endpoint did not hand out is refused (404). A test peer, never a production
// service. Thread-safe.
class PushService {
 public:
  // Sets a count of a user ({"key","type","value"?,"content"?}); none: counts are not changed.
  using CountSetter = std::function<void(int64_t userId, const nlohmann::json& count)>;

  static constexpr std::chrono::seconds kPollWait{10};
  static constexpr size_t kQueueLimit = 64;

  explicit PushService(CountSetter setCount = nullptr);
  ~PushService();

  PushService(const PushService&) = delete;
  PushService& operator=(const PushService&) = delete;

  // Routes of another service to serve on the same port (the feedback service); before listen().
  void alsoServe(std::function<void(httplib::Server&)> mount) { alsoServe_ = std::move(mount); }
  // Serves on 127.0.0.1:`port` (0: any free port); the port, or 0 when it could not start.
  int listen(int port = 0);
  void stop();
  int port() const { return port_; }

  // Queues `payload` for every device bound to `userId` (optionally setting a count first);
  // returns how many devices it went to.
  size_t sendToUser(int64_t userId, const nlohmann::json& payload, const nlohmann::json& count = nullptr);
  // Waits up to `timeout` until some device is bound to `userId`.
  bool waitForDevice(int64_t userId, std::chrono::milliseconds timeout) const;

 private:
  struct Device {
    std::string account = "*";
    std::deque<nlohmann::json> queue;
  };

  void mount(httplib::Server& server);
  void handleDevice(httplib::Response& response);
  void handleRegister(const httplib::Request& request, httplib::Response& response);
  void handlePoll(const httplib::Request& request, httplib::Response& response);
  void handleSend(const httplib::Request& request, httplib::Response& response);

  const CountSetter setCount_;
  std::function<void(httplib::Server&)> alsoServe_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, Device> devices_;  // guarded by mutex_: by token
  bool stopping_ = false;                  // guarded by mutex_

  LoopbackServer server_;
  int port_ = 0;
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_COUNTS_PUSHSERVICE_H_
