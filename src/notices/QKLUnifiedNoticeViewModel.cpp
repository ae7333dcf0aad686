/*
 * Keeps a paged list of notices and a list of row models built from it, and updates both as pages
 * arrive and notices are posted, confirmed or deleted. A fetch or an action builds a request,
 * sends it through sendForThisUser and changes the state in the reply handler; setRows then
 * publishes the new rows. The two lists are copied, changed and swapped in instead of edited in
 * place, so a list already handed to a subscriber keeps its entries. A notice may yield no row, so
 * entries are matched by kind and id, not by position.
 */
#include "notices/QKLUnifiedNoticeViewModel.h"

#include "channels/QKLChannelCenter.h"
#include "foundation/ErrorReason.h"
#include "notices/NoticeConverters.h"

namespace {

using Reply = std::shared_ptr<qkl::ProtocolStruct>;

// What a row without its notice's id gets when asked to act: nothing was sent.
qkl::Error rowWithoutIdError() { return ::errorWithCode(-1, std::string("通知尚未加载完成，请刷新后再试")); }

// Copies the vector but not the elements, which stay shared. A null list gives an empty one, so
// callers can search and insert without a check.
template <class T>
std::shared_ptr<std::vector<T>> copyOf(const std::shared_ptr<std::vector<T>>& items) {
  return items ? std::make_shared<std::vector<T>>(*items) : std::make_shared<std::vector<T>>();
}

}  // namespace

std::shared_ptr<QKLUnifiedNoticeViewModel> QKLUnifiedNoticeViewModel::initWithUnchecked(bool unchecked,
                                                                                        qkl::NoticeServices services) {
  // start calls weak_from_this, which is empty until a shared_ptr owns the object, so it cannot
  // run inside the constructor.
  std::shared_ptr<QKLUnifiedNoticeViewModel> model(new QKLUnifiedNoticeViewModel(unchecked, std::move(services)));
  model->start();
  return model;
}

QKLUnifiedNoticeViewModel::QKLUnifiedNoticeViewModel(bool unchecked, qkl::NoticeServices services)
    : services_(std::move(services)), isUnchecked_(unchecked) {
  // The names are part of the stored keys, so renaming one loses what was cached under it. They
  // must be registered before start restores the cache into these members.
  persistProperty("notificationArray", &notices_);
  persistProperty("noticeCellModelArray", &rows_);
  persistProperty("context", &context_);
  persistProperty("loadMore", &loadMore_);
  persistProperty("hasMore", &storedHasMore_);
  persistProperty("isUnchecked", &isUnchecked_);
  persistProperty("privilegeStatus", &privilegeStatus_);
  persistProperty("tip", &tip_);
  persistProperty("buyUrl", &buyUrl_);
  persistProperty("uncheckCount", &uncheckCount_);
  persistProperty("isFetchingData", &isFetchingData_);
  declareUnarchivableProperty("uncheckNoticeChanged");
  declareUnarchivableProperty("scrollToTopSubject");
  setStorageManager(services_.storage);
}

QKLUnifiedNoticeViewModel::~QKLUnifiedNoticeViewModel() = default;

void QKLUnifiedNoticeViewModel::start() {
  if (!isUnchecked_) {
    restoreFromUserDomain();
    // What a cache holds is the list as last shown; only the flags of a running fetch are not.
    isUnchecked_ = false;
    isFetchingData_ = false;
    loadMore_ = false;
    // hasMore_ and pages_ are not archived themselves. Rebuilding them from the stored copies lets
    // the next page continue from the cached cursor.
    hasMore_.setValue(storedHasMore_);
    pages_.restore(context_, storedHasMore_);
  }
  if (!services_.channels) return;
  const auto& channel = services_.channels->postNoticeChannel();
  // The null goes in ahead of the subscription, and ignoreNil below keeps it from the handler,
  // which would otherwise ask for a scroll to the top without a new notice.
  channel.leadingTerminal().sendNext(nullptr);
  // The subscription is held by disposables_, a member, so a strong capture would keep the model
  // alive through itself.
  std::weak_ptr<QKLUnifiedNoticeViewModel> weak = weak_from_this();
  disposables_.add(channel.followingTerminal().signal().ignoreNil().subscribeNext(
      [weak](const std::shared_ptr<QKLUnifiedNotice>& notice) {
        auto self = weak.lock();
        if (!self) return;
        self->addOnePostNotice(notice);
        self->scrollToTopSubject_.sendNext(true);
      }));
}

