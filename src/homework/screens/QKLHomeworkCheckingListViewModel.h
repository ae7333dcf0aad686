#ifndef QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGLISTVIEWMODEL_H_
#define QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGLISTVIEWMODEL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/PagedList.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Error.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "homework/HomeworkServices.h"
#include "homework/screens/QKLHomeworkCheckingCellLayoutManager.h"

class ZQGetHomeworkReviewListRsp;
class ZQHomework;
class ZQPageData;
class ZQServiceStatus;

namespace qkl {

// The parent's homework submitted for review, page by page, one row layout per homework (the
// service introduction's layout first while it is shown), with the account's service status. A
// homework just submitted goes on top without a reload. The yellow bar's day record is the
// calendar date, kept per signed-in user.
//
// Every reply and every announced homework assign `hasMore` (the screen redraws on it). A failed
// fetch sets `error` and keeps the rows; a next page without homework keeps the rows too.
// Main thread only; a reply that comes after the model went is dropped.
class QKLHomeworkCheckingListViewModel : public ReactiveViewModel {
 public:
  using Managers = std::vector<std::shared_ptr<QKLHomeworkCheckingCellLayoutManager>>;
  static constexpr const char* kYellowBarKey = "QKLHomeworkCheckingListViewModelhasTouchedYellowBarDate";

  // `openTutor` goes to each homework's rows (the tutor row's avatar).
  explicit QKLHomeworkCheckingListViewModel(HomeworkServices services, std::function<void(int64_t)> openTutor = {});
  ~QKLHomeworkCheckingListViewModel() override;

  const std::vector<std::shared_ptr<ZQHomework>>& homeworkCheckingList() const { return homeworkCheckingList_; }
  const Managers& layoutManagerArray() const { return layoutManagerArray_; }
  const std::shared_ptr<QKLHomeworkCheckingCellLayoutManager>& serviceLayoutManager() const {
    return serviceLayoutManager_;
  }
  const std::shared_ptr<ZQServiceStatus>& serviceStatus() const { return serviceStatus_; }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  const Property<std::optional<bool>>& hasMore() const { return hasMore_; }
  const Property<std::optional<Error>>& error() const { return error_; }

  // One page: the next when `loadMore`, else the first. The kind and the cursor are taken now; a
  // next page that cannot be asked now (see PagedList) is an empty signal, and a reply overtaken by
  // a later refresh is dropped (its signal completes without a value).
  Signal<std::shared_ptr<ZQGetHomeworkReviewListRsp>> fetchHomeworkCheckingList();

  void clearLayoutManager();
  void addLayoutManagerWithHomeworkList(const std::vector<std::shared_ptr<ZQHomework>>& list);
  void insertLayoutManagerWithHomework(std::shared_ptr<ZQHomework> homework, size_t index);
  // A homework just submitted: on top, below the introduction row when one is shown.
  void insertSubmittedHomework(std::shared_ptr<ZQHomework> homework);

  bool isvalidateService() const;
  bool isExpiredSoon() const;
  bool needShowTipsView() const;
  bool needShowFullSreenView() const;
  std::string getTipTitle() const;
  std::string getTipButtonTitle() const;
  std::optional<std::string> jumpUrl() const;
  void insertServiceLayoutManager();
  void removeServiceLayoutManager();
  void updateYellowBarTouchedTime();
  bool hasTouchedYellowBarToday() const;

 private:
  int32_t state() const;
  std::shared_ptr<QKLHomeworkCheckingCellLayoutManager> managerFor(std::shared_ptr<ZQHomework> homework) const;
  static std::string today();

  const HomeworkServices services_;
  const std::function<void(int64_t)> openTutor_;
  std::vector<std::shared_ptr<ZQHomework>> homeworkCheckingList_;
  Managers layoutManagerArray_;
  std::shared_ptr<QKLHomeworkCheckingCellLayoutManager> serviceLayoutManager_;
  PagedList<ZQPageData> pages_;
  std::shared_ptr<ZQServiceStatus> serviceStatus_;
  bool loadMore_ = false;
  Property<std::optional<bool>> hasMore_;
  Property<std::optional<Error>> error_;
  const Subject<bool> ended_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGLISTVIEWMODEL_H_
