/*
 * Holds the homework list, a parallel array of row layouts and the last service status, and
 * answers from them what the screen should show. A fetch asks pages_ for a page, drops an
 * overtaken reply, updates lists and status, and assigns hasMore_ last. A submitted homework
 * arrives through a channel and goes in front without a request. The introduction layout lives
 * only in the layout array, so indexes of the two lists differ by one while it is shown.
 */
#include "homework/screens/QKLHomeworkCheckingListViewModel.h"

#include <algorithm>

#include "channels/QKLChannelCenter.h"
#include "common/DateFormatter.h"
#include "foundation/Clock.h"
#include "protocol/zq/ZqTypes.h"
#include "storage/KeyValueStore.h"

namespace qkl {

QKLHomeworkCheckingListViewModel::QKLHomeworkCheckingListViewModel(HomeworkServices services,
                                                                   std::function<void(int64_t)> openTutor)
    : services_(std::move(services)), openTutor_(std::move(openTutor)) {
  // subscriptions_ is the last member and so destroyed first, which ends this callback before the
  // lists it changes are gone.
  if (services_.channels) {
    subscriptions_ += services_.channels->postHomeworkCheckingSubject().signal().subscribeNext(
        [this](const std::shared_ptr<ZQHomework>& homework) {
          if (homework) insertSubmittedHomework(homework);
        });
  }
}

// Sent in the body, while the members still exist, to cut off requests whose callbacks hold a bare
// this.
QKLHomeworkCheckingListViewModel::~QKLHomeworkCheckingListViewModel() { ended_.sendNext(true); }

std::shared_ptr<QKLHomeworkCheckingCellLayoutManager> QKLHomeworkCheckingListViewModel::managerFor(
    std::shared_ptr<ZQHomework> homework) const {
  auto manager = std::make_shared<QKLHomeworkCheckingCellLayoutManager>(openTutor_);
  manager->setHomework(std::move(homework));
  return manager;
}

Signal<std::shared_ptr<ZQGetHomeworkReviewListRsp>> QKLHomeworkCheckingListViewModel::fetchHomeworkCheckingList() {
  const auto page = pages_.begin(loadMore_);
  if (!page) return Signal<std::shared_ptr<ZQGetHomeworkReviewListRsp>>::empty();
  auto request = std::make_shared<ZQGetHomeworkReviewListReq>();
  if (page->cursor) request->setPage(page->cursor);
  return services_.request<ZQGetHomeworkReviewListRsp>(request)
      .takeUntil(ended_.signal())
      .filter([this, page = *page](const std::shared_ptr<ZQGetHomeworkReviewListRsp>& reply) {
        // A reply refused here never reaches doNext, so it changes neither rows nor status.
        return pages_.accept(page, reply->page(), reply->hasMore());
      })
      .doNext([this, more = page->loadMore()](const std::shared_ptr<ZQGetHomeworkReviewListRsp>& reply) {
        std::vector<std::shared_ptr<ZQHomework>> list;
        if (reply->homeworkList()) {
          for (const auto& homework : *reply->homeworkList()) {
            if (homework) list.push_back(homework);
          }
        }
        // A next page without homework keeps the rows.
        if (!more) {
          // Clearing keeps serviceLayoutManager_ itself, so the introduction goes back in before
          // the homework: [intro, A, B] and a first page of C give [intro, C].
          clearLayoutManager();
          if (serviceLayoutManager_) insertServiceLayoutManager();
        }
        addLayoutManagerWithHomeworkList(list);
        serviceStatus_ = reply->serviceStatus();
        // Comes last, because observers redraw on it and read the lists and the status.
        hasMore_.setValue(reply->hasMore());
      })
      .doError([this, page = *page](const Error& error) {
        // The failure of an overtaken request stays silent.
        if (!pages_.isCurrent(page)) return;
        pages_.end(page);
        error_.setValue(error);
      })
      .doCompleted([this, page = *page] { pages_.end(page); });
}

void QKLHomeworkCheckingListViewModel::clearLayoutManager() {
  homeworkCheckingList_.clear();
  layoutManagerArray_.clear();
}

void QKLHomeworkCheckingListViewModel::addLayoutManagerWithHomeworkList(
    const std::vector<std::shared_ptr<ZQHomework>>& list) {
  for (const auto& homework : list) {
    if (!homework) continue;
    homeworkCheckingList_.push_back(homework);
    layoutManagerArray_.push_back(managerFor(homework));
  }
}

// An index past the end appends: 5 in a list of 2 becomes 2. Each list is clamped by its own size.
void QKLHomeworkCheckingListViewModel::insertLayoutManagerWithHomework(std::shared_ptr<ZQHomework> homework,
                                                                       size_t index) {
  if (!homework) return;
  homeworkCheckingList_.insert(homeworkCheckingList_.begin() + static_cast<std::ptrdiff_t>(
                                                                  std::min(index, homeworkCheckingList_.size())),
                               homework);
  layoutManagerArray_.insert(
      layoutManagerArray_.begin() + static_cast<std::ptrdiff_t>(std::min(index, layoutManagerArray_.size())),
      managerFor(std::move(homework)));
}

void QKLHomeworkCheckingListViewModel::insertSubmittedHomework(std::shared_ptr<ZQHomework> homework) {
  if (serviceLayoutManager_) {
    // Taken out for a moment so that index 0 means the same place in both lists: [intro, A]
    // becomes [A], then [B, A], then [intro, B, A].
    removeServiceLayoutManager();
    insertLayoutManagerWithHomework(std::move(homework), 0);
    insertServiceLayoutManager();
  } else {
    insertLayoutManagerWithHomework(std::move(homework), 0);
  }
  // Keeps the known value, or false before the first reply; the assignment is there to make the
  // screen redraw.
  hasMore_.setValue(hasMore_.value().value_or(false));
}

// 0 until a reply brings a status, which counts as not valid.
int32_t QKLHomeworkCheckingListViewModel::state() const { return serviceStatus_ ? serviceStatus_->state() : 0; }

bool QKLHomeworkCheckingListViewModel::isvalidateService() const { return state() == 2 || state() == 4; }

bool QKLHomeworkCheckingListViewModel::isExpiredSoon() const { return state() == 4; }

// In state 4 only today's tap counts, homework or not. In the others the bar needs homework and a
// state other than 2, so it is never wanted together with the full page.
bool QKLHomeworkCheckingListViewModel::needShowTipsView() const {
  if (isExpiredSoon()) return !hasTouchedYellowBarToday();
  return !homeworkCheckingList_.empty() && state() != 2;
}

bool QKLHomeworkCheckingListViewModel::needShowFullSreenView() const {
  return homeworkCheckingList_.empty() && !isvalidateService();
}

std::string QKLHomeworkCheckingListViewModel::getTipTitle() const {
  return serviceStatus_ ? serviceStatus_->msg().value_or("") : std::string();
}

std::string QKLHomeworkCheckingListViewModel::getTipButtonTitle() const {
  return serviceStatus_ ? serviceStatus_->operationString().value_or("") : std::string();
}

std::optional<std::string> QKLHomeworkCheckingListViewModel::jumpUrl() const {
  return serviceStatus_ ? serviceStatus_->jumpUrl() : std::nullopt;
}

void QKLHomeworkCheckingListViewModel::insertServiceLayoutManager() {
  if (!serviceLayoutManager_) serviceLayoutManager_ = QKLHomeworkCheckingCellLayoutManager::serviceIntroductionLayoutManager();
  if (std::find(layoutManagerArray_.begin(), layoutManagerArray_.end(), serviceLayoutManager_) == layoutManagerArray_.end()) {
    layoutManagerArray_.insert(layoutManagerArray_.begin(), serviceLayoutManager_);
  }
}

// Also drops the layout itself, so the next first page does not bring the introduction back.
void QKLHomeworkCheckingListViewModel::removeServiceLayoutManager() {
  auto found = std::find(layoutManagerArray_.begin(), layoutManagerArray_.end(), serviceLayoutManager_);
  if (!serviceLayoutManager_ || found == layoutManagerArray_.end()) return;
  layoutManagerArray_.erase(found);
  serviceLayoutManager_.reset();
}

std::string QKLHomeworkCheckingListViewModel::today() {
  static const DateFormatter formatter("yyyy-MM-dd", "", "");
  return formatter.stringFromDate(Clock::current().now());
}

void QKLHomeworkCheckingListViewModel::updateYellowBarTouchedTime() {
  if (auto store = services_.userStore()) store->put(kYellowBarKey, today());
}

// Without a user store there is no record, so the bar counts as untapped.
bool QKLHomeworkCheckingListViewModel::hasTouchedYellowBarToday() const {
  auto store = services_.userStore();
  return store && store->get<std::string>(kYellowBarKey) == today();
}

}  // namespace qkl
