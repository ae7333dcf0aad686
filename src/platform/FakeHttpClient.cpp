/*
 * Stands in for the network by matching requests with scripted replies, in order, whichever comes
 * first. A request takes the oldest unused reply, or waits in `pending` until enqueue() brings one
 * or it is cancelled. Each of these paths ends in State::deliver(), which fills in the reply,
 * writes a download to disk and posts the completion to the request's executor. One mutex in the
 * shared State guards the queues, the record of requests and every task's completion.
 */
#include "platform/FakeHttpClient.h"

#include <cstdio>

#include <fstream>
#include <mutex>

namespace qkl {

struct FakeHttpClient::State {
  std::mutex mutex;
  uint64_t nextId = 1;                           // Guarded by mutex.
  std::deque<Reply> script;                      // Guarded by mutex.
  std::deque<std::shared_ptr<Task>> pending;     // Guarded by mutex.
  std::vector<RecordedRequest> recorded;         // Guarded by mutex.

  // Delivers `reply` to `task`. REQUIRES: mutex held; the task is not pending any more.
  void deliver(Task& task, Reply reply);
};

class FakeHttpClient::Task final : public HttpTask {
 public:
  Task(uint64_t id, HttpRequest request, std::optional<std::string> destination,
       Executor& executor, HttpCompletion completion, std::weak_ptr<State> state)
      : request_(std::move(request)),
        destination_(std::move(destination)),
        id_(id),
        executor_(&executor),
        completion_(std::move(completion)),
        state_(std::move(state)) {}

  uint64_t identifier() const override { return id_; }

  void cancel() override {
    auto state = state_.lock();
    if (!state) return;
    // Declared after `state`, so the mutex is unlocked before the State holding it can be freed.
    std::lock_guard lock(state->mutex);
    for (auto it = state->pending.begin(); it != state->pending.end(); ++it) {
      // Only a waiting task is found here. Once a reply has been delivered the task is in no
      // queue, and cancelling it does nothing.
      if (it->get() == this) {
        state->pending.erase(it);
        state->deliver(*this, failure(kURLErrorCancelled, "cancelled"));
        return;
      }
    }
  }

