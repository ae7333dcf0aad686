#include "taskqueue/QKLThriftRequestTask.h"

#include <mutex>

namespace {

std::mutex senderMutex;
QKLThriftRequestTask::Sender installedSender;  // guarded by senderMutex

QKLThriftRequestTask::Sender currentSender() {
  std::lock_guard lock(senderMutex);
  if (installedSender) return installedSender;
  return [](std::shared_ptr<qkl::ProtocolStruct> request) {
    return QKLThriftSession::sharedSession().sendHttpRequest(std::move(request));
  };
}

}  // namespace

std::shared_ptr<QKLThriftRequestTask> QKLThriftRequestTask::createTask(std::shared_ptr<qkl::ProtocolStruct> request) {
  auto task = std::make_shared<QKLThriftRequestTask>();
  task->setRequest(std::move(request));
  return task;
}

void QKLThriftRequestTask::setSender(Sender sender) {
  std::lock_guard lock(senderMutex);
  installedSender = std::move(sender);
}

void QKLThriftRequestTask::registerArchiveClass() { registerTaskClass<QKLThriftRequestTask>("QKLThriftRequestTask"); }

void QKLThriftRequestTask::encodeWithCoder(qkl::ArchiveValue& coder) const {
  QKLTask::encodeWithCoder(coder);
  if (request_) coder.setField("request", qkl::archiveEncode(request_));
}

bool QKLThriftRequestTask::decodeWithCoder(const qkl::ArchiveValue& coder) {
  if (!QKLTask::decodeWithCoder(coder)) return false;
  const qkl::ArchiveValue* value = coder.field("request");
  if (value == nullptr || value->isNull()) return true;
  request_ = std::dynamic_pointer_cast<qkl::ProtocolStruct>(qkl::ArchiveRegistry::decode(*value));
  return request_ != nullptr;
}

QKLTaskSignal QKLThriftRequestTask::resume() { return sendRequest(); }

QKLTaskSignal QKLThriftRequestTask::sendRequest() {
  std::weak_ptr<QKLTask> weak = weak_from_this();
  std::shared_ptr<qkl::ProtocolStruct> request = request_;
  return QKLTaskSignal::create([weak, request](const qkl::Subscriber<std::any>& subscriber) {
    // The inner subscription is not tied to this one: ending it does not cancel the request.
    currentSender()(request).deliverOnMainThread().subscribe(
        [weak, subscriber](const std::shared_ptr<qkl::ProtocolStruct>& response) {
          if (!weak.expired()) subscriber.sendNext(std::any(response));
        },
        [weak, subscriber](const qkl::Error& error) {
          if (!weak.expired()) subscriber.sendError(error);
        },
        [weak, subscriber] {
          if (!weak.expired()) subscriber.sendCompleted();
        });
    return qkl::Disposable();
  });
}
