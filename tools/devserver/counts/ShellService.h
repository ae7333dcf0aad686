#ifndef QKL_TOOLS_DEVSERVER_COUNTS_SHELLSERVICE_H_
#define QKL_TOOLS_DEVSERVER_COUNTS_SHELLSERVICE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "MessageServer.h"
#include "protocol/config/ConfigTypes.h"
#include "protocol/news/NewsTypes.h"
#include "protocol/vq/VqTypes.h"

namespace qkl::devserver {

// The application shell's requests on the development server: unread counts with their sync and
// clear, the plugin lists of the messages tab, the course page and the profile, the push-token
// report, the statistics upload, banners by type and the configuration status. Counts are kept
// per signed-in user, starting from a small demo set; tests change them with setCount().
// A test peer, never a production service. Thread-safe.
class ShellService {
 public:
  struct Upload {
    int64_t userId = 0;
    std::vector<std::string> records;  // encoded VZNetRecord
  };

  ShellService();

  ShellService(const ShellService&) = delete;
  ShellService& operator=(const ShellService&) = delete;

  // The service to mount on the message server (MessageServer::addService).
  MessageServer::Service asService();
  // Answers one request; none for a request the service does not serve. Throws the struct's
  // exception for a body that does not decode.
  std::optional<MessageServer::ServiceReply> handle(const std::string& requestName, const std::string& body,
                                                    int64_t userId);

  // The main plugin list by the session user's role (1 teacher, 0 parent, 2 pupil, 3 staff, 7
  // visitor), with one web page under `webBase` and one app link; without it, the short list of
  // the first demo.
  void setRoleOf(std::function<std::optional<int32_t>(int64_t userId)> roleOf, std::string webBase);

  // Where the entries' icons and the banners' pictures are (ends in '/'); the names under it are
  // pictureNames(). Set before serving.
  void setPictureBase(std::string base) { pictureBase_ = std::move(base); }
  static std::vector<std::string> pictureNames();

  // Sets (replaces) the count of `key` for `userId`.
  void setCount(int64_t userId, const std::string& key, int32_t type, std::optional<std::string> value,
                std::optional<std::string> content = std::nullopt);
  std::map<std::string, std::shared_ptr<VQCount>> counts(int64_t userId) const;
  std::vector<std::string> clearedKeys() const;
  std::vector<Upload> uploads() const;
  // The push client id last reported by `userId`.
  std::optional<std::string> clientIdOf(int64_t userId) const;
  // Sets the update time of configuration type `type`.
  void setConfigTime(int32_t type, int64_t time);

 private:
  std::map<std::string, std::shared_ptr<VQCount>>& countsOf(int64_t userId);  // REQUIRES: mutex_ held

  mutable std::mutex mutex_;
  std::map<int64_t, std::map<std::string, std::shared_ptr<VQCount>>> counts_;
  std::vector<std::string> cleared_;
  std::vector<Upload> uploads_;
  std::map<int64_t, std::string> clientIds_;
  std::map<int32_t, int64_t> configTimes_;
  // The demo counts are dated from two hours before the server started, so the rows read as today's.
  int64_t countsSince_ = 0;
  std::function<std::optional<int32_t>(int64_t)> roleOf_;  // constant once serving
  std::string webBase_;
  std::string pictureBase_ = "http://127.0.0.1:8081/";  // constant once serving
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_COUNTS_SHELLSERVICE_H_
