/*
 * Implements the paged lists once for two record kinds, choosing request, reply and converter at
 * compile time. A fetch takes a ticket from pages_, sends the request and hands the reply to
 * mergePage(), which rebuilds the notices and the row models made from them; setRows() publishes
 * the rows and save() writes the cache. Confirming and deleting go to the server first and change
 * the same state in the reply handler. Adding, removing and replacing work on a new array that is
 * then swapped in, so an array already handed out keeps its length and order.
 */
#include "notices/QKLSchoolNoticeViewModel.h"

#include <type_traits>

#include "channels/QKLChannelCenter.h"
#include "foundation/ErrorReason.h"
#include "foundation/Log.h"
#include "notices/NoticeConverters.h"

namespace {

using Reply = std::shared_ptr<qkl::ProtocolStruct>;

// Used with "if constexpr", so the branch for the other kind is not instantiated; its reply's list
// type would not fit this model's mergePage().
template <class Feed>
constexpr bool kSchool = std::is_same_v<Feed, QKLSchoolNoticeFeed>;

qkl::Error noIdError() { return ::errorWithCode(-1, std::string("通知尚未加载完成，请刷新后再试")); }

// Copies the array but shares the elements, so a change made to a notice or row object shows
// through older arrays too. Null gives an empty array, which lets callers insert or search without
// a check.
template <class T>
std::shared_ptr<std::vector<T>> copyOf(const std::shared_ptr<std::vector<T>>& items) {
  return items ? std::make_shared<std::vector<T>>(*items) : std::make_shared<std::vector<T>>();
}

}  // namespace

template <class Feed>
QKLPageNoticeListModel<Feed>::QKLPageNoticeListModel(qkl::NoticeServices services, bool cached)
    : services_(std::move(services)), cached_(cached) {
  // These names are the keys of the cached values, so renaming one loses what was stored under it.
  // They are registered here because start() restores the cache right after construction.
  // countedConfirmations_ is not registered and begins empty in each new model.
  persistProperty("isFetchingData", &isFetchingData_);
  persistProperty("noticeCellModelArray", &rows_);
  persistProperty("notificationArray", &notices_);
  persistProperty("context", &context_);
  persistProperty("loadMore", &loadMore_);
  persistProperty("hasMore", &hasMore_);
  persistProperty("isMyUnchecked", &isMyUnchecked_);
  persistProperty("privilegeStatus", &privilegeStatus_);
  persistProperty("tip", &tip_);
  persistProperty("buyUrl", &buyUrl_);
  declareUnarchivableProperty("uncheckNoticeChanged");
  persistProperty("uncheckCount", &uncheckCount_);
  setStorageManager(services_.storage);
}

template <class Feed>
QKLPageNoticeListModel<Feed>::~QKLPageNoticeListModel() = default;

template <class Feed>
void QKLPageNoticeListModel<Feed>::start() {
  if (cached_) {
    restoreFromUserDomain();
    // The flags of a fetch running when the cache was written are not the new model's.
    isFetchingData_ = false;
    loadMore_ = false;
    // A cache can hold notices without rows; the rows are then rebuilt from the notices.
    if (!rows_ && notices_) resetCellModelArray();
    // The page tracker is not archived itself, so it gets its cursor back from the restored
    // context. Without this the next page could not continue from the cached ones.
    pages_.restore(context_, hasMore_);
  }
  if (services_.channels) services_.channels->postNoticeChannel().leadingTerminal().sendNext(nullptr);
}

template <class Feed>
qkl::Signal<bool> QKLPageNoticeListModel<Feed>::sendForThisUser(std::shared_ptr<qkl::ProtocolStruct> request,
                                                                ReplyHandler handle) {
  return qkl::NoticeServices::sendForThisUser(this->weak_from_this(), std::move(request), std::move(handle));
}

