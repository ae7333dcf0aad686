/*
 * Carries one request struct through the queue and turns the sending of it into a signal. The
 * struct travels with the task through archiving, so a restored task can send it again. resume()
 * captures the request and the environment's sender when the signal is made, and the sender is
 * called once the signal is subscribed to.
 */
#include "taskqueue/QKLThriftRequestTask.h"

#include "foundation/Log.h"

std::shared_ptr<QKLThriftRequestTask> QKLThriftRequestTask::createTask(std::shared_ptr<qkl::ProtocolStruct> request) {
  auto task = std::make_shared<QKLThriftRequestTask>();
  task->setRequest(std::move(request));
  return task;
}

void QKLThriftRequestTask::registerArchiveClass() { registerTaskClass<QKLThriftRequestTask>("QKLThriftRequestTask"); }

void QKLThriftRequestTask::encodeWithCoder(qkl::ArchiveValue& coder) const {
  QKLTask::encodeWithCoder(coder);
  // Without a request no field is written, and decoding accepts the missing field, so such a task
  // survives a round trip with request_ still null.
  if (request_) coder.setField("request", qkl::archiveEncode(request_));
}

bool QKLThriftRequestTask::decodeWithCoder(const qkl::ArchiveValue& coder) {
  if (!QKLTask::decodeWithCoder(coder)) return false;
  const qkl::ArchiveValue* value = coder.field("request");
  if (value == nullptr || value->isNull()) return true;
  request_ = std::dynamic_pointer_cast<qkl::ProtocolStruct>(qkl::ArchiveRegistry::decode(*value));
  // A field that is present but does not decode to a protocol struct fails the whole task, unlike
  // an absent or null one.
  return request_ != nullptr;
}

QKLTaskSignal QKLThriftRequestTask::resume() { return sendRequest(); }

QKLTaskSignal QKLThriftRequestTask::sendRequest() {
  std::weak_ptr<QKLTask> weak = weak_from_this();
  std::shared_ptr<qkl::ProtocolStruct> request = request_;
  std::shared_ptr<const QKLTaskEnvironment> environment = this->environment();
  // The sender is copied here, so the environment must be set before resume() is called; setting
  // it afterwards does not reach this signal.
  QKLTaskEnvironment::Sender sender = environment ? environment->sender : nullptr;
  return QKLTaskSignal::create([weak, request, sender](const qkl::Subscriber<std::any>& subscriber) {
    if (!sender) {
      QKL_LOG_WARNING("request task has no way to send its request");
      subscriber.sendError(qkl::Error{qkl::kAppErrorDomain, -1, "任务未加入队列", {}});
      return qkl::Disposable();
    }
    // The inner subscription is not tied to this one: ending it does not cancel the request.
    // A task gone meanwhile still ends its subscriber, as lost: no one waits for an answer that
    // has nowhere to go.
    sender(request).deliverOnMainThread().subscribe(
        [weak, subscriber](const std::shared_ptr<qkl::ProtocolStruct>& response) {
          if (weak.expired()) {
            subscriber.sendError(qkl::lostError());
            return;
          }
          subscriber.sendNext(std::any(response));
        },
        [weak, subscriber](const qkl::Error& error) { subscriber.sendError(weak.expired() ? qkl::lostError() : error); },
        [weak, subscriber] {
          if (weak.expired()) {
            subscriber.sendError(qkl::lostError());
          } else {
            subscriber.sendCompleted();
          }
        });
    return qkl::Disposable();
  });
}
