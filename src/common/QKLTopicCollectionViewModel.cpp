/*
 * Fetches the home topics, cuts them to what the grid can show, and answers the grid's questions
 * about count, title and icon by index. The constructor restores the saved topics and limits, a
 * successful fetch replaces and saves them, and the index methods read that stored list. A tap
 * goes through openTopic, a free function that needs no view model.
 */
#include "common/QKLTopicCollectionViewModel.h"

#include "foundation/Error.h"
#include "foundation/ErrorReason.h"
#include "protocol/vq/VqTypes.h"

namespace qkl {
namespace {

constexpr const char* kMoreTopicItem = "moreTopicItem";

}  // namespace

void openTopic(const VQPlugin& topic, const std::function<void(const std::string&)>& openURL,
               const std::function<void(const std::string&, const std::map<std::string, std::string>&)>& statistic) {
  // A topic without a link gets an empty address, which matches none of the prefixes below and is
  // not opened.
  const std::string url = topic.jumpUrl().value_or("");
  // An address from the server opens only as a web page or one of our own links, never as a file
  // or another program's scheme.
  const bool opens = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("qkl://", 0) == 0;
  if (opens && openURL) openURL(url);
  // Recorded even when the link was not opened, but only for a topic that has a title.
  if (topic.title() && statistic) statistic("topic_item_clicked", {{"type", *topic.title()}});
}

QKLTopicCollectionViewModel::QKLTopicCollectionViewModel(Services services) : services_(std::move(services)) {
  // The members are tied to their keys and the storage is set before the restore, which needs
  // both.
  persistProperty("topicList", &topicList_);
  persistProperty("numberPerRow", &numberPerRow_);
  persistProperty("maxRowToDisplay", &maxRowToDisplay_);
  setStorageManager(services_.storage);
  restoreFromUserDomain();
}

Signal<QKLTopicCollectionViewModel::TopicList> QKLTopicCollectionViewModel::fetchTopicList() {
  if (!services_.sender) return Signal<TopicList>::error(Error{kAppErrorDomain, -1, "no session", {}});
  auto request = std::make_shared<VQGetNewsCategoryListReq>();
  request->setIsHome(true);
  // The reply may come after this view model is gone. alive_ dies with it, so an expired pointer
  // tells the callback not to touch any member.
  std::weak_ptr<bool> alive = alive_;
  // A reply of another kind is a failure: the grid's spinner stops and nothing is kept.
  return services_.sender(request).flattenMap([this, alive](const std::shared_ptr<ProtocolStruct>& value) {
    auto reply = std::dynamic_pointer_cast<VQGetNewsCategoryListRsp>(value);
    if (!reply) return Signal<TopicList>::error(errorWithCode(-2, std::string("服务器返回数据错误")));
    // A reply without a list counts as an empty one and replaces the stored topics.
    TopicList all = reply->categoryList() ? *reply->categoryList() : TopicList();
    // Delivered uncut, because the limits are members and can no longer be read.
    if (alive.expired()) return Signal<TopicList>::just(all);
    size_t n = all.size();
    // With 4 per row and 2 rows, 10 topics exceed 8 and are cut to 7, while exactly 8 are all
    // kept. A row limit of 0 keeps everything.
    if (maxRowToDisplay_ > 0 && static_cast<int64_t>(n) > numberPerRow_ * maxRowToDisplay_) {
      n = static_cast<size_t>(numberPerRow_ * maxRowToDisplay_ - 1);
    }
    topicList_ = TopicList(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    saveToUserDomain();
    return Signal<TopicList>::just(*topicList_);
  });
}

// Rows are rounded up: 9 topics at 4 per row make 3 rows, so 3 x 65 + 2 x 14 = 223. A perRow of
// zero or less counts as 1, which avoids a division by zero.
double QKLTopicCollectionViewModel::heightWithCount(int64_t count, int64_t perRow) {
  const int64_t per = perRow > 0 ? perRow : 1;
  int64_t rows = count / per + (count % per > 0 ? 1 : 0);
  if (rows == 0) rows = 1;
  return 65.0 * static_cast<double>(rows) + 14.0 * static_cast<double>(rows - 1);
}

int64_t QKLTopicCollectionViewModel::countOfTopics() const {
  // No list yet counts as zero, so the bounds checks in the index methods also guard their
  // dereference of topicList_.
  return topicList_ ? static_cast<int64_t>(topicList_->size()) : 0;
}

std::optional<std::string> QKLTopicCollectionViewModel::titleWithIndex(int64_t index) const {
  if (index < 0 || index >= countOfTopics()) return std::nullopt;
  const auto& topic = (*topicList_)[static_cast<size_t>(index)];
  // The list may hold null entries, which have no title.
  return topic ? topic->title() : std::nullopt;
}

std::optional<QKLTopicCollectionViewModel::Icon> QKLTopicCollectionViewModel::iconWithIndex(int64_t index) const {
  if (index < 0 || index >= countOfTopics()) return std::nullopt;
  const auto& topic = (*topicList_)[static_cast<size_t>(index)];
  if (!topic || !topic->iconUrl() || topic->iconUrl()->empty()) return std::nullopt;
  return Icon{*topic->iconUrl(), topic->key() == kMoreTopicItem};
}

void QKLTopicCollectionViewModel::didTouchedItemWithIndex(int64_t index) const {
  if (index < 0 || index >= countOfTopics()) return;
  if (const auto& topic = (*topicList_)[static_cast<size_t>(index)]) openTopic(*topic, services_.openURL, services_.statistic);
}

}  // namespace qkl
