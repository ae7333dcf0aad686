#ifndef QKL_NOTICES_QKLUNIFIEDNOTICEVIEWMODEL_H_
#define QKL_NOTICES_QKLUNIFIEDNOTICEVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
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

// The notice list: class and school notices in the order the server merged them, paged with one
// cursor per kind, one row model per notice, the number of notices the user has still to
// confirm, the server's tip and the paid-service state. The "unchecked" variant lists only the
// user's unconfirmed notices and keeps no cache; the other variant is cached in the user store
// under "QKLUnifiedNoticeViewModel_<property>".
//
// Rows restored from an archive written before rows kept their ids have `dataId` 0: such a row
// offers no action (confirm, delete, read status) until a reply replaces it.
//
// Each request belongs to the user store open when it was sent; a reply that arrives once
// another store is open (sign-out, role switch) or the model is gone is dropped and writes
// nothing.
// Main thread only.
class QKLUnifiedNoticeViewModel : public ViewModel,
                                  public qkl::ReactiveViewModel,
                                  public std::enable_shared_from_this<QKLUnifiedNoticeViewModel> {
 public:
  using Notices = std::vector<std::shared_ptr<QKLUnifiedNotice>>;
  using Rows = std::vector<std::shared_ptr<QKLNoticeCellModel>>;

  // A model that restores its cache (unless unchecked) and follows the posted notices.
  static std::shared_ptr<QKLUnifiedNoticeViewModel> initWithUnchecked(bool unchecked, qkl::NoticeServices services);
  ~QKLUnifiedNoticeViewModel() override;

  // A signal that fetches one page (the first unless `loadMore`), or none while one handed out
  // is not yet subscribed. Completes without a value once the reply is merged; fails with the
  // request's error and changes nothing. The kind of page and the cursor are taken when the
  // request is sent; a next page that cannot be asked now (see PagedList) completes at once
  // without a request, and a reply overtaken by a later refresh is dropped.
  std::optional<qkl::Signal<bool>> fetchNotificationSignal();

  void makeCellModelArray();
  std::shared_ptr<QKLNoticeCellModel> convertToCellModelWithNotice(const QKLUnifiedNotice& notice) const;
  std::optional<std::string> scopeStringForNotice(const QKLUnifiedNotice& notice) const;
  // Puts a notice just posted at the top; the author's own notice is never unconfirmed, so the
  // unchecked variant does not take it.
  void addOnePostNotice(const std::shared_ptr<QKLUnifiedNotice>& notice);
  void deleteOnenotice(const std::shared_ptr<QKLUnifiedNotice>& notice);
  std::shared_ptr<QKLUnifiedNotice> noticeByCellModel(const QKLNoticeCellModel& row) const;
  void updateCellModelWithNotice(const QKLUnifiedNotice& notice);
  // Marks the notice confirmed here. The count falls once per notice, and only when the notice is
  // not loaded (it may be on a later page) or not yet confirmed.
  void changeNoticeStatusToFinishedWithCellModel(const QKLNoticeCellModel& row);
  // Confirm or delete on the server; the row with id 0 fails at once with an error.
  qkl::Signal<bool> confirmNoticeWithCellModel(std::shared_ptr<QKLNoticeCellModel> row);
  qkl::Signal<bool> deleteNotificationWithCellModel(std::shared_ptr<QKLNoticeCellModel> row);

  // The rows now, then each time they are replaced.
  qkl::Signal<std::shared_ptr<Rows>> updateNoticeSuccess() const;
  // Each reply's hasMore (none before the first).
  qkl::Signal<std::optional<bool>> hasMoreSignal() const { return hasMore_.values(); }
  const qkl::Subject<std::shared_ptr<QKLNoticeCellModel>>& uncheckNoticeChanged() const { return uncheckNoticeChanged_; }
  const qkl::Subject<bool>& scrollToTopSubject() const { return scrollToTopSubject_; }

  int64_t notificationCount() const { return rows_ ? static_cast<int64_t>(rows_->size()) : 0; }
  std::shared_ptr<QKLNoticeCellModel> cellModelForIndexpath(int64_t row) const;
  bool needShowTip() const;

  const std::shared_ptr<Notices>& notificationArray() const { return notices_; }
  const std::shared_ptr<Rows>& noticeCellModelArray() const { return rows_; }
  const std::shared_ptr<QKLNoticePageContext>& context() const { return context_; }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  std::optional<bool> hasMore() const { return hasMore_.value(); }
  bool isUnchecked() const { return isUnchecked_; }
  int32_t privilegeStatus() const { return privilegeStatus_; }
  const std::shared_ptr<QKLTip>& tip() const { return tip_; }
  void setTip(std::shared_ptr<QKLTip> tip) { tip_ = std::move(tip); }
  const std::optional<std::string>& buyUrl() const { return buyUrl_; }
  int64_t uncheckCount() const { return uncheckCount_; }
  bool isFetchingData() const { return isFetchingData_; }
  const qkl::NoticeServices& services() const { return services_; }

  // Merges one page reply as a next page when `more`, else as a first page.
  void mergeReply(const QKLGetNoticeListByAPPRsp& reply, bool more);
  void mergeReply(const QKLGetNoticeListByAPPRsp& reply) { mergeReply(reply, loadMore_); }

 private:
  QKLUnifiedNoticeViewModel(bool unchecked, qkl::NoticeServices services);
  void start();
  void setRows(std::shared_ptr<Rows> rows);
  void save();
  // Sends `request`; the reply reaches `handle` only while this model lives and the user store
  // the request was sent from is still open.
  using ReplyHandler = std::function<void(QKLUnifiedNoticeViewModel&, const std::shared_ptr<qkl::ProtocolStruct>&)>;
  qkl::Signal<bool> sendForThisUser(std::shared_ptr<qkl::ProtocolStruct> request, ReplyHandler handle);

  const qkl::NoticeServices services_;
  std::shared_ptr<Notices> notices_;
  std::shared_ptr<Rows> rows_;
  qkl::PagedList<QKLNoticePageContext> pages_;
  std::shared_ptr<QKLNoticePageContext> context_;  // the cache's copy of the cursor
  bool loadMore_ = false;
  qkl::Property<std::optional<bool>> hasMore_;
  std::optional<bool> storedHasMore_;  // the cache's copy of hasMore_
  bool isUnchecked_ = false;
  int32_t privilegeStatus_ = 0;
  std::shared_ptr<QKLTip> tip_;
  std::optional<std::string> buyUrl_;
  int64_t uncheckCount_ = 0;
  bool isFetchingData_ = false;
  // Notices counted off by a confirmation here (kind, id): never twice.
  std::set<std::pair<bool, int64_t>> countedConfirmations_;
  qkl::Subject<std::shared_ptr<QKLNoticeCellModel>> uncheckNoticeChanged_;
  qkl::Subject<bool> scrollToTopSubject_;
  qkl::Subject<std::shared_ptr<Rows>> rowsChanged_;
  qkl::ScopedDisposable disposables_;
};

#endif  // QKL_NOTICES_QKLUNIFIEDNOTICEVIEWMODEL_H_
