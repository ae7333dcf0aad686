/*
 * Publishes a feed post as queued work. On resume() it swaps the photo ids in the request for the
 * URLs recorded in the task manager's context, saves the queue, sends the request and turns the
 * reply into a feed. The archived ready_ flag marks the swap as done, so later attempts skip it.
 * Both outcomes reach listeners through the feed manager's post channel: the posted feed on the
 * following terminal, the placeholder on the leading one once the task turns pending.
 */
#include "taskqueue/QKLPostFeedTask.h"

#include "circle/QKLFeedManager.h"
#include "common/LinkDetector.h"
#include "foundation/Log.h"
#include "taskqueue/QKLTaskManager.h"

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

bool QKLPostFeedTask::decodeWithCoder(const qkl::ArchiveValue& coder) {
  if (!QKLThriftRequestTask::decodeWithCoder(coder)) return false;
  // A stored request that postRequest() does not yield fails the restore. No request at all passes
  // here and ends as an error in rewritePhotoList() while ready_ is false.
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

// Collects the URLs in a new list and swaps it in only when each id was found. With ids {a, b} and
// only a recorded, it returns an error, the request still holds {a, b}, and the next attempt looks
// both up again.
std::optional<qkl::Error> QKLPostFeedTask::rewritePhotoList() {
  auto request = postRequest();
  if (!request) return qkl::Error{qkl::kAppErrorDomain, -1, "发布内容为空", {}};
  std::shared_ptr<QKLTaskManager> manager = taskManager();
  if (request->photoList()) {
    auto urls = std::make_shared<std::vector<std::string>>();
    for (const std::string& photoID : *request->photoList()) {
      const std::map<std::string, std::string>* context = manager ? &manager->context() : nullptr;
      auto found = context ? context->find(photoID) : std::map<std::string, std::string>::const_iterator();
      // The null test must come first: without a manager, found is a default iterator that may not
      // be compared with a map's end.
      if (!context || found == context->end()) {
        QKL_LOG_WARNING("post {} has no uploaded photo for task {}", taskID(), photoID);
        return qkl::Error{qkl::kAppErrorDomain, -1, "图片未上传完成", {}};
      }
      urls->push_back(found->second);
    }
    request->setPhotoList(std::move(urls));
  }
  ready_ = true;
  return std::nullopt;
}

std::shared_ptr<QKLFeed> QKLPostFeedTask::handleResponse(const std::shared_ptr<QKLPostFeedRsp>& response) const {
  if (!response) return nullptr;
  std::shared_ptr<QKLFeedManager> feeds = QKLFeedManager::sharedManager();
  feeds->removeFakeFeedID(response->fakeId());
  std::shared_ptr<QKLFeed> placeholder = feeds->fakeFeedWithFakeId(response->fakeId());
  std::shared_ptr<QKLFeed> feed = response->feed();
  if (!feed) {
    QKL_LOG_WARNING("post {} stored as feed {} without a feed record", taskID(), response->feedId());
    return nullptr;
  }
  // The feed takes over the placeholder's uuid; without a placeholder its own is cleared.
  feed->setUuid(placeholder ? placeholder->uuid() : std::nullopt);
  if (const auto& content = feed->content()) {
    // Links that came with the reply are discarded, and the field stays unset when detection finds
    // none.
    content->unsetLinks();
    auto links = qkl::LinkDetector::detectLinks(*content);
    if (!links->empty()) content->setLinks(std::move(links));
  }
  feeds->postChannel().followingTerminal().sendNext(feed);
  return feed;
}

QKLTaskSignal QKLPostFeedTask::resume() {
  std::weak_ptr<QKLTask> weak = weak_from_this();
  return QKLTaskSignal::create([weak](const qkl::Subscriber<std::any>& subscriber) {
    auto self = std::static_pointer_cast<QKLPostFeedTask>(weak.lock());
    if (!self) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    // After the swap the list holds URLs, and looking those up as ids would fail, so a retry must
    // not repeat it.
    if (!self->ready_) {
      if (auto error = self->rewritePhotoList()) {
        subscriber.sendError(*error);
        return qkl::Disposable();
      }
    }
    // Stores the rewritten request with its flag, so that a restart posts the same URLs.
    if (auto manager = self->taskManager()) manager->saveNow();
    return self->sendRequest().subscribe(
        [weak, subscriber](const std::any& value) {
          auto self = std::static_pointer_cast<QKLPostFeedTask>(weak.lock());
          // any_cast matches the exact type only, so a value not stored as a ProtocolStruct
          // pointer is dropped.
          const auto* response = std::any_cast<std::shared_ptr<qkl::ProtocolStruct>>(&value);
          if (!self || !response) return;
          auto feed = self->handleResponse(std::dynamic_pointer_cast<QKLPostFeedRsp>(*response));
          subscriber.sendNext(std::any(feed));
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [subscriber] { subscriber.sendCompleted(); });
  });
}

void QKLPostFeedTask::setState(int64_t state) {
  QKLThriftRequestTask::setState(state);
  if (state != TaskStatePending) return;
  std::shared_ptr<QKLFeedManager> feeds = QKLFeedManager::sharedManager();
  std::shared_ptr<QKLFeed> placeholder = feeds->fakeFeedWithFakeId(fakeId());
  if (!placeholder) return;
  auto request = postRequest();
  // The placeholder gets its own copy of the list: ids if the swap never succeeded, URLs if it
  // did.
  placeholder->setPhotoList(request && request->photoList() ? std::make_shared<std::vector<std::string>>(*request->photoList()) : nullptr);
  feeds->postChannel().leadingTerminal().sendNext(placeholder);
}
