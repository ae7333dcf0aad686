/*
 * Fetches the news categories and answers the topic list's rows from the last list received. A
 * fetch puts its outcome in topicList_ or error_ before its subscriber gets it, and a failed one
 * leaves the earlier list in place. The row getters go through at(), which turns an index into a
 * topic or null, so they share one range check and read the list as it stands at that moment.
 */
#include "news/QKLTopicTableViewModel.h"

#include <chrono>

#include "common/QKLTimeAgo.h"
#include "common/QKLTopicCollectionViewModel.h"
#include "foundation/ErrorReason.h"
#include "protocol/vq/VqTypes.h"

namespace qkl {

QKLTopicTableViewModel::QKLTopicTableViewModel(NewsServices services) : services_(std::move(services)) {}

QKLTopicTableViewModel::~QKLTopicTableViewModel() { *alive_ = false; }

Signal<QKLTopicTableViewModel::TopicList> QKLTopicTableViewModel::fetchTopicList() {
  auto request = std::make_shared<VQGetNewsCategoryListReq>();
  request->setIsHome(false);
  std::weak_ptr<bool> alive = alive_;
  // A reply of another kind is a failure, shown as one; the list stays as it was.
  return services_.send(request)
      .flattenMap([this, alive](const std::shared_ptr<ProtocolStruct>& value) {
        auto reply = std::dynamic_pointer_cast<VQGetNewsCategoryListRsp>(value);
        // This error runs through the doError below, so it reaches error_ just as a failed request
        // does.
        if (!reply) return Signal<TopicList>::error(errorWithCode(-2, std::string("服务器返回数据错误")));
        // A reply without a list counts as an empty one: topicList_ is then set, not none, and
        // countOfTopics() gives 0.
        TopicList list = reply->categoryList() ? *reply->categoryList() : TopicList();
        if (!alive.expired()) topicList_.setValue(list);
        return Signal<TopicList>::just(list);
      })
      .doError([this, alive](const Error& error) {
        if (!alive.expired()) error_.setValue(error);
      });
}

std::shared_ptr<VQPlugin> QKLTopicTableViewModel::at(int64_t index) const {
  std::optional<TopicList> list = topicList_.value();
  // A negative index must stop here, since the cast to size_t below would turn -1 into a huge
  // position.
  if (!list || index < 0 || index >= static_cast<int64_t>(list->size())) return nullptr;
  return (*list)[static_cast<size_t>(index)];
}

int64_t QKLTopicTableViewModel::countOfTopics() const {
  std::optional<TopicList> list = topicList_.value();
  return list ? static_cast<int64_t>(list->size()) : 0;
}

std::optional<std::string> QKLTopicTableViewModel::titleForIndex(int64_t index) const {
  auto topic = at(index);
  return topic ? topic->title() : std::nullopt;
}

std::optional<std::string> QKLTopicTableViewModel::subTitleForIndex(int64_t index) const {
  auto topic = at(index);
  return topic && topic->count() ? topic->count()->content() : std::nullopt;
}

std::optional<std::string> QKLTopicTableViewModel::timeStringWithIndex(int64_t index) const {
  auto topic = at(index);
  // The time is in whole seconds; 0 or less counts as no time.
  if (!topic || !topic->count() || topic->count()->time() <= 0) return std::nullopt;
  return qklShortDateString(Clock::TimePoint(std::chrono::seconds(topic->count()->time())));
}

std::optional<std::string> QKLTopicTableViewModel::iconUrlForIndex(int64_t index) const {
  auto topic = at(index);
  return topic ? topic->iconUrl() : std::nullopt;
}

void QKLTopicTableViewModel::didTouchedItemWithIndex(int64_t index) const {
  if (auto topic = at(index)) openTopic(*topic, services_.openURL, services_.statistic);
}

}  // namespace qkl
