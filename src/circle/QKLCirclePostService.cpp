/*
 * Connects the task queue with the feed manager's placeholders for posts being sent. Chains go in
 * through enqueuePost and are found again by the fakeId of their post task. The queue reports back
 * through taskProduced, which turns the server's answer into a finished feed, and chainGivenUp,
 * which announces the placeholder again; both send on the post channel, from opposite terminals.
 */
#include "circle/QKLCirclePostService.h"

#include <mutex>

#include "circle/QKLPostFeedTask.h"
#include "common/LinkDetector.h"
#include "foundation/Log.h"
#include "taskqueue/QKLUploadTask.h"

void QKLCirclePostService::registerTaskKinds() {
  // create() registers on every call; the flag lets the registration run once per process.
  static std::once_flag once;
  std::call_once(once, [] {
    QKLTask::registerArchiveClasses();
    QKLPostFeedTask::registerArchiveClass();
  });
}

QKLCirclePostService::QKLCirclePostService(std::shared_ptr<QKLTaskManager> tasks, std::shared_ptr<QKLFeedManager> feeds)
    : tasks_(std::move(tasks)), feeds_(std::move(feeds)) {}

std::shared_ptr<QKLCirclePostService> QKLCirclePostService::create(std::shared_ptr<QKLTaskManager> tasks,
                                                                   std::shared_ptr<QKLFeedManager> feeds) {
  registerTaskKinds();
  std::shared_ptr<QKLCirclePostService> service(new QKLCirclePostService(std::move(tasks), std::move(feeds)));
  // Has to follow construction, since the queue is given the service as a shared pointer.
  service->tasks_->addResultSink(service);
  return service;
}

void QKLCirclePostService::enqueuePost(const std::shared_ptr<QKLTask>& head) {
  if (!head) return;
  tasks_->addTask(head);
  tasks_->resume();
}

std::shared_ptr<QKLPostFeedTask> QKLCirclePostService::postTaskOfChain(const std::shared_ptr<QKLTask>& head) {
  if (auto post = std::dynamic_pointer_cast<QKLPostFeedTask>(head)) return post;
  // A chain that starts with neither a post nor an upload is not searched, even if a post task is
  // linked further back.
  if (!std::dynamic_pointer_cast<QKLUploadTask>(head)) return nullptr;
  for (std::shared_ptr<QKLTask> task = head->linkedTask(); task; task = task->linkedTask()) {
    if (auto post = std::dynamic_pointer_cast<QKLPostFeedTask>(task)) return post;
  }
  return nullptr;
}

std::vector<std::string> QKLCirclePostService::givenUpFakeIds() const {
  std::vector<std::string> fakeIds;
  for (const auto& head : tasks_->pendingTasks()) {
    auto post = postTaskOfChain(head);
    // Posts with an empty fakeId are left out, as no placeholder could be matched to them.
    if (post && !post->fakeId().empty()) fakeIds.push_back(post->fakeId());
  }
  return fakeIds;
}

std::vector<std::shared_ptr<QKLTask>> QKLCirclePostService::chainsWithFakeId(const std::string& fakeId) const {
  std::vector<std::shared_ptr<QKLTask>> chains;
  for (const auto& head : tasks_->taskQueue()) {
    auto post = postTaskOfChain(head);
    if (post && post->fakeId() == fakeId) chains.push_back(head);
  }
  return chains;
}

void QKLCirclePostService::resendFakeFeed(const std::string& fakeId) {
  // Reading the queue first follows a change of user, as every call of the queue does.
  tasks_->allTasks();
  auto chains = chainsWithFakeId(fakeId);
  // The chains were collected into a separate vector first, so resendChain may change the queue
  // during this loop.
  for (const auto& head : chains) tasks_->resendChain(head);
  if (chains.empty()) tasks_->resume();
}

void QKLCirclePostService::removePostFeedTask(const std::string& fakeId) {
  tasks_->allTasks();
  auto chains = chainsWithFakeId(fakeId);
  if (!chains.empty()) tasks_->removeChain(chains.front());
}

std::any QKLCirclePostService::taskProduced(const QKLTask& task, std::any result) {
  // Results of other tasks, such as uploads, pass through unchanged; a post task's result becomes
  // a QKLFeed pointer, which can be null.
  if (dynamic_cast<const QKLPostFeedTask*>(&task) == nullptr) return result;
  // The pointer form of any_cast gives null for another type instead of throwing, and storedPost
  // accepts a null response.
  const auto* response = std::any_cast<std::shared_ptr<qkl::ProtocolStruct>>(&result);
  return std::any(storedPost(response ? std::dynamic_pointer_cast<QKLPostFeedRsp>(*response) : nullptr, task));
}

std::shared_ptr<QKLFeed> QKLCirclePostService::storedPost(const std::shared_ptr<QKLPostFeedRsp>& response,
                                                          const QKLTask& task) const {
  if (!response) return nullptr;
  // Comes before the feed test, so an answer without a feed record also ends the placeholder's
  // activity.
  feeds_->removeFakeFeedID(response->fakeId());
  std::shared_ptr<QKLFeed> placeholder = feeds_->fakeFeedWithFakeId(response->fakeId());
  std::shared_ptr<QKLFeed> feed = response->feed();
  if (!feed) {
    QKL_LOG_WARNING("post {} stored as feed {} without a feed record", task.taskID(), response->feedId());
    return nullptr;
  }
  feed->setUuid(placeholder ? placeholder->uuid() : std::nullopt);
  if (const auto& content = feed->content()) {
    // Links that came with the answer are dropped first; when none are found in the text, the
    // field stays unset.
    content->unsetLinks();
    auto links = qkl::LinkDetector::detectLinks(*content);
    if (!links->empty()) content->setLinks(std::move(links));
  }
  // The uuid and links are set before this line because listeners receive this same object and may
  // use it at once.
  feeds_->postChannel().followingTerminal().sendNext(feed);
  return feed;
}

void QKLCirclePostService::chainGivenUp(const std::shared_ptr<QKLTask>& head) {
  std::shared_ptr<QKLPostFeedTask> post = postTaskOfChain(head);
  if (!post) return;
  std::shared_ptr<QKLFeed> placeholder = feeds_->fakeFeedWithFakeId(post->fakeId());
  if (!placeholder) return;
  if (post == head) {
    // A post without photos: its request's list is what the failed row shows.
    auto request = post->postRequest();
    // The list is copied, so later changes to the request's vector do not reach the placeholder.
    // Behind uploads the placeholder keeps the photo list it has.
    placeholder->setPhotoList(request && request->photoList() ? std::make_shared<std::vector<std::string>>(*request->photoList())
                                                              : nullptr);
  }
  feeds_->postChannel().leadingTerminal().sendNext(placeholder);
}