template <class Feed>
std::optional<qkl::Signal<bool>> QKLPageNoticeListModel<Feed>::fetchNotificationSignal() {
  if constexpr (kSchool<Feed>) {
    // The flag spans the time from handing out a signal to its subscription, not the request
    // itself: it is set here and cleared as soon as the signal is subscribed. Overlapping requests
    // are left to the tickets of pages_.
    if (isFetchingData_) return std::nullopt;
    isFetchingData_ = true;
  }
  // The signal holds the model weakly, so keeping an unsubscribed signal does not keep the list
  // alive. If the model is gone at subscription, the signal completes without sending anything.
  std::weak_ptr<QKLPageNoticeListModel> weak = this->weak_from_this();
  return qkl::Signal<bool>::create([weak](const qkl::Subscriber<bool>& subscriber) {
    auto self = weak.lock();
    if (!self) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    self->isFetchingData_ = false;
    // loadMore_ is read at subscription, so a caller may still change it after obtaining the
    // signal. From here on the ticket remembers the kind of page.
    const auto ticket = self->pages_.begin(self->loadMore_);
    if (!ticket) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    std::shared_ptr<qkl::ProtocolStruct> request;
    if constexpr (kSchool<Feed>) {
      auto page = std::make_shared<QKLGetSchoolNoticeByPageReq>();
      if (ticket->cursor) page->setContext(ticket->cursor);
      if (self->isMyUnchecked_) page->setIsMyUnchecked(true);
      request = page;
    } else {
      auto page = std::make_shared<QKLGetNoticeFeedReq>();
      if (ticket->cursor) page->setContext(ticket->cursor);
      if (self->isMyUnchecked_) page->setIsMyUnchecked(true);
      request = page;
    }
    return self
        ->sendForThisUser(request,
                          [ticket = *ticket](QKLPageNoticeListModel& model, const Reply& reply) {
                            if constexpr (kSchool<Feed>) {
                              auto page = std::dynamic_pointer_cast<QKLGetSchoolNoticeByPageRsp>(reply);
                              // A reply of an unexpected type or one that pages_ no longer accepts
                              // is skipped before anything is merged. accept() also gives the
                              // tracker the new cursor, so it has to come before mergePage()
                              // compares cursors.
                              if (!page || !model.pages_.accept(ticket, page->context(), page->hasMore())) return;
                              // The ticket's own page kind is passed on, because loadMore_ may
                              // have changed while the request was running.
                              model.mergePage(page->noticeList(), page->hasMore(), page->context(),
                                              page->uncheckCount(), page->privilegeStatus(), page->tip(), page->buyUrl(),
                                              ticket.loadMore());
                            } else {
                              auto page = std::dynamic_pointer_cast<QKLGetNoticeFeedRsp>(reply);
                              if (!page || !model.pages_.accept(ticket, page->context(), page->hasMore())) return;
                              model.mergePage(page->feeds(), page->hasMore(), page->context(), page->uncheckCount(),
                                              page->privilegeStatus(), page->tip(), page->buyUrl(), ticket.loadMore());
                            }
                          })
        .doError([weak, ticket = *ticket](const qkl::Error&) {
          // The ticket is ended on failure as well as on completion, so that a failed page does
          // not go on counting as running.
          if (auto live = weak.lock()) live->pages_.end(ticket);
        })
        .doCompleted([weak, ticket = *ticket] {
          if (auto live = weak.lock()) live->pages_.end(ticket);
        })
        .subscribe(subscriber);
  });
}

template <class Feed>
void QKLPageNoticeListModel<Feed>::mergePage(const std::shared_ptr<Notices>& list, bool hasMore,
                                             const std::shared_ptr<QKLCommonPageContext>& context,
                                             int32_t uncheckCount, int32_t privilegeStatus,
                                             const std::shared_ptr<QKLTip>& tip,
                                             const std::optional<std::string>& buyUrl,
                                             std::optional<bool> nextPage) {
  const bool more = nextPage.value_or(loadMore_);
  // A next page extends a copy of the loaded notices; a first page starts from nothing, which
  // drops the old ones.
  auto notices = notices_ && more ? copyOf(notices_) : std::make_shared<Notices>();
  if (!more) {
    tip_.reset();
    // A first page brings a fresh count from the server, so the confirmations subtracted from the
    // old count no longer matter.
    countedConfirmations_.clear();
  }
  if (list) {
    // A record without its id cannot be acted on.
    for (const auto& notice : *list) {
      if (notice && notice->noticeId() != 0) notices->push_back(notice);
    }
  }
  // A next page reporting 0 does not erase the count: with 5 stored, 0 on a next page leaves 5,
  // while 0 on a first page sets 0.
  if (uncheckCount > 0 || !more) uncheckCount_ = uncheckCount;
  privilegeStatus_ = privilegeStatus;
  // A tip without text does not replace one kept from an earlier page. Likewise a reply without a
  // purchase URL keeps the previous one, even on a refresh.
  if (tip && tip->content() && !tip->content()->empty()) tip_ = tip;
  if (buyUrl) buyUrl_ = buyUrl;
  // Status 1 empties the whole list, including notices from pages loaded before. The clearing
  // follows the append so that this reply's notices go too.
  if (privilegeStatus_ == 1) notices->clear();
  hasMore_ = hasMore;
  context_ = context;
  // A page merged by hand (a test) moves the cursor as a fetched one does.
  if (pages_.cursor() != context_) pages_.restore(context_, hasMore_);
  // The notices must be in place before the rows are rebuilt from them, and saving comes last so
  // the cache gets both.
  notices_ = std::move(notices);
  resetCellModelArray();
  save();
}

