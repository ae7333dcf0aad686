/*
 * Picks the feedback client shared by the process and implements the one that keeps the
 * conversation in a file. FeedbackClient::shared() builds a client on first use, unless
 * setShared() has already installed one. In the local client post() appends one JSON line per
 * message and conversation() parses the lines back, with mutex_ keeping the two from overlapping
 * within one object.
 */
#include "platform/LocalFeedbackClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <nlohmann/json.hpp>

#include "platform/Bundle.h"
#include "platform/CurlHttpClient.h"
#include "platform/DataFolder.h"
#include "platform/HttpFeedbackClient.h"

namespace qkl {
namespace {

std::mutex gSharedMutex;
std::shared_ptr<FeedbackClient> gShared;  // guarded by gSharedMutex

// The configured "FeedbackServer" of the application configuration, or none.
std::optional<std::string> configuredFeedbackServer() {
  const nlohmann::json* config = Bundle::mainBundle()->objectForInfoDictionaryKey("AppConfig");
  if (!config || !config->is_object()) return std::nullopt;
  auto found = config->find("FeedbackServer");
  if (found == config->end() || !found->is_string() || found->get<std::string>().empty()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

// The configuration is read only while no client is held, so a later change to it does not affect
// the client already chosen.
std::shared_ptr<FeedbackClient> FeedbackClient::shared() {
  std::lock_guard lock(gSharedMutex);
  if (gShared) return gShared;
  // A configured feedback service holds the conversation; without one it stays in a file.
  if (std::optional<std::string> server = configuredFeedbackServer()) {
    gShared = HttpFeedbackClient::create(std::make_shared<CurlHttpClient>(), *server, dataFolder() / "FeedbackConversation.json");
  } else {
    gShared = std::make_shared<LocalFeedbackClient>(dataFolder() / "Feedback");
  }
  return gShared;
}

// Passing null makes the next shared() build a client afresh; holders of the old one keep it
// alive.
void FeedbackClient::setShared(std::shared_ptr<FeedbackClient> client) {
  std::lock_guard lock(gSharedMutex);
  gShared = std::move(client);
}

LocalFeedbackClient::LocalFeedbackClient(std::filesystem::path file) : file_(std::move(file)) {}

void LocalFeedbackClient::post(const Message& message, Completion completion) {
  const std::string line = nlohmann::json(message).dump() + "\n";
  std::optional<Error> failure;
  {
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    // O_APPEND puts every message at the end of the file. The mode 0600 applies only when this
    // call creates the file.
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    const int openError = errno;
    if (written) {
      // A short write counts as a failure, since the line would be incomplete.
      written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      // close() stands first so that the descriptor is closed even after a failed write.
      written = ::close(fd) == 0 && written;
    }
    if (!written) {
      failure = Error{kAppErrorDomain, -1, "反馈未能保存",
                      {{"file", file_.string()},
                       {"detail", std::strerror(fd >= 0 ? errno : openError)},
                       {"NSLocalizedFailureReason", "反馈未能保存"}}};
    }
  }
  // Called after the lock is released, so the completion may itself call post() or conversation().
  if (completion) completion(failure);
}

std::vector<FeedbackClient::Entry> LocalFeedbackClient::conversation() const {
  std::vector<Entry> entries;
  std::lock_guard lock(mutex_);
  std::ifstream in(file_);
  std::string line;
  while (std::getline(in, line)) {
    nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
    if (!message.is_object()) continue;
    auto content = message.find("content");
    if (content == message.end() || !content->is_string()) continue;
    Entry entry{{"content", content->get<std::string>()}};
    auto type = message.find("type");
    // A missing or non-string type reads as "user_reply", so each entry returned has both keys.
    entry["type"] = type != message.end() && type->is_string() ? type->get<std::string>() : "user_reply";
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace qkl
