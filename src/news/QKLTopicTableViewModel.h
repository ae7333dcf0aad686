#ifndef QKL_NEWS_QKLTOPICTABLEVIEWMODEL_H_
#define QKL_NEWS_QKLTOPICTABLEVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ReactiveViewModel.h"
#include "foundation/Error.h"
#include "foundation/Property.h"
#include "news/NewsServices.h"

class VQPlugin;

namespace qkl {

// Every news category (the category request with isHome NO), one row each, for the topic list.
// Not cached. topicList is none until the first fetch; the screen redraws on every assignment.
// Every index operation answers none, or does nothing, for an index outside the list.
// Main thread only.
class QKLTopicTableViewModel : public ReactiveViewModel {
 public:
  using TopicList = std::vector<std::shared_ptr<VQPlugin>>;

  explicit QKLTopicTableViewModel(NewsServices services);
  ~QKLTopicTableViewModel() override;

  // The new list, then completion; or the error (also assigned to error).
  Signal<TopicList> fetchTopicList();

  const Property<std::optional<TopicList>>& topicList() const { return topicList_; }
  const Property<std::optional<Error>>& error() const { return error_; }

  int64_t countOfTopics() const;
  std::optional<std::string> titleForIndex(int64_t index) const;
  std::optional<std::string> subTitleForIndex(int64_t index) const;
  // "HH:mm" today, "MM/dd" otherwise (the clock's today), for a time above 0.
  std::optional<std::string> timeStringWithIndex(int64_t index) const;
  std::optional<std::string> iconUrlForIndex(int64_t index) const;
  void didTouchedItemWithIndex(int64_t index) const;

 private:
  std::shared_ptr<VQPlugin> at(int64_t index) const;

  const NewsServices services_;
  Property<std::optional<TopicList>> topicList_{std::nullopt};
  Property<std::optional<Error>> error_{std::nullopt};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NEWS_QKLTOPICTABLEVIEWMODEL_H_
