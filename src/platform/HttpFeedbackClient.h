#ifndef QKL_PLATFORM_HTTPFEEDBACKCLIENT_H_
#define QKL_PLATFORM_HTTPFEEDBACKCLIENT_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FeedbackClient.h"
#include "platform/HttpClient.h"

namespace qkl {

// The feedback conversation with a feedback service over HTTP (the development server stands in
// for the hosted one). The installation is one user of the service, named by an identifier made
// on first use; the service keeps that user's messages and the support's replies. JSON:
//   GET  <endpoint>/feedback/conversation?user=<id>  -> {"entries": [{"id","type","content"}, ...]}
//   POST <endpoint>/feedback/message {"user","content"} -> {"id"}
//   POST <endpoint>/feedback/contact {"user","contact": {...}} -> {}
// What the client holds is kept in `stateFile` (readable by its owner only): the identifier, the
// conversation as last fetched, the newest reply already reported, and the messages not yet
// delivered, which go again before the next fetch. A posted message shows in the conversation
// at once; a reply is new until one fetch has reported it. A reply that is not the JSON asked
// for fails the fetch and changes nothing held.
//
// Thread-safe; completions run on the HTTP client's I/O queue (or the main queue without one).
class HttpFeedbackClient final : public FeedbackClient, public std::enable_shared_from_this<HttpFeedbackClient> {
 public:
  // `endpoint` is "http://host:port" of the service.
  static std::shared_ptr<HttpFeedbackClient> create(std::shared_ptr<HttpClient> http, std::string endpoint,
                                                    std::filesystem::path stateFile);

  void post(const Message& message, Completion completion) override;
  void fetchNewReplies(Completion done) override;
  std::vector<Entry> newReplies() const override;
  void updateContact(const Message& contact, Completion done) override;
  void fetchConversation(Completion done) override { fetchNewReplies(std::move(done)); }
  std::vector<Entry> conversation() const override;

  const std::string& user() const { return user_; }

 private:
  HttpFeedbackClient(std::shared_ptr<HttpClient> http, std::string endpoint, std::filesystem::path stateFile);
  Executor* executor() const;
  // Sends the undelivered messages oldest first, then runs `then` with the error that stopped
  // them, or none.
  void deliverPending(Completion then);
  void sendNext();
  void finishDelivery(const std::optional<Error>& error);
  void fetch(Completion done);
  // Writes what is held to the state file. REQUIRES: mutex_ held.
  void saveLocked() const;

  const std::shared_ptr<HttpClient> http_;
  const std::string endpoint_;
  const std::filesystem::path stateFile_;
  std::string user_;  // set once, at creation

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;     // guarded by mutex_: as last fetched, then what was posted since
  std::vector<std::string> pending_;  // guarded by mutex_: contents not yet delivered
  std::vector<Entry> newReplies_;  // guarded by mutex_
  int64_t seenReply_ = 0;          // guarded by mutex_: the newest reply id already reported
  bool sending_ = false;           // guarded by mutex_
  std::vector<Completion> waiting_;  // guarded by mutex_: told when the delivery ends
};

}  // namespace qkl

#endif  // QKL_PLATFORM_HTTPFEEDBACKCLIENT_H_