// Rows are built in the order of the notices, so the same index finds a notice and its row. Nulls
// are skipped here, and mergePage() already keeps them out of the list.
template <class Feed>
void QKLPageNoticeListModel<Feed>::resetCellModelArray() {
  auto rows = std::make_shared<Rows>();
  if (notices_) {
    for (const auto& notice : *notices_) {
      if (notice) rows->push_back(convertToCellModelWithNotice(*notice));
    }
  }
  setRows(std::move(rows));
}

template <class Feed>
std::shared_ptr<QKLNoticeCellModel> QKLPageNoticeListModel<Feed>::convertToCellModelWithNotice(const Feed& notice) const {
  if constexpr (kSchool<Feed>) {
    return qkl::convertSchoolNotice(notice, services_.loginUserId(), services_.metrics);
  } else {
    return qkl::convertClassNotice(notice, services_.loginUserId(), services_.metrics);
  }
}

template <class Feed>
std::optional<std::string> QKLPageNoticeListModel<Feed>::scopeStringForNotice(const Feed& notice) const {
  if constexpr (kSchool<Feed>) {
    return qkl::schoolNoticeScope(notice, services_.loginUserId());
  } else {
    return qkl::classNoticeScope(notice, services_.loginUserId());
  }
}

// Puts the notice and its row at the front of both arrays, which keeps their indexes in step. No
// check for an equal id is made, and neither the cursor nor the unconfirmed count changes.
template <class Feed>
void QKLPageNoticeListModel<Feed>::pushOneNotice(const std::shared_ptr<Feed>& notice) {
  if (!notice) return;
  auto notices = copyOf(notices_);
  auto rows = copyOf(rows_);
  notices->insert(notices->begin(), notice);
  rows->insert(rows->begin(), convertToCellModelWithNotice(*notice));
  notices_ = std::move(notices);
  setRows(std::move(rows));
  save();
}

// Notices and rows are searched separately by id, and the first match in each is removed. An id
// found in neither still republishes and saves the unchanged contents.
template <class Feed>
void QKLPageNoticeListModel<Feed>::deleteOnenotice(const std::shared_ptr<Feed>& notice) {
  if (!notice) return;
  const int64_t id = notice->noticeId();
  auto notices = copyOf(notices_);
  for (auto it = notices->begin(); it != notices->end(); ++it) {
    if (*it && (*it)->noticeId() == id) {
      notices->erase(it);
      break;
    }
  }
  auto rows = copyOf(rows_);
  for (auto it = rows->begin(); it != rows->end(); ++it) {
    if ((*it)->dataId() == id) {
      rows->erase(it);
      break;
    }
  }
  notices_ = std::move(notices);
  setRows(std::move(rows));
  save();
}

template <class Feed>
void QKLPageNoticeListModel<Feed>::updateCellModelWithNotice(const Feed& notice) {
  if (!rows_) return;
  auto rows = copyOf(rows_);
  for (auto& row : *rows) {
    if (row->dataId() != notice.noticeId()) continue;
    auto fresh = convertToCellModelWithNotice(notice);
    // A school row is replaced by a new object, while a class row is updated in place, so whoever
    // holds that class row sees the change. The caller does the saving.
    if constexpr (kSchool<Feed>) {
      row = std::move(fresh);
    } else {
      row->updateWithCellModel(*fresh, services_.metrics);
    }
    break;
  }
  setRows(std::move(rows));
}