qkl::Signal<bool> QKLUnifiedNoticeViewModel::sendForThisUser(std::shared_ptr<qkl::ProtocolStruct> request,
                                                             ReplyHandler handle) {
  return qkl::NoticeServices::sendForThisUser(weak_from_this(), std::move(request), std::move(handle));
}

std::optional<qkl::Signal<bool>> QKLUnifiedNoticeViewModel::fetchNotificationSignal() {
  if (isFetchingData_) return std::nullopt;
  // Cleared on subscription, not when the reply comes, so the caller has to subscribe to the
  // signal it gets before it can obtain another. Overlapping requests are left to pages_ to sort
  // out.
  isFetchingData_ = true;
  std::weak_ptr<QKLUnifiedNoticeViewModel> weak = weak_from_this();
  return qkl::Signal<bool>::create([weak](const qkl::Subscriber<bool>& subscriber) {
    auto self = weak.lock();
    if (!self) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    self->isFetchingData_ = false;
    // The page goes along with its request: accept checks the reply against it, and end is called
    // for it on an error and on completion.
    const auto page = self->pages_.begin(self->loadMore_);
    if (!page) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    auto request = std::make_shared<QKLGetNoticeListByAPPReq>();
    if (page->cursor) request->setContext(page->cursor);
    if (self->isUnchecked_) request->setIsMyUnchecked(true);
    return self
        ->sendForThisUser(request,
                          [page = *page](QKLUnifiedNoticeViewModel& model, const Reply& reply) {
                            auto rsp = std::dynamic_pointer_cast<QKLGetNoticeListByAPPRsp>(reply);
                            if (!rsp || !model.pages_.accept(page, rsp->context(), rsp->hasMore())) return;
                            // The kind of page comes from the request, because loadMore_ may have
                            // been changed while the reply was on its way.
                            model.mergeReply(*rsp, page.loadMore());
                          })
        .doError([weak, page = *page](const qkl::Error&) {
          if (auto live = weak.lock()) live->pages_.end(page);
        })
        .doCompleted([weak, page = *page] {
          // Completion also follows a reply of another type, for which accept was not reached, so
          // the page is ended here as well.
          if (auto live = weak.lock()) live->pages_.end(page);
        })
        .subscribe(subscriber);
  });
}

// Builds the list aside and swaps it in once the other fields are set. With 20 notices held and a
// next page of 20, one of them with id 0, the list grows to 39; the same reply as a first page
// leaves 19.
void QKLUnifiedNoticeViewModel::mergeReply(const QKLGetNoticeListByAPPRsp& reply, bool more) {
  auto notices = notices_ && more ? copyOf(notices_) : std::make_shared<Notices>();
  // A first page drops the old tip, while a next page keeps it unless the reply brings one with
  // content.
  if (!more) tip_.reset();
  if (const auto& list = reply.noticeList()) {
    for (const auto& notice : *list) {
      // A record without the notice of its kind cannot be shown or acted on.
      if (notice && qkl::noticeIdOf(*notice) != 0) notices->push_back(notice);
    }
  }
  // A next page that reports 0 leaves the count alone: 5 stays 5. On a first page the same 0 is
  // taken over.
  if (reply.uncheckCount() > 0 || !more) uncheckCount_ = reply.uncheckCount();
  privilegeStatus_ = reply.privilegeStatus();
  if (reply.tip() && reply.tip()->content() && !reply.tip()->content()->empty()) tip_ = reply.tip();
  if (reply.buyUrl()) buyUrl_ = reply.buyUrl();
  // Status 1 empties the whole list, including the pages loaded earlier.
  if (privilegeStatus_ == 1) notices->clear();
  // The count now comes fresh from the server, so what was counted off against the old one no
  // longer matters.
  if (!more) countedConfirmations_.clear();
  storedHasMore_ = reply.hasMore();
  context_ = reply.context();
  // A reply merged by hand (a test, a cache) moves the cursor as a fetched one does.
  if (pages_.cursor() != context_ || pages_.hasMore() != storedHasMore_) pages_.restore(context_, storedHasMore_);
  notices_ = std::move(notices);
  // Reads notices_, so it has to follow the swap above. save comes last so that the cache gets the
  // new rows too.
  makeCellModelArray();
  hasMore_.setValue(storedHasMore_);
  save();
}

void QKLUnifiedNoticeViewModel::makeCellModelArray() {
  auto rows = std::make_shared<Rows>();
  if (notices_) {
    for (const auto& notice : *notices_) {
      if (auto row = convertToCellModelWithNotice(*notice)) rows->push_back(std::move(row));
    }
  }
  setRows(std::move(rows));
}

