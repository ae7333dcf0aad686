/*
 * Keeps a list of homework and the rows shown for it, loads it page by page and applies
 * confirmations, deletions and newly published homework. Requests go through sendForThisUser(),
 * whose handlers change homeworks_ and then publish fresh rows through setRows(). Arrays already
 * published are not changed in place: a change builds or copies an array and swaps it in. The
 * notice methods read the count and texts that mergeReply() took from the replies. Callbacks hold
 * the model weakly, so a pending request does not keep it alive.
 */
#include "homework/HomeworkViewModel.h"

#include <algorithm>
#include <chrono>

#include "channels/QKLChannelCenter.h"
#include "common/QKLTimeAgo.h"
#include "foundation/Clock.h"
#include "foundation/ErrorReason.h"
#include "storage/QKLStorageManager.h"

namespace qkl {

namespace {

using Reply = std::shared_ptr<ProtocolStruct>;

Error rowWithoutIdError() { return ::errorWithCode(-1, std::string("作业尚未加载完成，请刷新后再试")); }

// Copies the array but not its elements, which stay shared. A null array becomes an empty one, so
// callers can insert without a test.
template <class T>
std::shared_ptr<std::vector<T>> copyOf(const std::shared_ptr<std::vector<T>>& items) {
  return items ? std::make_shared<std::vector<T>>(*items) : std::make_shared<std::vector<T>>();
}

Clock::TimePoint timeOf(int64_t seconds) { return Clock::TimePoint(std::chrono::seconds(seconds)); }

}  // namespace

std::shared_ptr<HomeworkViewModel> HomeworkViewModel::initWithClassId(int64_t classId, HomeworkServices services) {
  std::shared_ptr<HomeworkViewModel> model(new HomeworkViewModel(classId, std::move(services)));
  // start() runs outside the constructor because weak_from_this() is empty until a shared_ptr owns
  // the model.
  model->start();
  return model;
}

std::shared_ptr<QLKUncheckHomeworkViewModel> QLKUncheckHomeworkViewModel::initWithClassId(int64_t classId,
                                                                                         HomeworkServices services) {
  std::shared_ptr<QLKUncheckHomeworkViewModel> model(new QLKUncheckHomeworkViewModel(classId, std::move(services)));
  model->start();
  return model;
}

HomeworkViewModel::HomeworkViewModel(int64_t classId, HomeworkServices services)
    : services_(std::move(services)), classId_(classId) {
  persistProperty("homeworkArray", &homeworks_);
  setStorageManager(services_.storage);
}

HomeworkViewModel::~HomeworkViewModel() = default;

std::string HomeworkViewModel::viewModelClassName() const {
  return std::string(isMyUnchecked() ? "QLKUncheckHomeworkViewModel" : "HomeworkViewModel") + "_" +
         std::to_string(classId_);
}

void HomeworkViewModel::start() {
  if (!isMyUnchecked()) {
    restoreFromUserDomain();
    if (homeworks_) {
      // A stored list without a record cannot be acted on; such entries are left out.
      auto kept = std::make_shared<Homeworks>();
      for (const auto& homework : *homeworks_) {
        if (homework && homework->homeworkId() != 0) kept->push_back(homework);
      }
      homeworks_ = kept->empty() ? nullptr : std::move(kept);
    }
    if (homeworks_) resetCellModelArray();
  }
  if (!services_.channels) return;
  const auto& channel = services_.channels->postHomeworkChannel();
  // The null goes out before the subscription below, and ignoreNil() drops nulls, so
  // pushOneHomework() is called with real homework only.
  channel.leadingTerminal().sendNext(nullptr);
  std::weak_ptr<HomeworkViewModel> weak = weak_from_this();
  disposables_.add(channel.followingTerminal().signal().ignoreNil().subscribeNext(
      [weak](const std::shared_ptr<QKLHomework>& homework) {
        if (auto self = weak.lock()) self->pushOneHomework(homework);
      }));
}

// Sends a request and lets the handler act on the reply only while the user store that was open at
// subscription is still the open one. The resulting signal carries no values, just completion or
// an error, and a reply ignored because the model is gone or the store has changed does not turn
// into an error.
Signal<bool> HomeworkViewModel::sendForThisUser(std::shared_ptr<ProtocolStruct> request, ReplyHandler handle) {
  if (!services_.send) return Signal<bool>::error(::errorWithCode(-1, std::string("网络错误")));
  std::weak_ptr<HomeworkViewModel> weak = weak_from_this();
  auto send = services_.send;
  auto handleShared = std::make_shared<ReplyHandler>(std::move(handle));
  return Signal<bool>::create([weak, send, request, handleShared](const Subscriber<bool>& subscriber) {
    auto self = weak.lock();
    // Holding the store until the reply keeps its address from being reused, so comparing pointers
    // cannot take a new store for the old one.
    const std::shared_ptr<KeyValueStore> store = self ? self->services_.userStore() : nullptr;
    self.reset();
    return send(request).subscribe(
        [weak, store, handleShared](const std::shared_ptr<ProtocolStruct>& reply) {
          auto self = weak.lock();
          if (!self || self->services_.userStore() != store) return;
          (*handleShared)(*self, reply);
        },
        [subscriber](const Error& error) { subscriber.sendError(error); },
        [subscriber] { subscriber.sendCompleted(); });
  });
}

Signal<bool> HomeworkViewModel::fetchHomeworkListRequest() {
  std::weak_ptr<HomeworkViewModel> weak = weak_from_this();
  return Signal<bool>::create([weak](const Subscriber<bool>& subscriber) {
    auto self = weak.lock();
    if (!self) {
      subscriber.sendCompleted();
      return Disposable();
    }
    // The page is claimed at subscription, not when the signal is made. When begin() gives none,
    // the signal completes without a request.
    const auto page = self->pages_.begin(self->loadMore_);
    if (!page) {
      subscriber.sendCompleted();
      return Disposable();
    }
    auto request = std::make_shared<QKLGetHomeworkListReq>();
    if (self->classId_ > 0) request->setClassId(self->classId_);
    if (page->cursor) request->setContext(page->cursor);
    if (self->isMyUnchecked()) request->setIsMyUnchecked(true);
    return self
        ->sendForThisUser(request,
                          [page = *page](HomeworkViewModel& model, const Reply& reply) {
                            auto rsp = std::dynamic_pointer_cast<QKLGetHomeworkListRsp>(reply);
                            // A reply that accept() refuses changes nothing. It has to come before
                            // the merge, because mergeReply() compares the cursor with the reply's
                            // context.
                            if (!rsp || !model.pages_.accept(page, rsp->context(), rsp->hasMore())) return;
                            model.mergeReply(*rsp, page.loadMore());
                          })
        .doError([weak, page = *page](const Error&) {
          if (auto live = weak.lock()) live->pages_.end(page);
        })
        .doCompleted([weak, page = *page] {
          // Completion ends the page as an error does, since an ignored reply never reaches
          // accept().
          if (auto live = weak.lock()) live->pages_.end(page);
        })
        .subscribe(subscriber);
  });
}

void HomeworkViewModel::mergeReply(const QKLGetHomeworkListRsp& reply, bool more) {
  // A reply merged by hand (a test) moves the cursor as a fetched one does.
  if (pages_.cursor() != reply.context()) pages_.restore(reply.context(), reply.hasMore());
  auto homeworks = homeworks_ && more ? copyOf(homeworks_) : std::make_shared<Homeworks>();
  // A first page drops the old tip, so a reply without one clears it; further pages without a tip
  // keep it.
  if (!more) tip_.reset();
  if (const auto& list = reply.homeworkList()) {
    for (const auto& homework : *list) {
      if (homework && homework->homeworkId() != 0) homeworks->push_back(homework);
    }
  }
  // A further page that reports 0 leaves the count alone, while a first page sets it: with 5
  // counted, 0 on page two keeps 5 and 0 on page one gives 0.
  if (reply.uncheckCount() > 0 || !more) uncheckCount_ = std::max<int64_t>(0, reply.uncheckCount());
  publishHomeworkNotice_ = reply.publishHomeworkNotice();
  privilegeStatus_ = reply.privilegeStatus();
  if (reply.tip() && reply.tip()->content() && !reply.tip()->content()->empty()) tip_ = reply.tip();
  if (reply.buyUrl()) buyUrl_ = reply.buyUrl();
  // Status 1 empties the list, pages loaded earlier included.
  if (privilegeStatus_ == 1) homeworks->clear();
  if (!more) countedConfirmations_.clear();
  homeworks_ = std::move(homeworks);
  resetCellModelArray();
  save();
  hasMore_.setValue(reply.hasMore());
}

void HomeworkViewModel::resetCellModelArray() {
  auto rows = std::make_shared<Rows>();
  if (homeworks_) {
    // Entries are dereferenced unchecked: start(), mergeReply() and pushOneHomework() leave out
    // null homework and id 0.
    for (const auto& homework : *homeworks_) rows->push_back(convertToCellModelWithHomework(*homework));
  }
  setRows(std::move(rows));
}

std::shared_ptr<HomeworkRow> HomeworkViewModel::convertToCellModelWithHomework(const QKLHomework& homework) const {
  auto row = std::make_shared<HomeworkRow>();
  row->dataId = homework.homeworkId();
  // loginUserId() is 0 when nobody is signed in, so without the last test a creator id of 0 would
  // count as the user's own.
  row->showDeletedButton = homework.creator() && homework.creator()->userId() == services_.loginUserId() &&
                           services_.loginUserId() != 0;
  // The date is formatted once for both texts.
  const std::string date = qklLongDateString(timeOf(homework.createTime()));
  row->dateString = "发布时间：" + date;
  row->scopeString = scopeStringForHomework(homework, date);
  row->content = homework.content().value_or("");
  row->contentLinks = LinkDetector::detect(row->content);
  if (homework.photoURLs()) row->photoUrls = *homework.photoURLs();
  if (homework.attachmentList()) {
    for (const auto& attachment : *homework.attachmentList()) {
      if (attachment) row->attachments.push_back(attachment);
    }
  }
  row->rightButtonStyle = homework.state();
  return row;
}

std::optional<std::string> HomeworkViewModel::scopeStringForHomework(const QKLHomework& homework) const {
  return scopeStringForHomework(homework, qklLongDateString(timeOf(homework.createTime())));
}

// The creator sees the date and the class names, as in "发送给 一班、二班"; others see the creator's
// nickname with its tag, then the date. Without a nickname they get no text.
std::optional<std::string> HomeworkViewModel::scopeStringForHomework(const QKLHomework& homework,
                                                                    const std::string& date) const {
  const auto& creator = homework.creator();
  if (creator && creator->userId() == services_.loginUserId() && services_.loginUserId() != 0) {
    std::string text = date + " 发送给 ";
    std::vector<std::string> names;
    if (homework.classInfos()) {
      for (const auto& info : *homework.classInfos()) {
        if (info && info->className_() && !info->className_()->empty()) names.push_back(*info->className_());
      }
    }
    for (size_t i = 0; i < names.size(); ++i) {
      text += names[i];
      if (i + 1 < names.size()) text += "、";
    }
    return text;
  }
  if (!creator || !creator->nickName() || creator->nickName()->empty()) return std::nullopt;
  return *creator->nickName() + creator->tag().value_or("") + " 发布于 " + date;
}

void HomeworkViewModel::pushOneHomework(const std::shared_ptr<QKLHomework>& homework) {
  if (!homework || homework->homeworkId() == 0 || isMyUnchecked()) return;
  // With a class id of 0 or less, homework for any class is taken; otherwise one of its classes
  // has to match.
  if (classId_ > 0) {
    bool ours = false;
    if (homework->classInfos()) {
      for (const auto& info : *homework->classInfos()) ours = ours || (info && info->classId() == classId_);
    }
    if (!ours) return;
  }
  auto homeworks = copyOf(homeworks_);
  homeworks->insert(homeworks->begin(), homework);
  auto rows = copyOf(rows_);
  rows->insert(rows->begin(), convertToCellModelWithHomework(*homework));
  homeworks_ = std::move(homeworks);
  setRows(std::move(rows));
}

Signal<bool> HomeworkViewModel::confirmHomeworkWithId(int64_t homeworkId) {
  if (homeworkId == 0) return Signal<bool>::error(rowWithoutIdError());
  auto action = std::make_shared<QKLPostOAActionReq>();
  action->setActionType(0);
  action->setActionId(homeworkId);
  // Any reply counts as success. The model's own rows are updated first, then
  // uncheckHomeworkChanged_ passes on the id.
  return sendForThisUser(action, [homeworkId](HomeworkViewModel& model, const Reply&) {
    model.changeHomeworkStatusToFinishedWithId(homeworkId);
    model.uncheckHomeworkChanged_.sendNext(homeworkId);
  });
}

Signal<bool> HomeworkViewModel::deleteHomeworkWithId(int64_t homeworkId) {
  if (homeworkId == 0) return Signal<bool>::error(rowWithoutIdError());
  auto request = std::make_shared<QKLDelHomeworkReq>();
  request->setHomeworkId(homeworkId);
  return sendForThisUser(request, [homeworkId](HomeworkViewModel& model, const Reply&) {
    // Both arrays are edited as copies and lose only their first match. An id found in neither
    // still publishes the rows again.
    auto homeworks = copyOf(model.homeworks_);
    for (auto it = homeworks->begin(); it != homeworks->end(); ++it) {
      if ((*it)->homeworkId() == homeworkId) {
        homeworks->erase(it);
        break;
      }
    }
    auto rows = copyOf(model.rows_);
    for (auto it = rows->begin(); it != rows->end(); ++it) {
      if ((*it)->dataId == homeworkId) {
        rows->erase(it);
        break;
      }
    }
    model.homeworks_ = std::move(homeworks);
    model.setRows(std::move(rows));
  });
}

// Marks the homework as finished (state 2) and takes it off the unchecked count, at most once per
// id between first pages. An id outside the loaded list still counts: with 3 unchecked, confirming
// an unloaded id 7 gives 2, and a repeat stays at 2. Nothing happens while the list is null or
// empty.
void HomeworkViewModel::changeHomeworkStatusToFinishedWithId(int64_t homeworkId) {
  if (homeworkId == 0 || !homeworks_ || homeworks_->empty()) return;
  auto homework = homeworkById(homeworkId);
  const bool finished = homework && homework->state() == 2;
  if (!finished && !countedConfirmations_.count(homeworkId)) {
    countedConfirmations_.insert(homeworkId);
    if (uncheckCount_ > 0) --uncheckCount_;
  }
  if (!homework || finished) return;
  homework->setState(2);
  auto rows = copyOf(rows_);
  for (auto& row : *rows) {
    if (row->dataId == homeworkId) {
      // The row is built anew rather than edited, since subscribers may still hold the old one;
      // its unfolded flag is carried over.
      const bool unfolded = row->unfolded;
      row = convertToCellModelWithHomework(*homework);
      row->unfolded = unfolded;
      break;
    }
  }
  setRows(std::move(rows));
  save();
}

// A subscriber first gets the current rows, when there are any, then each later array from
// setRows().
Signal<std::shared_ptr<HomeworkViewModel::Rows>> HomeworkViewModel::updateHomeworkSuccess() const {
  std::weak_ptr<const HomeworkViewModel> weak = weak_from_this();
  auto changes = rowsChanged_.signal();
  return Signal<std::shared_ptr<Rows>>::create([weak, changes](const Subscriber<std::shared_ptr<Rows>>& subscriber) {
    if (auto self = weak.lock(); self && self->rows_) subscriber.sendNext(self->rows_);
    return changes.ignoreNil().subscribe(subscriber);
  });
}

std::shared_ptr<HomeworkRow> HomeworkViewModel::cellModelForIndexpath(int64_t row) const {
  if (!rows_ || row < 0 || row >= static_cast<int64_t>(rows_->size())) return nullptr;
  return (*rows_)[static_cast<size_t>(row)];
}

std::shared_ptr<QKLHomework> HomeworkViewModel::homeworkById(int64_t homeworkId) const {
  if (!homeworks_ || homeworkId == 0) return nullptr;
  for (const auto& homework : *homeworks_) {
    if (homework->homeworkId() == homeworkId) return homework;
  }
  return nullptr;
}

namespace {

// Due for role 1 with a notice text when a publication time is stored and more than
// kReminderSeconds have passed since; exactly that many is not enough. Without a stored time there
// is no reminder.
bool teacherReminderDue(const HomeworkServices& services, const std::optional<std::string>& notice) {
  if (!notice || notice->empty() || services.role() != 1 || !services.storage) return false;
  const double last = services.storage->lastPublishHomeworkTimestamp();
  if (last <= 0) return false;
  const double now = std::chrono::duration<double>(Clock::current().now().time_since_epoch()).count();
  return now - last > HomeworkViewModel::kReminderSeconds;
}

}  // namespace

bool HomeworkViewModel::needShowNotice() const {
  // A tip under status 2 wins over the teacher's text and the count, here and in the two methods
  // below.
  if (privilegeStatus_ == 2 && tip_) return true;
  if (teacherReminderDue(services_, publishHomeworkNotice_)) return true;
  return uncheckCount_ > 0;
}

std::string HomeworkViewModel::noticeMessage() const {
  if (privilegeStatus_ == 2 && tip_) return tip_->content().value_or("");
  // A teacher's own text only when the server gave one; else the count, which leads to the list.
  if (services_.role() == 1 && publishHomeworkNotice_ && !publishHomeworkNotice_->empty()) return *publishHomeworkNotice_;
  return "您还有" + std::to_string(uncheckCount_) + "份作业未确认";
}

// Repeats the tests of noticeMessage(), so it is true exactly when that gives the count text; the
// two have to change together.
bool HomeworkViewModel::noticeOpensUnchecked() const {
  if (privilegeStatus_ == 2 && tip_) return false;
  return !(services_.role() == 1 && publishHomeworkNotice_ && !publishHomeworkNotice_->empty());
}

void HomeworkViewModel::updateLastPublishHomeworkDate() {
  if (services_.storage) services_.storage->updateLastPublishHomeworkDate(Clock::current().now());
}

void HomeworkViewModel::setRows(std::shared_ptr<Rows> rows) {
  // Stored before the signal goes out, so a subscriber that calls cellModelForIndexpath() already
  // reads the new array.
  rows_ = std::move(rows);
  rowsChanged_.sendNext(rows_);
}

void HomeworkViewModel::save() {
  // Lists of unchecked homework are not stored, just as start() does not restore them.
  if (!isMyUnchecked()) saveToUserDomain();
}

}  // namespace qkl
