/*
 * Keeps a feedback conversation on disk and in memory and exchanges it with a service over HTTP. A
 * posted message is recorded and saved before it is sent; delivery then sends one message per
 * request, each success starting the next, until the queue is empty or a request fails and the
 * waiting callers are told. A fetch runs a delivery first, then replaces the held conversation
 * with the service's and works out which replies are new. One mutex guards the lists these steps
 * share, and it is released before a request is sent or a completion is called.
 */
#include "platform/HttpFeedbackClient.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <utility>

#include "foundation/Bytes.h"
#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/Uuid.h"
#include "platform/AtomicFile.h"
#include "platform/JsonRequest.h"

namespace qkl {
namespace {

constexpr const char* kDevReply = "dev_reply";
constexpr const char* kUserReply = "user_reply";
// What the state file and one conversation may hold; a longer conversation keeps its newest.
constexpr size_t kMaxEntries = 1000;
// 8 * 2^20 = 8,388,608 bytes, the limit given to readFile when the state is loaded.
constexpr size_t kMaxStateBytes = 8u << 20;

Error serviceError(const std::string& detail) {
  return Error{kAppErrorDomain, -1, "反馈服务暂时无法使用", {{"detail", detail}}};
}

Error serviceStatusError(int status) { return serviceError("feedback service answered " + std::to_string(status)); }

// The entries of a conversation reply, or none when it is not the JSON asked for.
std::optional<std::vector<FeedbackClient::Entry>> entriesOf(const std::string& body) {
  // With exceptions off, malformed text parses to a discarded value, which is not an object and so
  // fails the next check.
  const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
  if (!reply.is_object() || !reply.contains("entries") || !reply["entries"].is_array()) return std::nullopt;
  std::vector<FeedbackClient::Entry> entries;
  for (const nlohmann::json& item : reply["entries"]) {
    // One malformed entry rejects the whole reply, so a fetch never replaces the held conversation
    // with part of one.
    if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer() || !item.contains("type") ||
        !item["type"].is_string() || !item.contains("content") || !item["content"].is_string()) {
      return std::nullopt;
    }
    entries.push_back({{"id", std::to_string(item["id"].get<int64_t>())},
                       {"type", item["type"].get<std::string>()},
                       {"content", item["content"].get<std::string>()}});
  }
  // With 1003 entries, end() - 1000 is index 3 and the first three go; this relies on the service
  // listing oldest first.
  if (entries.size() > kMaxEntries) entries.erase(entries.begin(), entries.end() - kMaxEntries);
  return entries;
}

// A missing, non-numeric or out-of-range id counts as 0, which is not above the initial seenReply_
// of 0, so such an entry is not taken for a new reply.
int64_t idOf(const FeedbackClient::Entry& entry) {
  auto found = entry.find("id");
  if (found == entry.end()) return 0;
  try {
    return std::stoll(found->second);
  } catch (...) {
    return 0;
  }
}

}  // namespace

// The constructor is private, so std::make_shared cannot reach it. Shared ownership is required:
// sendNext and fetch call weak_from_this, which gives an empty pointer for an object no shared_ptr
// owns.
std::shared_ptr<HttpFeedbackClient> HttpFeedbackClient::create(std::shared_ptr<HttpClient> http, std::string endpoint,
                                                               std::filesystem::path stateFile) {
  return std::shared_ptr<HttpFeedbackClient>(new HttpFeedbackClient(std::move(http), std::move(endpoint), std::move(stateFile)));
}