std::shared_ptr<QKLNoticeCellModel> QKLUnifiedNoticeViewModel::convertToCellModelWithNotice(
    const QKLUnifiedNotice& notice) const {
  return qkl::convertToCellModelWithNotice(notice, services_.loginUserId(), services_.metrics);
}

std::optional<std::string> QKLUnifiedNoticeViewModel::scopeStringForNotice(const QKLUnifiedNotice& notice) const {
  return qkl::scopeStringForNotice(notice, services_.loginUserId());
}

// The row is made before either list is touched, so a notice that yields no row changes neither.
void QKLUnifiedNoticeViewModel::addOnePostNotice(const std::shared_ptr<QKLUnifiedNotice>& notice) {
  if (!notice || isUnchecked_) return;
  auto row = convertToCellModelWithNotice(*notice);
  if (!row) return;
  auto notices = copyOf(notices_);
  notices->insert(notices->begin(), notice);
  auto rows = copyOf(rows_);
  rows->insert(rows->begin(), std::move(row));
  notices_ = std::move(notices);
  setRows(std::move(rows));
}

// Ids are compared within a kind: class notice 7 and school notice 7 are different notices. Null
// is accepted because noticeByCellModel returns it for a notice that is not loaded.
void QKLUnifiedNoticeViewModel::deleteOnenotice(const std::shared_ptr<QKLUnifiedNotice>& notice) {
  if (!notice) return;
  const bool school = qkl::isSchoolNotice(*notice);
  const int64_t id = qkl::noticeIdOf(*notice);
  auto notices = copyOf(notices_);
  for (auto it = notices->begin(); it != notices->end(); ++it) {
    if (*it && qkl::isSchoolNotice(**it) == school && qkl::noticeIdOf(**it) == id) {
      // The erase invalidates the iterator, so the loop must stop here.
      notices->erase(it);
      break;
    }
  }
  auto rows = copyOf(rows_);
  for (auto it = rows->begin(); it != rows->end(); ++it) {
    if ((*it)->isSchoolNotice() == school && (*it)->dataId() == id) {
      rows->erase(it);
      break;
    }
  }
  notices_ = std::move(notices);
  setRows(std::move(rows));
}

std::shared_ptr<QKLUnifiedNotice> QKLUnifiedNoticeViewModel::noticeByCellModel(const QKLNoticeCellModel& row) const {
  if (!notices_ || row.dataId() == 0) return nullptr;
  for (const auto& notice : *notices_) {
    if (notice && qkl::isSchoolNotice(*notice) == row.isSchoolNotice() && qkl::noticeIdOf(*notice) == row.dataId()) {
      return notice;
    }
  }
  return nullptr;
}

