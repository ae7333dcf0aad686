/*
 * Shows an article's comments in one table fed by two view models, newest and hot, with one of
 * them bound to the screen at a time. Pull-to-refresh and load-more both end in getCommentList,
 * told apart by a flag set just before the call. The subscriptions to that call ignore the rows it
 * delivers: the table reads them from the view model when hasMore reports. Switching lists
 * replaces the subscriptions in bound_, while like and delete requests sit in actions_ and outlast
 * the switch. viewDidLoad builds the view models, so loading and row callbacks depend on it having
 * run.
 */
#include "news/screens/QKLNewsCommentController.h"

#include <QPointer>

#include "common/screens/ScrollAttachment.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "news/screens/QKLNewsCommentCell.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/news/NewsTypes.h"
#include "ui/AlertController.h"
#include "ui/Button.h"

namespace qkl {

QKLNewsCommentController::~QKLNewsCommentController() {
  *alive_ = false;
  // Observers go first, so none of them can redraw the table while it is being detached below.
  bound_.reset();
  // The table may already be gone, in which case the QPointer is null. If it still lives, it must
  // not keep raw pointers to this object as data source and delegate.
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void QKLNewsCommentController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(QKLNewsCommentCell::kIdentifier, [] { return new QKLNewsCommentCell; });
  table_->setBackgroundColor(Qt::white);
  setView(table_);
}

void QKLNewsCommentController::viewDidLoad() {
  // The confirmations of this list show over this screen.
  NewsServices model = services_.model;
  // A weak copy of the token lets a callback that outlives the screen notice it: once alive_ is
  // destroyed with the controller, expired() is true and `this` is not touched.
  std::weak_ptr<bool> alive = alive_;
  // Only this local copy of the services gets the new alert, so services_.model keeps its own. It
  // has to be set before the two view models are built from the copy.
  model.alert = [this, alive](const std::string& message, const std::vector<std::string>& buttons,
                              std::function<void(size_t)> chosen) {
    if (alive.expired()) return;
    auto alert = AlertController::alertController("", message, AlertControllerStyle::kAlert);
    for (size_t i = 0; i < buttons.size(); ++i) {
      // The first button is the cancelling one and the rest are ordinary. With two buttons,
      // tapping the second calls chosen(1), so the order of the labels decides what the caller is
      // told.
      alert->addAction({buttons[i], i == 0 ? AlertActionStyle::kCancel : AlertActionStyle::kDefault, [chosen, i] { chosen(i); }});
    }
    presentViewController(alert, true);
  };
  // The last argument is the list type and matches switchCommentType: 1 for hot, 0 for newest.
  viewModelHot_ = std::make_shared<QKLNewsCommentViewModel>(model, news_, 1);
  viewModelNew_ = std::make_shared<QKLNewsCommentViewModel>(model, news_, 0);
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->setTableFooterView(new QWidget());
  // Must come before the trigger at the end: refresh uses both viewModel_ and bound_, which are
  // null until a list is bound.
  bindViewModel(viewModelNew_);

  ScrollAttachment* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling);
  more->setActionHandler([this, alive] {
    if (!alive.expired()) loadMore();
  });
  // Load-more stays off until redraw learns from hasMore that another page exists; otherwise an
  // empty table could ask for a next page before the first.
  more->setEnabled(false);
  ScrollAttachment* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh);
  pull->setActionHandler([this, alive] {
    if (!alive.expired()) refresh();
  });
  pull->trigger();
}

// Makes `model` the list shown. Assigning a new bound_ destroys the old one, which ends the
// earlier list's subscriptions before the new ones are added.
void QKLNewsCommentController::bindViewModel(const std::shared_ptr<QKLNewsCommentViewModel>& model) {
  // Observations of the list shown before end here; its loads go on and still fill that list.
  bound_ = std::make_unique<ScopedDisposable>();
  viewModel_ = model;
  std::weak_ptr<bool> alive = alive_;
  *bound_ += model->hasMore().values().subscribeNext([this, alive](const std::optional<bool>& hasMore) {
    // An empty optional means that no page has reported yet, so there is nothing to draw; true and
    // false both redraw, and differ only in whether load-more is enabled.
    if (!alive.expired() && hasMore) redraw(*hasMore);
  });
  *bound_ += model->error().changes().subscribeNext([this, alive](const std::optional<Error>& error) {
    if (alive.expired() || !error || !table_) return;
    ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
    services_.model.showStatus(false, errorMessage(*error));
  });
}

// Brings the whole table in line with viewModel_ after a page. The old tip is removed first, so
// the empty-list tip cannot pile up or stay over rows that have since arrived.
void QKLNewsCommentController::redraw(bool hasMore) {
  if (!table_) return;
  dismissTip(table_);
  table_->reloadData();
  ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
  ScrollAttachment* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling);
  more->stopAnimating();
  more->setEnabled(hasMore);
  if (viewModel_->isEmpty()) showTip(table_, QString::fromUtf8(kEmpty), std::nullopt);
}

void QKLNewsCommentController::switchCommentType(int type) {
  if (!table_) return;
  if (type == 0 && viewModel_ != viewModelNew_) bindViewModel(viewModelNew_);
  if (type == 1 && viewModel_ != viewModelHot_) bindViewModel(viewModelHot_);
  // Reached for unknown types too, so choosing the list already shown still retries it if it has
  // no rows. When a load is running, no second one is started and the table just shows what the
  // list holds.
  if (viewModel_->isEmpty() && !viewModel_->isLoading()) {
    ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)->setEnabled(false);
    ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->trigger();
  } else {
    table_->reloadData();
  }
}