HttpFeedbackClient::HttpFeedbackClient(std::shared_ptr<HttpClient> http, std::string endpoint, std::filesystem::path stateFile)
    : http_(std::move(http)), endpoint_(std::move(endpoint)), stateFile_(std::move(stateFile)) {
  // A file that cannot be read or parsed gives a value that is not an object, and the defaults
  // stay. Each field below is checked by itself, so one of the wrong type does not cost the
  // others.
  std::optional<Bytes> stored = readFile(stateFile_, kMaxStateBytes);
  const nlohmann::json state = stored ? nlohmann::json::parse(toString(*stored), nullptr, false) : nlohmann::json();
  if (state.is_object()) {
    if (state.contains("user") && state["user"].is_string()) user_ = state["user"].get<std::string>();
    if (state.contains("seenReply") && state["seenReply"].is_number_integer()) seenReply_ = state["seenReply"].get<int64_t>();
    if (state.contains("entries") && state["entries"].is_array()) {
      for (const nlohmann::json& item : state["entries"]) {
        if (!item.is_object()) continue;
        Entry entry;
        for (const char* key : {"id", "type", "content"}) {
          if (item.contains(key) && item[key].is_string()) entry[key] = item[key].get<std::string>();
        }
        // Only the content is required: a message saved by post has no id until a fetch brings the
        // service's copy.
        if (entry.count("content") != 0) entries_.push_back(std::move(entry));
      }
    }
    if (state.contains("pending") && state["pending"].is_array()) {
      for (const nlohmann::json& item : state["pending"]) {
        if (item.is_string()) pending_.push_back(item.get<std::string>());
      }
    }
  }
  // The identifier names this installation to the service only; nothing else is in it.
  const bool fresh = user_.empty() || user_.size() > 64 ||
                     !std::all_of(user_.begin(), user_.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '-'; });
  // Kept with the first message or fetch.
  if (fresh) user_ = lowercaseUuidString();
}

// Can return null when there is neither an I/O queue nor a main queue; callers test for it before
// sending.
Executor* HttpFeedbackClient::executor() const {
  if (Executor* io = http_ ? http_->ioQueue() : nullptr) return io;
  return MainQueue::current().get();
}

void HttpFeedbackClient::saveLocked() const {
  nlohmann::json entries = nlohmann::json::array();
  for (const Entry& entry : entries_) entries.push_back(entry);
  const nlohmann::json state{{"user", user_}, {"seenReply", seenReply_}, {"entries", std::move(entries)}, {"pending", pending_}};
  std::error_code ignored;
  // The result is ignored because a folder that could not be made shows up as a failed write just
  // below, which is logged and leaves the conversation in memory usable.
  std::filesystem::create_directories(stateFile_.parent_path(), ignored);
  if (auto error = writeFileAtomically(stateFile_, toBytes(state.dump()), 0600, Durability::kCache)) {
    QKL_LOG_WARNING("feedback: cannot keep the conversation in {}: {}", stateFile_.string(), error->reason);
  }
}

void HttpFeedbackClient::post(const Message& message, Completion completion) {
  auto content = message.find("content");
  if (content == message.end()) {
    if (completion) completion(serviceError("a message without content"));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Both lists change under one lock, so a fetch finishing at the same moment sees the message
    // in both or in neither. Saving before sending lets it outlast a failed request or a restart.
    entries_.push_back({{"type", kUserReply}, {"content", content->second}});
    pending_.push_back(content->second);
    saveLocked();
  }
  // Outside the lock above, since deliverPending takes the same non-recursive mutex.
  deliverPending(std::move(completion));
}

void HttpFeedbackClient::deliverPending(Completion then) {
  {
    // One delivery at a time, so that no message goes twice; a later caller hears its outcome.
    std::lock_guard lock(mutex_);
    if (sending_) {
      waiting_.push_back(std::move(then));
      return;
    }
    sending_ = true;
    waiting_.push_back(std::move(then));
  }
  sendNext();
}

void HttpFeedbackClient::finishDelivery(const std::optional<Error>& error) {
  // The callbacks are moved out under the lock and run without it, so that one of them may call
  // post or fetchNewReplies without deadlock. As sending_ is already false by then, such a call
  // starts a delivery of its own.
  std::vector<Completion> waiting;
  {
    std::lock_guard lock(mutex_);
    sending_ = false;
    waiting.swap(waiting_);
  }
  for (const Completion& then : waiting) {
    if (then) then(error);
  }
}

