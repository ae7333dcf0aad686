/*
 * Loads the staff's activity figures page by page and converts participation texts into ratios.
 * getAmusementStatistics fixes the paging mode and cursor at the call, while generation_ is raised
 * on subscription; a reply counts only if no later refresh has been subscribed to since. An
 * accepted reply updates the list, total and cursor before hasMore_, so observers read matching
 * data.
 */
#include "activity/QKLActivityStatisticsModel.h"

#include <cmath>
#include <cstdlib>

#include "protocol/circle/CircleTypes.h"
#include "protocol/common/CommonTypes.h"

namespace qkl {

QKLActivityStatisticsModel::QKLActivityStatisticsModel(ActivityServices services) : services_(std::move(services)) {}

QKLActivityStatisticsModel::~QKLActivityStatisticsModel() { *alive_ = false; }

std::shared_ptr<QKLAmusement> QKLActivityStatisticsModel::getAmument(size_t row) const {
  return row < amusementList_.size() ? amusementList_[row] : nullptr;
}

float QKLActivityStatisticsModel::ratioOf(const std::optional<std::string>& participationRatio) {
  if (!participationRatio || participationRatio->empty()) return 0;
  const char* begin = participationRatio->c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  // The whole text must be a number: "85%" stops at the sign and gives 0. The finite test is
  // needed because strtod accepts "nan", which would pass both comparisons below unclamped.
  if (end == begin || *end != '\0' || !std::isfinite(value)) return 0;
  const float ratio = static_cast<float>(value) / 100.0f;
  // "85.5" gives 0.855, "120" is capped at 1 and "-5" is raised to 0.
  return ratio < 0 ? 0 : (ratio > 1 ? 1 : ratio);
}

Signal<bool> QKLActivityStatisticsModel::getAmusementStatistics() {
  const bool more = loadMore_;
  auto request = std::make_shared<QKLGetAmusementStatisticsReq>();
  if (more && context_) request->setContext(context_);
  std::weak_ptr<bool> alive = alive_;
  return Signal<bool>::create([this, alive, more, request](const Subscriber<bool>& subscriber) {
    if (alive.expired()) {
      subscriber.sendCompleted();
      return Disposable();
    }
    if (!more) ++generation_;
    const uint64_t generation = generation_;
    return services_.request<QKLGetAmusementStatisticsRsp>(request).subscribe(
        [this, alive, more, generation, subscriber](const std::shared_ptr<QKLGetAmusementStatisticsRsp>& reply) {
          // A dropped answer completes without touching the list or hasMore_; alive comes first
          // because generation_ belongs to the model.
          if (alive.expired() || generation != generation_) {
            subscriber.sendCompleted();
            return;
          }
          // The server can ask for a fresh start even on a request for more, and its page then
          // replaces the list instead of extending it.
          if (!more || reply->needRefresh()) amusementList_.clear();
          if (reply->amusementList()) {
            amusementList_.insert(amusementList_.end(), reply->amusementList()->begin(), reply->amusementList()->end());
          }
          totalAmusementCount_ = reply->totalAmusementCount();
          context_ = reply->context();
          hasMore_.setValue(reply->hasMore());
          subscriber.sendCompleted();
        },
        [this, alive, generation, subscriber](const Error& error) {
          if (alive.expired() || generation != generation_) {
            subscriber.sendCompleted();
            return;
          }
          // A failure stops further paging but keeps the rows and cursor already loaded.
          hasMore_.setValue(false);
          subscriber.sendError(error);
        },
        [] {});
  });
}

}  // namespace qkl
