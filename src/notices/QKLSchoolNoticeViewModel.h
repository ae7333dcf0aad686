#ifndef QKL_NOTICES_QKLSCHOOLNOTICEVIEWMODEL_H_
#define QKL_NOTICES_QKLSCHOOLNOTICEVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/PagedList.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "notices/NoticeServices.h"
#include "notices/QKLNoticeCellModel.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/notices/NoticesTypes.h"
#include "viewmodel/ViewModel.h"

// The page-based lists of one kind of notice: `QKLSchoolNoticeViewModel` pages school notices
// ("GetSchoolNoticeByPageReq"), `QKLClassNoticeViewModel` class notices ("GetNoticeFeedReq"), one
// row model per notice, with the number of notices still to confirm, the server's tip and the
// paid-service state. Both are cached in the user store under "<class name>_<property>"; the
// "unread" variants keep no cache. The notice list screen uses the unified list instead; these
// share its row converters.
//
// Like the unified list: the count falls once per notice, and only when the notice is not loaded
// (it may be on a later page) or not yet confirmed; id 0 (a row from an archive older than ids)
// is never sent; a reply that arrives once another user store is open (sign-out, role switch) or
// the model is gone is dropped and writes nothing.
// Main thread only.
template <class Feed>
class QKLPageNoticeListModel : public ViewModel,
                               public qkl::ReactiveViewModel,
                               public std::enable_shared_from_this<QKLPageNoticeListModel<Feed>> {
 public:
  using Notices = std::vector<std::shared_ptr<Feed>>;
  using Rows = std::vector<std::shared_ptr<QKLNoticeCellModel>>;

  ~QKLPageNoticeListModel() override;

  // A signal that fetches one page (the first unless `loadMore`); completes without a value once
  // the reply is merged, fails with the request's error and changes nothing. The school list
  // hands out none while one handed out is not yet subscribed. The kind of page and the cursor
  // are taken when the request is sent; a next page that cannot be asked now (see PagedList)
  // completes at once without a request, and a reply overtaken by a later refresh is dropped.
  std::optional<qkl::Signal<bool>> fetchNotificationSignal();
  // Confirms or deletes on the server, then here.
  qkl::Signal<bool> confirmNoticeWithId(int64_t noticeId);
  qkl::Signal<bool> deleteNotificationWithId(int64_t noticeId);

  // Merges one page reply as a next page when `more`, else as a first page; without `more`, as
  // the `loadMore` flag says.
  void mergePage(const std::shared_ptr<Notices>& list, bool hasMore,
                 const std::shared_ptr<QKLCommonPageContext>& context, int32_t uncheckCount,
                 int32_t privilegeStatus, const std::shared_ptr<QKLTip>& tip, const std::optional<std::string>& buyUrl,
                 std::optional<bool> more = std::nullopt);

  void resetCellModelArray();
  void pushOneNotice(const std::shared_ptr<Feed>& notice);
  void deleteOnenotice(const std::shared_ptr<Feed>& notice);
  void updateCellModelWithNotice(const Feed& notice);
  std::shared_ptr<QKLNoticeCellModel> convertToCellModelWithNotice(const Feed& notice) const;
  std::optional<std::string> scopeStringForNotice(const Feed& notice) const;
  void changeNoticeStatusToFinishedWithId(int64_t noticeId);
  std::shared_ptr<Feed> noticeById(int64_t noticeId) const;
  // The notice of a row, nullptr outside the list.
  std::shared_ptr<Feed> noticeForIndexPath(int64_t row) const;

  // The rows now, then each time they are replaced.
  qkl::Signal<std::shared_ptr<Rows>> updateNoticeSuccess() const;
  // The id of each notice confirmed here.
  const qkl::Subject<int64_t>& uncheckNoticeChanged() const { return uncheckNoticeChanged_; }

  int64_t notificationCount() const { return rows_ ? static_cast<int64_t>(rows_->size()) : 0; }
  std::shared_ptr<QKLNoticeCellModel> cellModelForIndexpath(int64_t row) const;
  bool needShowTip() const;

  const std::shared_ptr<Notices>& notificationArray() const { return notices_; }
  const std::shared_ptr<Rows>& noticeCellModelArray() const { return rows_; }
  const std::shared_ptr<QKLCommonPageContext>& context() const { return context_; }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  std::optional<bool> hasMore() const { return hasMore_; }
  bool isMyUnchecked() const { return isMyUnchecked_; }
  void setIsMyUnchecked(bool unchecked) { isMyUnchecked_ = unchecked; }
  int32_t privilegeStatus() const { return privilegeStatus_; }
  const std::shared_ptr<QKLTip>& tip() const { return tip_; }
  const std::optional<std::string>& buyUrl() const { return buyUrl_; }
  int64_t uncheckCount() const { return uncheckCount_; }
  bool isFetchingData() const { return isFetchingData_; }
  const qkl::NoticeServices& services() const { return services_; }

 protected:
  QKLPageNoticeListModel(qkl::NoticeServices services, bool cached);
  // Restores the cache (cached lists) and clears the last posted notice, which these lists do
  // not take: the composer posts unified records.
  void start();

 private:
  using ReplyHandler = std::function<void(QKLPageNoticeListModel&, const std::shared_ptr<qkl::ProtocolStruct>&)>;
  qkl::Signal<bool> sendForThisUser(std::shared_ptr<qkl::ProtocolStruct> request, ReplyHandler handle);
  void setRows(std::shared_ptr<Rows> rows);
  void save();

  const qkl::NoticeServices services_;
  const bool cached_;
  std::shared_ptr<Notices> notices_;
  std::shared_ptr<Rows> rows_;
  qkl::PagedList<QKLCommonPageContext> pages_;
  std::shared_ptr<QKLCommonPageContext> context_;  // the cache's copy of the cursor
  bool loadMore_ = false;
  std::optional<bool> hasMore_;
  bool isMyUnchecked_ = false;
  int32_t privilegeStatus_ = 0;
  std::shared_ptr<QKLTip> tip_;
  std::optional<std::string> buyUrl_;
  int64_t uncheckCount_ = 0;
  bool isFetchingData_ = false;
  std::set<int64_t> countedConfirmations_;  // never counted off twice
  qkl::Subject<int64_t> uncheckNoticeChanged_;
  qkl::Subject<std::shared_ptr<Rows>> rowsChanged_;
};

