/*
 * Loads the user's activities into one list, page by page, and lets a screen remove single
 * entries. Each subscription reads loadMore_, sends the stored cursor only when asking for more,
 * and on a reply updates the list and cursor before hasMore_, so a screen redrawing on hasMore_
 * sees the new rows. Replies are matched to the latest refresh through generation_.
 */
#include "activity/QKLActivityListViewModel.h"

#include "activity/ActivityTimes.h"
#include "protocol/circle/CircleTypes.h"
#include "protocol/common/CommonTypes.h"

namespace qkl {

QKLActivityListViewModel::QKLActivityListViewModel(ActivityServices services) : services_(std::move(services)) {}

QKLActivityListViewModel::~QKLActivityListViewModel() { *alive_ = false; }

std::string QKLActivityListViewModel::getStartDays(int64_t seconds) { return startDaysText(seconds); }
std::string QKLActivityListViewModel::getDays(int64_t seconds) { return remainingDaysText(seconds); }

Signal<bool> QKLActivityListViewModel::fetchActivityList() {
  std::weak_ptr<bool> alive = alive_;
  return Signal<bool>::create([this, alive](const Subscriber<bool>& subscriber) {
    if (alive.expired()) {
      subscriber.sendCompleted();
      return Disposable();
    }
    const bool more = loadMore_;
    // Only a refresh raises the number. If a request for more goes out under 4 and a refresh then
    // makes it 5, the late page finds 4 != 5 and is dropped instead of landing in the new list.
    if (!more) ++generation_;
    const uint64_t generation = generation_;
    auto request = std::make_shared<QKLGetMyAmusementListReq>();
    if (more && context_) request->setContext(context_);
    request->setQueryBanner(false);
    return services_.request<QKLGetMyAmusementListRsp>(request).subscribe(
        [this, alive, more, generation, subscriber](const std::shared_ptr<QKLGetMyAmusementListRsp>& reply) {
          // alive is tested first because generation_ is read through this.
          if (alive.expired() || generation != generation_) {
            subscriber.sendCompleted();
            return;
          }
          // Cleared only now, so the old rows stay visible while a refresh is under way and
          // survive if it fails.
          if (!more) activityList_.clear();
          if (reply->amusementList()) {
            activityList_.insert(activityList_.end(), reply->amusementList()->begin(), reply->amusementList()->end());
          }
          context_ = reply->context();
          hasMore_.setValue(reply->hasMore());
          subscriber.sendCompleted();
        },
        [this, alive, generation, subscriber](const Error& error) {
          if (alive.expired() || generation != generation_) {
            subscriber.sendCompleted();
            return;
          }
          hasMore_.setValue(false);
          subscriber.sendError(error);
        },
        [] {});
  });
}

bool QKLActivityListViewModel::deleteActivityDataWithId(int64_t actId) {
  for (auto it = activityList_.begin(); it != activityList_.end(); ++it) {
    if (*it && (*it)->actId() == actId) {
      // erase invalidates the iterator, so the loop must end here.
      activityList_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace qkl