template <class Feed>
void QKLPageNoticeListModel<Feed>::changeNoticeStatusToFinishedWithId(int64_t noticeId) {
  if (noticeId == 0 || !notices_ || notices_->empty()) return;
  // The count is settled before the lookup result is acted on. With 3 left, confirming an unloaded
  // id 7 gives 2; a second call finds 7 already in the set and leaves 2. The test for a positive
  // count keeps it from falling below 0.
  const auto notice = noticeById(noticeId);
  // A notice on a later page counts off too; one already confirmed, or counted here, does not.
  if ((!notice || notice->state() != 2) && countedConfirmations_.insert(noticeId).second && uncheckCount_ > 0) {
    --uncheckCount_;
  }
  if (!notice) {
    if constexpr (kSchool<Feed>) {
      QKL_LOG_WARNING("学校通知列表为包含的未确认通知id：{}", noticeId);
    } else {
      QKL_LOG_WARNING("班级通知列表为包含的未确认通知id：{}", noticeId);
    }
    return;
  }
  if (notice->state() == 2) return;
  // The notice object is changed itself, then its row is rebuilt from it, so the state must be set
  // first.
  notice->setState(2);
  updateCellModelWithNotice(*notice);
  save();
}

template <class Feed>
qkl::Signal<bool> QKLPageNoticeListModel<Feed>::confirmNoticeWithId(int64_t noticeId) {
  if (noticeId == 0) return qkl::Signal<bool>::error(noIdError());
  std::shared_ptr<qkl::ProtocolStruct> request;
  if constexpr (kSchool<Feed>) {
    auto confirm = std::make_shared<QKLConfirmSchoolNoticeReq>();
    confirm->setNoticeId(noticeId);
    request = confirm;
  } else {
    auto action = std::make_shared<QKLPostOAActionReq>();
    action->setActionType(1);
    action->setActionId(noticeId);
    request = action;
  }
  return sendForThisUser(request, [noticeId](QKLPageNoticeListModel& model, const Reply&) {
    // The local change comes before the event, so a listener that reads uncheckCount() sees the
    // updated value. The event is sent even when the notice is not among the loaded ones.
    model.changeNoticeStatusToFinishedWithId(noticeId);
    model.uncheckNoticeChanged_.sendNext(noticeId);
  });
}

template <class Feed>
qkl::Signal<bool> QKLPageNoticeListModel<Feed>::deleteNotificationWithId(int64_t noticeId) {
  if (noticeId == 0) return qkl::Signal<bool>::error(noIdError());
  std::shared_ptr<qkl::ProtocolStruct> request;
  if constexpr (kSchool<Feed>) {
    auto del = std::make_shared<QKLDelSchoolNoticeReq>();
    del->setNoticeId(noticeId);
    request = del;
  } else {
    auto del = std::make_shared<QKLDelNoticeReq>();
    del->setNoticeId(noticeId);
    del->setInsteadOfUserId(0);
    request = del;
  }
  return sendForThisUser(request, [noticeId](QKLPageNoticeListModel& model, const Reply&) {
    // The notice is looked up when the reply comes, since the list may have changed meanwhile. If
    // it is no longer there, the lookup gives null and deleteOnenotice() does nothing.
    model.deleteOnenotice(model.noticeById(noticeId));
  });
}

template <class Feed>
std::shared_ptr<Feed> QKLPageNoticeListModel<Feed>::noticeById(int64_t noticeId) const {
  if (!notices_) return nullptr;
  for (const auto& notice : *notices_) {
    if (notice && notice->noticeId() == noticeId) return notice;
  }
  return nullptr;
}

template <class Feed>
std::shared_ptr<Feed> QKLPageNoticeListModel<Feed>::noticeForIndexPath(int64_t row) const {
  // The negative test must come before the cast, because -1 as size_t would be a huge index.
  if (!notices_ || row < 0 || row >= static_cast<int64_t>(notices_->size())) return nullptr;
  return (*notices_)[static_cast<size_t>(row)];
}

template <class Feed>
std::shared_ptr<QKLNoticeCellModel> QKLPageNoticeListModel<Feed>::cellModelForIndexpath(int64_t row) const {
  if (!rows_ || row < 0 || row >= static_cast<int64_t>(rows_->size())) return nullptr;
  return (*rows_)[static_cast<size_t>(row)];
}

// A list limited to unconfirmed notices shows no tip. Otherwise status 2 with a tip shows it even
// at count 0, and status 1 hides it even at count 3; any other case depends on the count being
// above 0.
template <class Feed>
bool QKLPageNoticeListModel<Feed>::needShowTip() const {
  if (isMyUnchecked_) return false;
  if (tip_ && privilegeStatus_ == 2) return true;
  return uncheckCount_ > 0 && privilegeStatus_ != 1;
}

