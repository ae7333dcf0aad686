#ifndef QKL_ACTIVITY_QKLACTIVITYLISTVIEWMODEL_H_
#define QKL_ACTIVITY_QKLACTIVITYLISTVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/ActivityServices.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"

class QKLAmusement;
class QKLCommonPageContext;

namespace qkl {

// The signed-in user's activities, page by page: a refresh replaces them, a request for more
// appends the next page. hasMore is assigned after every reply and every failure (equal values
// too): the list screen redraws on it. A request takes loadMore once, when it is built; the
// answer of a request overtaken by a later refresh is dropped (its signal completes).
// Main thread only.
class QKLActivityListViewModel : public ReactiveViewModel {
 public:
  using ActivityList = std::vector<std::shared_ptr<QKLAmusement>>;

  explicit QKLActivityListViewModel(ActivityServices services);
  ~QKLActivityListViewModel() override;

  // Cold: each subscription sends one request; completes without a value, or fails with the
  // transport's error.
  Signal<bool> fetchActivityList();
  const std::shared_ptr<QKLAmusement>& activityAt(size_t row) const { return activityList_.at(row); }
  size_t count() const { return activityList_.size(); }
  const ActivityList& activityList() const { return activityList_; }
  // Removes the first activity of `actId`; true when one went.
  bool deleteActivityDataWithId(int64_t actId);

  static std::string getStartDays(int64_t seconds);
  static std::string getDays(int64_t seconds);

  const std::shared_ptr<QKLCommonPageContext>& context() const { return context_; }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  const Property<std::optional<bool>>& hasMore() const { return hasMore_; }

 private:
  const ActivityServices services_;
  ActivityList activityList_;
  std::shared_ptr<QKLCommonPageContext> context_;
  bool loadMore_ = false;
  uint64_t generation_ = 0;  // raised by each refresh
  Property<std::optional<bool>> hasMore_{std::nullopt};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_QKLACTIVITYLISTVIEWMODEL_H_
