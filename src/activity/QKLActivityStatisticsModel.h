#ifndef QKL_ACTIVITY_QKLACTIVITYSTATISTICSMODEL_H_
#define QKL_ACTIVITY_QKLACTIVITYSTATISTICSMODEL_H_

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

// The school's activities with their figures, for its staff, page by page. A page asked for as
// more is appended unless the reply asks for a refresh; hasMore is assigned after every reply and
// failure. The request is built (cursor or none) when getAmusementStatistics is called; the
// answer of a request overtaken by a later refresh is dropped.
// Main thread only.
class QKLActivityStatisticsModel : public ReactiveViewModel {
 public:
  using ActivityList = std::vector<std::shared_ptr<QKLAmusement>>;

  explicit QKLActivityStatisticsModel(ActivityServices services);
  ~QKLActivityStatisticsModel() override;

  Signal<bool> getAmusementStatistics();
  size_t amusementCount() const { return amusementList_.size(); }
  // None when `row` is not below the count.
  std::shared_ptr<QKLAmusement> getAmument(size_t row) const;
  int32_t totalAmusementCount() const { return totalAmusementCount_; }

  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  const Property<std::optional<bool>>& hasMore() const { return hasMore_; }

  // The ring's ratio of a participation text (a percentage without the sign): within 0-1, 0 for
  // a text that does not read as a number.
  static float ratioOf(const std::optional<std::string>& participationRatio);

 private:
  const ActivityServices services_;
  ActivityList amusementList_;
  std::shared_ptr<QKLCommonPageContext> context_;
  int32_t totalAmusementCount_ = 0;
  bool loadMore_ = false;
  uint64_t generation_ = 0;
  Property<std::optional<bool>> hasMore_{std::nullopt};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_QKLACTIVITYSTATISTICSMODEL_H_