extern template class QKLPageNoticeListModel<QKLSchoolNoticeFeed>;
extern template class QKLPageNoticeListModel<QKLNoticeFeed>;

class QKLSchoolNoticeViewModel : public QKLPageNoticeListModel<QKLSchoolNoticeFeed> {
 public:
  static std::shared_ptr<QKLSchoolNoticeViewModel> init(qkl::NoticeServices services);

 protected:
  QKLSchoolNoticeViewModel(qkl::NoticeServices services, bool cached);
};

class QKLClassNoticeViewModel : public QKLPageNoticeListModel<QKLNoticeFeed> {
 public:
  static std::shared_ptr<QKLClassNoticeViewModel> init(qkl::NoticeServices services);

 protected:
  QKLClassNoticeViewModel(qkl::NoticeServices services, bool cached);
};

// The lists of the notices still to confirm: they start empty each time and store nothing.
class QKLUnreadShoolNoticeViewModel : public QKLSchoolNoticeViewModel {
 public:
  static std::shared_ptr<QKLUnreadShoolNoticeViewModel> init(qkl::NoticeServices services);

 private:
  explicit QKLUnreadShoolNoticeViewModel(qkl::NoticeServices services);
};

class QKLUnreadClassNoticeViewModel : public QKLClassNoticeViewModel {
 public:
  static std::shared_ptr<QKLUnreadClassNoticeViewModel> init(qkl::NoticeServices services);

 private:
  explicit QKLUnreadClassNoticeViewModel(qkl::NoticeServices services);
};

// Whether a list should scroll to its top: each posted notice sets it, true only for a notice of
// a page-based list's kind (the composer posts unified records, which leave it false).
class QKLNoticeViewModel : public ViewModel, public qkl::ReactiveViewModel {
 public:
  explicit QKLNoticeViewModel(const QKLChannelCenter* channels);
  bool needScroll() const { return needScroll_; }

 private:
  bool needScroll_ = false;
  qkl::ScopedDisposable disposables_;
};

// The notices' shared object; it holds nothing.
class QKLNoticeManager {
 public:
  static QKLNoticeManager& sharedInstance();

 private:
  QKLNoticeManager() = default;
};

#endif  // QKL_NOTICES_QKLSCHOOLNOTICEVIEWMODEL_H_