 private:
  friend struct FakeHttpClient::State;
  const HttpRequest request_;
  const std::optional<std::string> destination_;
  const uint64_t id_;
  Executor* const executor_;
  HttpCompletion completion_;  // Guarded by State::mutex; empty once delivered.
  // Weak because State owns the pending tasks; a strong pointer back would keep both alive for
  // good.
  const std::weak_ptr<State> state_;
};

namespace {

// Writes beside the target and renames over it, so an older file at `path` stays until the new one
// takes its place. The inner block closes the stream before the rename, so that buffered bytes are
// written out first.
bool writeFileAtomically(const std::string& path, const HttpBytes& bytes) {
  std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) {
      ::remove(temp.c_str());
      return false;
    }
  }
  return ::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

void FakeHttpClient::State::deliver(Task& task, Reply reply) {
  // An empty completion means the task has had its outcome; a task ends once.
  if (!task.completion_) return;
  HttpResponse& response = reply.response;
  // The url is settled first because the host is derived from it. A scripted reply may set either,
  // for example to act out a redirect.
  if (response.url.empty()) response.url = task.request_.url;
  if (response.host.empty()) response.host = hostOfUrl(response.url);
  // As the real client does, so a caller that reads fields it said it would not is caught here.
  if (!task.request_.readsHeaders) response.headers.clear();
  bool success = response.statusCode >= 200 && response.statusCode < 300;
  // Only a 2xx reply without an error reaches the disk. A scripted 404 for a download leaves the
  // destination untouched, and its body is still dropped below.
  if (task.destination_ && !reply.error && success) {
    if (!writeFileAtomically(*task.destination_, response.body)) {
      // The status code stays as scripted, so a caller can see 200 together with this error.
      reply.error = Error{kURLErrorDomain, kURLErrorUnknown, "The file could not be written.", {}};
    }
  }
  if (task.destination_) response.body.clear();
  // Posted, not called, because the mutex is held: a completion that sent another request from
  // here would lock it a second time and hang. The executor must therefore not run it on the spot.
  task.executor_->post([completion = std::move(task.completion_), reply = std::move(reply)]() mutable {
    completion(std::move(reply.response), std::move(reply.error));
  });
  task.completion_ = nullptr;
}

FakeHttpClient::Reply FakeHttpClient::reply(int statusCode, HttpBytes body, HttpHeaders headers) {
  Reply result;
  result.response.statusCode = statusCode;
  result.response.body = std::move(body);
  result.response.headers = std::move(headers);
  return result;
}

FakeHttpClient::Reply FakeHttpClient::reply(int statusCode, const std::string& body,
                                            HttpHeaders headers) {
  // Copies the characters as they are, with no terminating NUL, and goes on to the HttpBytes
  // overload.
  return reply(statusCode, HttpBytes(body.begin(), body.end()), std::move(headers));
}

FakeHttpClient::Reply FakeHttpClient::failure(int64_t code, std::string reason) {
  Reply result;
  result.error = Error{kURLErrorDomain, code, std::move(reason), {}};
  return result;
}

FakeHttpClient::FakeHttpClient() : state_(std::make_shared<State>()) {}

// Requests still waiting get a cancelled error, so no caller is left without an answer. Replies
// not yet used are dropped.
FakeHttpClient::~FakeHttpClient() { cancelAll(); }

void FakeHttpClient::enqueue(Reply reply) {
  std::lock_guard lock(state_->mutex);
  // At most one of `script` and `pending` holds anything: a reply is stored only when no request
  // waits, and a request waits only when no reply is stored.
  if (state_->pending.empty()) {
    state_->script.push_back(std::move(reply));
    return;
  }
  // Popping drops the queue's reference, so this copy keeps the task alive through deliver() even
  // if the caller let go of it.
  std::shared_ptr<Task> task = state_->pending.front();
  state_->pending.pop_front();
  state_->deliver(*task, std::move(reply));
}

std::vector<FakeHttpClient::RecordedRequest> FakeHttpClient::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->recorded;
}

size_t FakeHttpClient::pendingCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->pending.size();
}

std::shared_ptr<HttpTask> FakeHttpClient::send(HttpRequest request, Executor& executor,
                                               HttpCompletion completion) {
  return start(std::move(request), std::nullopt, executor, std::move(completion));
}

std::shared_ptr<HttpTask> FakeHttpClient::download(HttpRequest request,
                                                   std::string destinationPath,
                                                   Executor& executor,
                                                   HttpCompletion completion) {
  return start(std::move(request), std::move(destinationPath), executor, std::move(completion));
}

std::shared_ptr<HttpTask> FakeHttpClient::start(HttpRequest request,
                                                std::optional<std::string> destination,
                                                Executor& executor, HttpCompletion completion) {
  std::lock_guard lock(state_->mutex);
  uint64_t id = state_->nextId++;
  // Recorded before the request is moved into the task, and whatever becomes of it later. Ids
  // start at 1 and follow the order of this list.
  state_->recorded.push_back(RecordedRequest{id, request, destination});
  auto task = std::make_shared<Task>(id, std::move(request), std::move(destination), executor,
                                     std::move(completion), state_);
  if (state_->script.empty()) {
    state_->pending.push_back(task);
  } else {
    Reply next = std::move(state_->script.front());
    state_->script.pop_front();
    // The completion is posted before the caller has the task in hand, so on another thread it may
    // run before send() or download() returns.
    state_->deliver(*task, std::move(next));
  }
  return task;
}

void FakeHttpClient::cancelAll() {
  std::lock_guard lock(state_->mutex);
  // The oldest goes first, so cancellations are posted in the order the requests were sent. The
  // lock is held throughout, so no new request can slip in between.
  while (!state_->pending.empty()) {
    std::shared_ptr<Task> task = state_->pending.front();
    state_->pending.pop_front();
    state_->deliver(*task, failure(kURLErrorCancelled, "cancelled"));
  }
}

}  // namespace qkl