void QKLNewsCommentController::postComment(const std::shared_ptr<QKLNewsCommentDetail>& comment) {
  // Before viewDidLoad there is no newest list to insert into, so the call is dropped.
  if (!comment || !viewModelNew_) return;
  // The newest list is where a new comment belongs; it is shown with the comment on top.
  viewModelNew_->insertPostedComment(comment);
  if (viewModel_ != viewModelNew_) bindViewModel(viewModelNew_);
  if (table_) table_->scrollToRow(IndexPath{0, 0}, TableViewScrollPosition::kTop, false);
}

void QKLNewsCommentController::refresh() {
  std::shared_ptr<QKLNewsCommentViewModel> model = viewModel_;
  // The flag must be set before getCommentList, which takes no argument saying whether the first
  // or the next page is wanted.
  model->setLoadMore(false);
  std::weak_ptr<bool> alive = alive_;
  auto stop = [this, alive, model] {
    // The model captured at the start is compared with the one shown now. If the reader moved from
    // newest to hot meanwhile, the end of the newest load must not stop the spinner of the hot
    // list.
    if (!alive.expired() && table_ && viewModel_ == model) {
      ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
    }
  };
  *bound_ += model->getCommentList().subscribe([](const QKLNewsCommentViewModel::CommentList&) {},
                                               [stop](const Error&) { stop(); }, stop);
}

void QKLNewsCommentController::loadMore() {
  std::shared_ptr<QKLNewsCommentViewModel> model = viewModel_;
  model->setLoadMore(true);
  std::weak_ptr<bool> alive = alive_;
  // A failed or dropped page stops the spinner, so the end of the list can ask again.
  auto stop = [this, alive, model] {
    if (!alive.expired() && table_ && viewModel_ == model) {
      ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)->stopAnimating();
    }
  };
  *bound_ += model->getCommentList().subscribe([](const QKLNewsCommentViewModel::CommentList&) {},
                                               [stop](const Error&) { stop(); }, stop);
}

void QKLNewsCommentController::viewDidAppear(bool) {
  if (viewModel_) viewModel_->setActive(true);
}

void QKLNewsCommentController::viewDidDisappear(bool) {
  if (viewModel_) viewModel_->setActive(false);
}

int QKLNewsCommentController::numberOfRows(TableView&, int) {
  // Answers 0 both without a view model and without a list. The row callbacks below rely on this,
  // as they dereference both without a test.
  return viewModel_ && viewModel_->commentList() ? static_cast<int>(viewModel_->commentList()->size()) : 0;
}

TableViewCell* QKLNewsCommentController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLNewsCommentCell*>(table.dequeueReusableCell(QKLNewsCommentCell::kIdentifier));
  const std::shared_ptr<QKLNewsCommentDetail> comment = (*viewModel_->commentList())[static_cast<size_t>(indexPath.row)];
  std::shared_ptr<QKLUserInfo> me = services_.model.me();
  // With nobody signed in, the user id passed is 0.
  cell->configCell(comment, me ? me->userId() : 0, services_.model.role());
  // The row keeps the view model of the list it was filled from, not whichever is shown at the
  // tap, and holds it weakly so that a button does not keep the model alive.
  std::weak_ptr<QKLNewsCommentViewModel> weakModel = viewModel_;
  QPointer<Button> like = cell->like();
  // A request may answer at once and redraw the table, which refills this row and drops the
  // action being run: everything it needs afterwards is copied out first.
  cell->like()->setTapAction([this, weakModel, comment, like] {
    QKLNewsCommentController* self = this;
    std::shared_ptr<QKLNewsCommentViewModel> model = weakModel.lock();
    QPointer<Button> button = like;
    std::shared_ptr<QKLNewsCommentDetail> liked = comment;
    if (!model || !button) return;
    // The new state is the opposite of what the button shows, and the button turns at once: an
    // unselected button becomes selected and sends true, a selected one is cleared and sends
    // false.
    const bool flag = !button->isSelected();
    button->setSelected(flag);
    Signal<bool> request = model->like(flag, liked->commentId());
    // Stored through `self`, because the request may already have destroyed this lambda and its
    // captures. actions_ rather than bound_ holds it, so switching lists does not end it.
    self->actions_ += request.subscribe([](const bool&) {}, [](const Error&) {}, [] {});
  });
  QPointer<Button> remove = cell->deleteButton();
  cell->deleteButton()->setTapAction([this, weakModel, comment, remove] {
    QKLNewsCommentController* self = this;
    std::shared_ptr<QKLNewsCommentViewModel> model = weakModel.lock();
    QPointer<Button> button = remove;
    std::shared_ptr<QKLNewsCommentDetail> deleted = comment;
    if (!model || !button) return;
    // Disabled before the request is made, so a second tap cannot start another deletion of the
    // same comment.
    button->setEnabled(false);
    // The button works again once the command ends: cancelled, failed or done.
    auto enable = [button] {
      // A redraw may have destroyed the button by the time the command ends; the QPointer is then
      // null.
      if (button) button->setEnabled(true);
    };
    Signal<bool> request = model->deleteComment(deleted);
    self->actions_ += request.subscribe([](const bool&) {}, [enable](const Error&) { enable(); }, enable);
  });
  return cell;
}

double QKLNewsCommentController::heightForRow(TableView& table, const IndexPath& indexPath) {
  const auto& comment = (*viewModel_->commentList())[static_cast<size_t>(indexPath.row)];
  // The height depends on the table's current width and the shared text measurer, so it is asked
  // of the view model for each row and not fixed here.
  return viewModel_->heightForComment(*comment, table.width(), services_.measurer.get());
}

}  // namespace qkl
