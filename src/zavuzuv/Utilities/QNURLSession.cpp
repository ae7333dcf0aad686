/*
 * Posts JSON bodies through an HTTP client and keeps a list of the running tasks, so that they can
 * be listed and cancelled together. The response handler holds the list itself rather than the
 * session, so it can still remove its task after the session is gone. Destroying the session
 * cancels what is still running.
 */
#include "zavuzuv/Utilities/QNURLSession.h"

QNURLSession::QNURLSession(std::shared_ptr<qkl::HttpClient> http, qkl::Executor& callbackQueue,
                           std::chrono::milliseconds timeout)
    : http_(std::move(http)), callbackQueue_(callbackQueue), timeout_(timeout) {}

QNURLSession::~QNURLSession() { cancelAll(); }

std::shared_ptr<qkl::HttpTask> QNURLSession::sendHttpsRequestWithBody(qkl::Bytes body, const std::string& url,
                                                                      Completion completion) {
  qkl::HttpHeaders headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  // The completion may run on the callback queue before post() has returned here; the shared
  // state makes sure a finished task is never entered into the running list.
  struct Pending {
    bool done = false;
    // Stays 0 until the task has been entered in the running list.
    uint64_t id = 0;
  };
  auto pending = std::make_shared<Pending>();
  std::string requestUrl = url;
  std::shared_ptr<qkl::HttpTask> task = http_->post(
      url, std::move(body), std::move(headers), timeout_, callbackQueue_,
      [running = running_, pending, requestUrl, completion = std::move(completion)](qkl::HttpResponse response,
                                                                     std::optional<qkl::Error> error) {
        {
          std::lock_guard<std::mutex> lock(running->mutex);
          pending->done = true;
          // If the handler comes first, id is still 0 and there is nothing to erase; the code
          // after post() then sees done and skips the entry.
          if (pending->id != 0) running->tasks.erase(pending->id);
        }
        // Only 502 is turned into an error here, and only when the client reported none; other
        // status codes pass without one. The body is delivered in either case.
        if (!error && response.statusCode == 502) {
          std::string host = response.host.empty() ? qkl::hostOfUrl(requestUrl) : response.host;
          error = qkl::Error{host, 502, "网关错误", {{kFailureReasonKey, "网关错误"}}};
        }
        completion(std::move(response.body), std::move(error));
      });
  std::lock_guard<std::mutex> lock(running_->mutex);
  if (!pending->done) {
    pending->id = task->identifier();
    running_->tasks[pending->id] = task;
  }
  return task;
}

std::vector<std::shared_ptr<qkl::HttpTask>> QNURLSession::dataTasks() const {
  std::lock_guard<std::mutex> lock(running_->mutex);
  std::vector<std::shared_ptr<qkl::HttpTask>> tasks;
  for (const auto& [id, task] : running_->tasks) tasks.push_back(task);
  return tasks;
}

std::optional<std::vector<std::shared_ptr<qkl::HttpTask>>> QNURLSession::tasksForKeyPath(
    const std::string& keyPath) const {
  // None means an unknown key path, while an empty list means that no task is running.
  if (keyPath != "dataTasks") return std::nullopt;
  return dataTasks();
}

void QNURLSession::cancelAll() {
  // Walks a copy of the list, so the mutex is free during cancel() and a handler that runs
  // meanwhile can lock it to erase its task.
  for (const auto& task : dataTasks()) task->cancel();
}
