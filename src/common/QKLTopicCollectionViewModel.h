#ifndef QKL_COMMON_QKLTOPICCOLLECTIONVIEWMODEL_H_
#define QKL_COMMON_QKLTOPICCOLLECTIONVIEWMODEL_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "viewmodel/ViewModel.h"

class VQPlugin;

namespace qkl {

class ProtocolStruct;

// The home topics of the news (the category request with isHome YES) as the topic grid shows
// them, in the news list's header and the class circle's. The topics, numberPerRow and
// maxRowToDisplay live in the view-model cache of the user store: restored when made, saved after
// each successful fetch, so the grid shows the last topics at once.
// Main thread only.
class QKLTopicCollectionViewModel : public ViewModel {
 public:
  using TopicList = std::vector<std::shared_ptr<VQPlugin>>;
  struct Services {
    std::function<Signal<std::shared_ptr<ProtocolStruct>>(std::shared_ptr<ProtocolStruct>)> sender;
    QKLStorageManager* storage = nullptr;
    // Opens a topic's link; only called with a link the topic carries.
    std::function<void(const std::string& url)> openURL;
    std::function<void(const std::string& eventId, const std::map<std::string, std::string>& attributes)> statistic;
  };

  explicit QKLTopicCollectionViewModel(Services services);
  std::string viewModelClassName() const override { return "QKLTopicCollectionViewModel"; }

  // Sends the home-topic request; the new topicList (at most numberPerRow x maxRowToDisplay - 1
  // when a row limit is set), saved before it is delivered, then completion; or the error.
  Signal<TopicList> fetchTopicList();

  const std::optional<TopicList>& topicList() const { return topicList_; }
  int64_t numberPerRow() const { return numberPerRow_; }
  void setNumberPerRow(int64_t value) { numberPerRow_ = value; }
  int64_t maxRowToDisplay() const { return maxRowToDisplay_; }
  void setMaxRowToDisplay(int64_t value) { maxRowToDisplay_ = value; }

  int64_t countOfTopics() const;
  // The grid's height for `count` topics at `perRow` to a row: 65 a row, 14 between rows, one
  // row at least.
  static double heightWithCount(int64_t count, int64_t perRow);
  std::optional<std::string> titleWithIndex(int64_t index) const;
  // The icon of a topic: a local image's name for the "moreTopicItem" entry, else the address to
  // load; none for an entry without one.
  struct Icon {
    std::string name;
    bool local = false;
  };
  std::optional<Icon> iconWithIndex(int64_t index) const;
  // Opens the topic's link when it has one, then records "topic_item_clicked" with its title.
  void didTouchedItemWithIndex(int64_t index) const;

 private:
  const Services services_;
  std::optional<TopicList> topicList_;
  int64_t numberPerRow_ = 0;
  int64_t maxRowToDisplay_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// What both topic views do on a tap: the link (only http, https or in-app links the navigator
// knows), then the event.
void openTopic(const VQPlugin& topic, const std::function<void(const std::string&)>& openURL,
               const std::function<void(const std::string&, const std::map<std::string, std::string>&)>& statistic);

}  // namespace qkl

#endif  // QKL_COMMON_QKLTOPICCOLLECTIONVIEWMODEL_H_
