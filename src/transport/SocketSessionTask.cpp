/*
 * Guards one exchange's request, response and identifier with a single mutex. Setters and task
 * copies duplicate the structs, while the getters return the stored pointer, so their caller
 * shares that object with the task.
 */
#include "transport/SocketSessionTask.h"

namespace {

template <class T>
std::shared_ptr<T> copyOf(const std::shared_ptr<T>& value) {
  return value ? std::make_shared<T>(*value) : nullptr;
}

}  // namespace

SocketSessionTask::SocketSessionTask(const SocketSessionTask& other) { *this = other; }

SocketSessionTask& SocketSessionTask::operator=(const SocketSessionTask& other) {
  // Must leave before locking: scoped_lock would be given the same mutex twice.
  if (this == &other) return *this;
  // Takes both mutexes without deadlock, even when two threads assign a to b and b to a.
  std::scoped_lock lock(mutex_, other.mutex_);
  request_ = copyOf(other.request_);
  response_ = copyOf(other.response_);
  taskIdentifier_ = other.taskIdentifier_;
  return *this;
}

std::shared_ptr<QKLRequest> SocketSessionTask::request() const {
  std::lock_guard lock(mutex_);
  return request_;
}

void SocketSessionTask::setRequest(const std::shared_ptr<QKLRequest>& request) {
  // Copied before locking, to hold the mutex for the pointer move alone; null clears the field.
  auto copy = copyOf(request);
  std::lock_guard lock(mutex_);
  request_ = std::move(copy);
}

std::shared_ptr<QKLResponse> SocketSessionTask::response() const {
  std::lock_guard lock(mutex_);
  return response_;
}

void SocketSessionTask::setResponse(const std::shared_ptr<QKLResponse>& response) {
  auto copy = copyOf(response);
  std::lock_guard lock(mutex_);
  response_ = std::move(copy);
}

uint64_t SocketSessionTask::taskIdentifier() const {
  std::lock_guard lock(mutex_);
  return taskIdentifier_;
}

void SocketSessionTask::setTaskIdentifier(uint64_t identifier) {
  std::lock_guard lock(mutex_);
  taskIdentifier_ = identifier;
}