template <class Feed>
qkl::Signal<std::shared_ptr<typename QKLPageNoticeListModel<Feed>::Rows>>
QKLPageNoticeListModel<Feed>::updateNoticeSuccess() const {
  std::weak_ptr<const QKLPageNoticeListModel> weak = this->weak_from_this();
  auto changes = rowsChanged_.signal();
  return qkl::Signal<std::shared_ptr<Rows>>::create([weak, changes](const qkl::Subscriber<std::shared_ptr<Rows>>& subscriber) {
    // The current rows are read at subscription, not when the signal was made, and are sent ahead
    // of later changes. Null rows are held back in both places, so a subscriber can use the array
    // without a check.
    if (auto self = weak.lock(); self && self->rows_) subscriber.sendNext(self->rows_);
    return changes.ignoreNil().subscribe(subscriber);
  });
}

// The field is assigned before the rows are published, so a listener that asks the model for a row
// gets one from the new array. Callers that also change notices_ assign it first for the same
// reason.
template <class Feed>
void QKLPageNoticeListModel<Feed>::setRows(std::shared_ptr<Rows> rows) {
  rows_ = std::move(rows);
  rowsChanged_.sendNext(rows_);
}

template <class Feed>
void QKLPageNoticeListModel<Feed>::save() {
  if (cached_) saveToUserDomain();
}

// The member definitions live in this source file, so these two instantiations are what other
// files link against; another feed type would need its own line here.
template class QKLPageNoticeListModel<QKLSchoolNoticeFeed>;
template class QKLPageNoticeListModel<QKLNoticeFeed>;

QKLSchoolNoticeViewModel::QKLSchoolNoticeViewModel(qkl::NoticeServices services, bool cached)
    : QKLPageNoticeListModel(std::move(services), cached) {}

// Uses new because the constructor is protected and out of make_shared's reach. The true turns on
// the cache, so start() restores the last stored list.
std::shared_ptr<QKLSchoolNoticeViewModel> QKLSchoolNoticeViewModel::init(qkl::NoticeServices services) {
  std::shared_ptr<QKLSchoolNoticeViewModel> model(new QKLSchoolNoticeViewModel(std::move(services), true));
  model->start();
  return model;
}

QKLClassNoticeViewModel::QKLClassNoticeViewModel(qkl::NoticeServices services, bool cached)
    : QKLPageNoticeListModel(std::move(services), cached) {}

std::shared_ptr<QKLClassNoticeViewModel> QKLClassNoticeViewModel::init(qkl::NoticeServices services) {
  std::shared_ptr<QKLClassNoticeViewModel> model(new QKLClassNoticeViewModel(std::move(services), true));
  model->start();
  return model;
}

// The false turns the cache off: start() then skips restoring, and save() does nothing.
QKLUnreadShoolNoticeViewModel::QKLUnreadShoolNoticeViewModel(qkl::NoticeServices services)
    : QKLSchoolNoticeViewModel(std::move(services), false) {}

std::shared_ptr<QKLUnreadShoolNoticeViewModel> QKLUnreadShoolNoticeViewModel::init(qkl::NoticeServices services) {
  std::shared_ptr<QKLUnreadShoolNoticeViewModel> model(new QKLUnreadShoolNoticeViewModel(std::move(services)));
  model->start();
  return model;
}

QKLUnreadClassNoticeViewModel::QKLUnreadClassNoticeViewModel(qkl::NoticeServices services)
    : QKLClassNoticeViewModel(std::move(services), false) {}

std::shared_ptr<QKLUnreadClassNoticeViewModel> QKLUnreadClassNoticeViewModel::init(qkl::NoticeServices services) {
  std::shared_ptr<QKLUnreadClassNoticeViewModel> model(new QKLUnreadClassNoticeViewModel(std::move(services)));
  model->start();
  return model;
}

QKLNoticeViewModel::QKLNoticeViewModel(const QKLChannelCenter* channels) {
  // Without channels there is no subscription, and needScroll_ stays false.
  if (!channels) return;
  const auto& channel = channels->postNoticeChannel();
  channel.leadingTerminal().sendNext(nullptr);
  // The channel carries unified records, never a notice of a page-based list's kind.
  disposables_.add(channel.followingTerminal().signal().ignoreNil().subscribeNext(
      [this](const std::shared_ptr<QKLUnifiedNotice>&) { needScroll_ = false; }));
}

QKLNoticeManager& QKLNoticeManager::sharedInstance() {
  // Created on the first call; C++ makes this initialization happen once even with concurrent
  // callers.
  static QKLNoticeManager instance;
  return instance;
}