// Replaces a row at its old position: in A, B, C a change to B gives index 1, and the new row goes
// in before C. Without an old row index stays at the size and the new one goes to the end. If the
// notice no longer yields a row, the old one is just removed.
void QKLUnifiedNoticeViewModel::updateCellModelWithNotice(const QKLUnifiedNotice& notice) {
  const bool school = qkl::isSchoolNotice(notice);
  const int64_t id = qkl::noticeIdOf(notice);
  auto rows = copyOf(rows_);
  size_t index = rows->size();
  for (size_t i = 0; i < rows->size(); ++i) {
    if ((*rows)[i]->isSchoolNotice() == school && (*rows)[i]->dataId() == id) {
      index = i;
      rows->erase(rows->begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (auto row = convertToCellModelWithNotice(notice)) {
    rows->insert(rows->begin() + static_cast<std::ptrdiff_t>(std::min(index, rows->size())), std::move(row));
  }
  setRows(std::move(rows));
}

// State 2 means confirmed. With a count of 3 and a loaded notice in state 1, the first call
// records the key, lowers the count to 2 and sets state 2; a second call leaves the count at 2.
// For a notice that is not loaded, the key alone prevents a second decrement.
void QKLUnifiedNoticeViewModel::changeNoticeStatusToFinishedWithCellModel(const QKLNoticeCellModel& row) {
  if (row.dataId() == 0 || !notices_ || notices_->empty()) return;
  const auto key = std::make_pair(row.isSchoolNotice(), row.dataId());
  const auto notice = noticeByCellModel(row);
  int32_t state = 0;
  if (notice) {
    state = qkl::isSchoolNotice(*notice) ? (notice->schoolNotice() ? notice->schoolNotice()->state() : 0)
                                         : (notice->classNotice() ? notice->classNotice()->state() : 0);
  }
  // A notice on a later page counts off too; one already confirmed, or counted here, does not.
  if ((!notice || state != 2) && !countedConfirmations_.count(key)) {
    countedConfirmations_.insert(key);
    if (uncheckCount_ > 0) --uncheckCount_;
  }
  if (!notice) return;
  if (state != 2) {
    if (qkl::isSchoolNotice(*notice)) {
      notice->schoolNotice()->setState(2);
    } else {
      notice->classNotice()->setState(2);
    }
  }
  // Done even when the state was 2 already, so that a row built before the confirmation catches
  // up.
  updateCellModelWithNotice(*notice);
  save();
}

qkl::Signal<bool> QKLUnifiedNoticeViewModel::confirmNoticeWithCellModel(std::shared_ptr<QKLNoticeCellModel> row) {
  if (!row || row->dataId() == 0) return qkl::Signal<bool>::error(rowWithoutIdError());
  std::shared_ptr<qkl::ProtocolStruct> request;
  if (row->isSchoolNotice()) {
    auto confirm = std::make_shared<QKLConfirmSchoolNoticeReq>();
    confirm->setNoticeId(row->dataId());
    request = confirm;
  } else {
    auto action = std::make_shared<QKLPostOAActionReq>();
    action->setActionType(1);
    action->setActionId(row->dataId());
    request = action;
  }
  return sendForThisUser(request, [row](QKLUnifiedNoticeViewModel& model, const Reply&) {
    model.changeNoticeStatusToFinishedWithCellModel(*row);
    // Sent after the change, so a listener reads the new count. The row passed is the one the
    // action was asked for, not the rebuilt one now in the list.
    model.uncheckNoticeChanged_.sendNext(row);
  });
}

qkl::Signal<bool> QKLUnifiedNoticeViewModel::deleteNotificationWithCellModel(std::shared_ptr<QKLNoticeCellModel> row) {
  if (!row || row->dataId() == 0) return qkl::Signal<bool>::error(rowWithoutIdError());
  std::shared_ptr<qkl::ProtocolStruct> request;
  if (row->isSchoolNotice()) {
    auto del = std::make_shared<QKLDelSchoolNoticeReq>();
    del->setNoticeId(row->dataId());
    request = del;
  } else {
    auto del = std::make_shared<QKLDelNoticeReq>();
    del->setNoticeId(row->dataId());
    del->setInsteadOfUserId(0);
    request = del;
  }
  return sendForThisUser(request, [row](QKLUnifiedNoticeViewModel& model, const Reply&) {
    // The notice is looked up when the reply arrives, since the list may have been replaced after
    // the request went out.
    model.deleteOnenotice(model.noticeByCellModel(*row));
  });
}

qkl::Signal<std::shared_ptr<QKLUnifiedNoticeViewModel::Rows>> QKLUnifiedNoticeViewModel::updateNoticeSuccess() const {
  std::weak_ptr<const QKLUnifiedNoticeViewModel> weak = weak_from_this();
  auto changes = rowsChanged_.signal();
  return qkl::Signal<std::shared_ptr<Rows>>::create([weak, changes](const qkl::Subscriber<std::shared_ptr<Rows>>& subscriber) {
    // The rows are read on subscription, not when the signal is made, and reach the subscriber
    // before any later change.
    if (auto self = weak.lock(); self && self->rows_) subscriber.sendNext(self->rows_);
    return changes.ignoreNil().subscribe(subscriber);
  });
}

std::shared_ptr<QKLNoticeCellModel> QKLUnifiedNoticeViewModel::cellModelForIndexpath(int64_t row) const {
  if (!rows_ || row < 0 || row >= static_cast<int64_t>(rows_->size())) return nullptr;
  return (*rows_)[static_cast<size_t>(row)];
}

// Status 1 never shows the tip. Status 2 with a tip shows it even at a count of 0; otherwise a
// count above 0 decides.
bool QKLUnifiedNoticeViewModel::needShowTip() const {
  if (isUnchecked_) return false;
  if (tip_ && privilegeStatus_ == 2) return true;
  return uncheckCount_ > 0 && privilegeStatus_ != 1;
}

// Assigns before it sends, so a listener that asks the model for its count or a row gets the new
// list. Changes to rows_ other than the restore go through here.
void QKLUnifiedNoticeViewModel::setRows(std::shared_ptr<Rows> rows) {
  rows_ = std::move(rows);
  rowsChanged_.sendNext(rows_);
}

void QKLUnifiedNoticeViewModel::save() {
  // Both variants register the same property names, so an unchecked model that saved would
  // overwrite the cache of the full list.
  if (!isUnchecked_) saveToUserDomain();
}