void HttpFeedbackClient::sendNext() {
  std::optional<std::string> next;
  {
    // Copied, not removed: the message stays in pending_ until the service answers 200. The queue
    // is read afresh on each step, so a message posted while a request is out joins the same run
    // if that request succeeds.
    std::lock_guard lock(mutex_);
    if (!pending_.empty()) next = pending_.front();
  }
  if (!next) return finishDelivery(std::nullopt);
  Executor* queue = executor();
  if (!http_ || endpoint_.empty() || !queue) return finishDelivery(serviceError("no feedback service configured"));
  // A weak pointer, so that a request under way does not keep the client alive.
  std::weak_ptr<HttpFeedbackClient> weak = weak_from_this();
  http_->send(jsonPost(endpoint_ + "/feedback/message", {{"user", user_}, {"content", *next}}), *queue,
              [weak, next = *next](HttpResponse response, std::optional<Error> error) {
                auto self = weak.lock();
                if (!self) return;
                // A failure ends the run with this message still at the front, which keeps the
                // order. There is no timer: the next post or fetchNewReplies tries again.
                if (auto failure = statusError(response, error, serviceStatusError)) {
                  QKL_LOG_WARNING("feedback: a message waits to be sent again: {}", failure->reason);
                  self->finishDelivery(failure);
                  return;
                }
                {
                  std::lock_guard lock(self->mutex_);
                  // Removed by value: with a, b, a pending and "a" delivered, the first goes and
                  // b, a remain. Saving at once keeps a restart from sending it again.
                  auto found = std::find(self->pending_.begin(), self->pending_.end(), next);
                  if (found != self->pending_.end()) self->pending_.erase(found);
                  self->saveLocked();
                }
                self->sendNext();
              });
}

void HttpFeedbackClient::fetchNewReplies(Completion done) {
  std::weak_ptr<HttpFeedbackClient> weak = weak_from_this();
  // Messages that could not go before go first, so that the conversation fetched holds them.
  deliverPending([weak, done = std::move(done)](const std::optional<Error>&) {
    if (auto self = weak.lock()) self->fetch(done);
  });
}

void HttpFeedbackClient::fetch(Completion done) {
  Executor* queue = executor();
  if (!http_ || endpoint_.empty() || !queue) {
    if (done) done(serviceError("no feedback service configured"));
    return;
  }
  HttpRequest request;
  request.method = HttpMethod::kGet;
  // The identifier needs no escaping here: the constructor accepts a stored one only if it is hex
  // digits and dashes, and otherwise makes a new UUID.
  request.url = endpoint_ + "/feedback/conversation?user=" + user_;
  request.timeout = std::chrono::seconds(15);
  std::weak_ptr<HttpFeedbackClient> weak = weak_from_this();
  http_->send(std::move(request), *queue, [weak, done = std::move(done)](HttpResponse response, std::optional<Error> error) {
    auto self = weak.lock();
    if (!self) return;
    std::optional<Error> failure = statusError(response, error, serviceStatusError);
    std::optional<std::vector<Entry>> entries;
    if (!failure) {
      entries = entriesOf(toString(response.body));
      if (!entries) failure = serviceError("the feedback service sent no conversation");
    }
    if (failure) {
      if (done) done(failure);
      return;
    }
    {
      std::lock_guard lock(self->mutex_);
      self->newReplies_.clear();
      // Kept apart from seenReply_ during the loop so that order does not matter: with 5 seen and
      // replies 9 then 7, both are new and 9 is remembered. Raising seenReply_ inside the loop
      // would miss 7.
      int64_t newest = self->seenReply_;
      for (const Entry& entry : *entries) {
        auto type = entry.find("type");
        if (type == entry.end() || type->second != kDevReply) continue;
        const int64_t id = idOf(entry);
        if (id > self->seenReply_) self->newReplies_.push_back(entry);
        newest = std::max(newest, id);
      }
      self->seenReply_ = newest;
      // What the service does not hold yet stays in the conversation after what it holds.
      for (const std::string& content : self->pending_) entries->push_back({{"type", kUserReply}, {"content", content}});
      self->entries_ = std::move(*entries);
      self->saveLocked();
    }
    if (done) done(std::nullopt);
  });
}

std::vector<FeedbackClient::Entry> HttpFeedbackClient::newReplies() const {
  std::lock_guard lock(mutex_);
  return newReplies_;
}

std::vector<FeedbackClient::Entry> HttpFeedbackClient::conversation() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

// Unlike a message, a contact is neither saved nor queued, so after an error the caller has to
// send it again. The callback does not touch the client, and user_ is read without the lock
// because it is set only in the constructor.
void HttpFeedbackClient::updateContact(const Message& contact, Completion done) {
  Executor* queue = executor();
  if (!http_ || endpoint_.empty() || !queue) {
    if (done) done(serviceError("no feedback service configured"));
    return;
  }
  http_->send(jsonPost(endpoint_ + "/feedback/contact", {{"user", user_}, {"contact", contact}}), *queue,
              [done = std::move(done)](HttpResponse response, std::optional<Error> error) {
                if (done) done(statusError(response, error, serviceStatusError));
              });
}

}  // namespace qkl
