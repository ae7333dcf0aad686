/*
 * Sends one circle post after its photos have been uploaded. On subscription, resume() makes the
 * request ready by exchanging upload ids for URLs, saves the chain's context, sends the request
 * and passes the answer through the result sinks. The `ready_` flag records that the exchange is
 * done and travels through the archive with the request, so it happens once even when the task is
 * decoded and run again.
 */
#include "circle/QKLPostFeedTask.h"

#include "foundation/Log.h"

std::shared_ptr<QKLPostFeedTask> QKLPostFeedTask::createTask(std::shared_ptr<QKLPostFeedReq> request) {
  auto task = std::make_shared<QKLPostFeedTask>();
  task->setRequest(std::move(request));
  return task;
}

void QKLPostFeedTask::registerArchiveClass() { registerTaskClass<QKLPostFeedTask>("QKLPostFeedTask"); }

void QKLPostFeedTask::encodeWithCoder(qkl::ArchiveValue& coder) const {
  QKLThriftRequestTask::encodeWithCoder(coder);
  coder.setField("ready", qkl::ArchiveValue::boolean(ready_));
}

// A request of another type fails the decoding, while a missing request passes here and is refused
// later by rewritePhotoList(). An absent or null "ready" leaves the flag false, so the photo ids
// are still exchanged before sending; a value of any other kind than bool is an error.
bool QKLPostFeedTask::decodeWithCoder(const qkl::ArchiveValue& coder) {
  if (!QKLThriftRequestTask::decodeWithCoder(coder)) return false;
  if (request() && !postRequest()) return false;
  const qkl::ArchiveValue* ready = coder.field("ready");
  if (ready == nullptr || ready->isNull()) return true;
  if (ready->kind() != qkl::ArchiveValue::Kind::kBool) return false;
  ready_ = ready->asBool();
  return true;
}

std::string QKLPostFeedTask::fakeId() const {
  auto request = postRequest();
  return request && request->fakeId() ? *request->fakeId() : std::string();
}

// The URLs are gathered in a new list and set on the request only when each id has one. With two
// ids of which the second has no URL, the request keeps both ids and `ready_` stays false, so a
// later attempt can look them up again.
std::optional<qkl::Error> QKLPostFeedTask::rewritePhotoList() {
  auto request = postRequest();
  if (!request) return qkl::Error{qkl::kAppErrorDomain, -1, "发布内容为空", {}};
  std::shared_ptr<const QKLTaskEnvironment> environment = this->environment();
  std::shared_ptr<QKLTaskContext> context = environment ? environment->context : nullptr;
  if (request->photoList()) {
    auto urls = std::make_shared<std::vector<std::string>>();
    for (const std::string& photoID : *request->photoList()) {
      // Without a context no id can be resolved, so a non-empty photo list fails; a null or empty
      // list needs no context.
      std::optional<std::string> url = context ? context->result(photoID) : std::nullopt;
      if (!url) {
        QKL_LOG_WARNING("post {} has no uploaded photo for task {}", taskID(), photoID);
        return qkl::Error{qkl::kAppErrorDomain, -1, "图片未上传完成", {}};
      }
      urls->push_back(std::move(*url));
    }
    request->setPhotoList(std::move(urls));
  }
  ready_ = true;
  return std::nullopt;
}

QKLTaskSignal QKLPostFeedTask::resume() {
  std::weak_ptr<QKLTask> weak = weak_from_this();
  // The work starts at subscription, and holds the task weakly: if the task is gone by then, the
  // signal completes without a value.
  return QKLTaskSignal::create([weak](const qkl::Subscriber<std::any>& subscriber) {
    auto self = std::static_pointer_cast<QKLPostFeedTask>(weak.lock());
    if (!self) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    // A request that is already rewritten must skip this step, because its URLs would be looked up
    // as task ids and not found.
    if (!self->ready_) {
      if (auto error = self->rewritePhotoList()) {
        subscriber.sendError(*error);
        return qkl::Disposable();
      }
    }
    // Stores the rewritten request with its flag, so that a restart posts the same URLs.
    std::shared_ptr<const QKLTaskEnvironment> environment = self->environment();
    if (environment && environment->context) environment->context->saveNow();
    return self->sendRequest().subscribe(
        [weak, subscriber](const std::any& value) {
          auto self = std::static_pointer_cast<QKLPostFeedTask>(weak.lock());
          // A task released while the request was under way drops the value, but completion and
          // errors still reach the subscriber.
          if (!self) return;
          // The feature's sinks make the stored feed of the response, before the chain ends.
          std::shared_ptr<const QKLTaskEnvironment> environment = self->environment();
          // Without result sinks the raw response becomes the task's value.
          subscriber.sendNext(environment && environment->results ? environment->results->taskProduced(*self, value) : value);
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [subscriber] { subscriber.sendCompleted(); });
  });
}
