#ifndef QKL_TOOLS_DEVSERVER_FEEDBACK_FEEDBACKSERVICE_H_
#define QKL_TOOLS_DEVSERVER_FEEDBACK_FEEDBACKSERVICE_H_

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/http/LoopbackServer.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qkl::devserver {

// The feedback service of the development server, in place of the hosted one: each feedback
// user (an installation, named by the identifier it makes) has one conversation of its own
// messages and the support's replies, kept in memory. A demo reply of the support joins the
// conversation `replyDelay` after each message. JSON over HTTP:
//   GET  /feedback/conversation?user=<id> -> {"entries": [{"id","type","content"}, ...]}
//        "type" is "user_reply" for the user's messages and "dev_reply" for the support's; ids
//        grow in the order the entries joined
//   POST /feedback/message {"user","content"} -> {"id"}
//   POST /feedback/contact {"user","contact": {...}} -> {}
// A user identifier is 1 to 64 characters of hexadecimal digits and "-"; anything else is
// refused (400). A test peer, never a production service. Thread-safe.
class FeedbackService {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  struct Options {
    std::chrono::milliseconds replyDelay{3000};
    Clock now;  // none: the steady clock
  };

  static constexpr size_t kMaxEntriesPerUser = 500;
  static constexpr size_t kMaxUsers = 10000;
  static constexpr size_t kMaxContentBytes = 16 << 10;

  FeedbackService();
  explicit FeedbackService(Options options);
  ~FeedbackService();

  FeedbackService(const FeedbackService&) = delete;
  FeedbackService& operator=(const FeedbackService&) = delete;

  // Adds the routes to `server` (another service's, sharing its port).
  void mount(httplib::Server& server);
  // Serves alone on 127.0.0.1:`port` (0: any free port); the port, or 0 when it could not start.
  int listen(int port = 0);
  void stop();

  // The user's conversation now, as the conversation request answers it.
  nlohmann::json conversation(const std::string& user);
  // The contact information the user gave last; null when none.
  nlohmann::json contact(const std::string& user) const;

  // The text of the demo reply to `content`.
  static std::string demoReply(const std::string& content);

 private:
  struct Entry {
    int64_t id = 0;
    std::string type;
    std::string content;
  };
  struct Scheduled {
    std::chrono::steady_clock::time_point due;
    std::string answering;
  };
  struct User {
    std::vector<Entry> entries;
    std::vector<Scheduled> replies;
    nlohmann::json contact;
  };

  std::chrono::steady_clock::time_point now() const;
  // Moves the replies that are due into the conversation. REQUIRES: mutex_ held.
  void deliverDueLocked(User& user);
  void appendLocked(User& user, std::string type, std::string content);
  void handleConversation(const httplib::Request& request, httplib::Response& response);
  void handleMessage(const httplib::Request& request, httplib::Response& response);
  void handleContact(const httplib::Request& request, httplib::Response& response);

  const Options options_;
  mutable std::mutex mutex_;
  std::map<std::string, User> users_;  // guarded by mutex_
  int64_t nextId_ = 1;                 // guarded by mutex_
  LoopbackServer server_;
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_FEEDBACK_FEEDBACKSERVICE_H_
