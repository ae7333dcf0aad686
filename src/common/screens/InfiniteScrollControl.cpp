/*
 * Runs a load command on each value change and shows a spinner meanwhile. beginRefreshing() emits
 * valueChanged, the connection made by setLoadCommand() queues a load, and runQueuedLoads()
 * executes the queue one at a time. The end of a load leads to endRefreshing(), which clears the
 * controller's flag and slides the table's inset back. The controller has to be set, with its flag
 * on, before beginRefreshing() has any effect.
 */
#include "common/screens/InfiniteScrollControl.h"

#include <QVariantAnimation>

#include "common/screens/TableViewControllerInfiniteScroll.h"
#include "foundation/MainQueue.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/TableViewController.h"

namespace qkl {

InfiniteScrollControl::InfiniteScrollControl(QWidget* parent) : View(parent) {
  setBackgroundColor(QColor(0, 255, 0));
  setEnabled(true);
}

InfiniteScrollControl::~InfiniteScrollControl() {
  // Drops the only strong reference, so a completion that arrives later finds it expired and does
  // not touch the destroyed control.
  alive_.reset();
  binding_.dispose();
}

ActivityIndicatorView* InfiniteScrollControl::activityIndicatorView() {
  if (!activityIndicatorView_) {
    activityIndicatorView_ = new ActivityIndicatorView(ActivityIndicatorStyle::kGray, this);
    activityIndicatorView_->setBackgroundColor(QColor(255, 0, 0));
    activityIndicatorView_->setHidesWhenStopped(true);
    activityIndicatorView_->sizeToFit();
    // The control may already have been laid out without a spinner, so it needs another pass to
    // centre the new one.
    setNeedsLayout();
  }
  return activityIndicatorView_;
}

void InfiniteScrollControl::layoutSubviews() {
  if (!activityIndicatorView_) return;
  QRect frame = activityIndicatorView_->geometry();
  frame.moveCenter(rect().center());
  activityIndicatorView_->setGeometry(frame);
}

void InfiniteScrollControl::setLoadCommand(std::shared_ptr<LoadCommand> command) {
  loadCommand_ = std::move(command);
  binding_.dispose();
  binding_ = CompositeDisposable();
  QObject::disconnect(valueChangedBinding_);
  // Loads still waiting for the old command are dropped. One already running keeps loadRunning_
  // set, so the new command waits for it to end.
  queuedLoads_ = 0;
  if (!loadCommand_) return;
  QPointer<InfiniteScrollControl> self(this);
  binding_.add(loadCommand_->enabled().subscribeNext([self](const bool& enabled) {
    // Widgets may be changed only on the main thread, and the control may be gone by the time this
    // runs, hence the QPointer.
    runOnMainThread([self, enabled] {
      if (self) self->setEnabled(enabled);
    });
  }));
  valueChangedBinding_ = connect(this, &InfiniteScrollControl::valueChanged, this, [this] {
    ++queuedLoads_;
    runQueuedLoads();
  });
  binding_.add(Disposable([self] {
    if (self) QObject::disconnect(self->valueChangedBinding_);
  }));
}

// Loads run one after the other; the end of each, failed or not, ends the loading state.
void InfiniteScrollControl::runQueuedLoads() {
  // Two value changes during a running load raise queuedLoads_ to 2; its completion starts one of
  // them and leaves 1 for the next.
  if (loadRunning_ || queuedLoads_ == 0 || !loadCommand_) return;
  --queuedLoads_;
  loadRunning_ = true;
  std::weak_ptr<bool> alive = alive_;
  auto finished = [this, alive, command = loadCommand_] {
    runOnMainThread([this, alive, command] {
      if (alive.expired()) return;
      // Cleared even when the command has been replaced, or the new command's queued loads would
      // never start.
      loadRunning_ = false;
      // A command replaced meanwhile has ended the bindings of this one.
      if (command == loadCommand_) endRefreshing();
      runQueuedLoads();
    });
  };
  loadCommand_->execute(this).subscribe([](const std::monostate&) {}, [finished](const Error&) { finished(); },
                                        [finished] { finished(); });
}

void InfiniteScrollControl::beginRefreshing() {
  if (controller_ == nullptr || !TableViewControllerInfiniteScroll::infiniteScroll(*controller_)) return;
  // The loading state is set before the signal because the emit can start the command before it
  // returns.
  isLoading_ = true;
  activityIndicatorView()->startAnimating();
  Q_EMIT valueChanged();
}

void InfiniteScrollControl::endRefreshing() {
  if (controller_ == nullptr || !TableViewControllerInfiniteScroll::infiniteScroll(*controller_)) return;
  TableViewControllerInfiniteScroll::setInfiniteScroll(*controller_, false);
  isLoading_ = false;
  activityIndicatorView()->stopAnimating();
  TableView* table = controller_->tableView();
  const EdgeInsets from = table->contentInset();
  const EdgeInsets to = originalInset_;
  // Keeps two animations from writing the inset at once. The new one starts from the inset as it
  // stands, so an interrupted move continues without a jump.
  if (insetAnimation_) insetAnimation_->stop();
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(300);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  QPointer<TableView> target(table);
  connect(animation, &QVariantAnimation::valueChanged, animation, [target, from, to](const QVariant& value) {
    if (!target) return;
    const double t = value.toDouble();
    // Linear blend: a bottom inset going from 60 to 0 is 45 at t = 0.25.
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    target->setContentInset({mix(from.top, to.top), mix(from.left, to.left), mix(from.bottom, to.bottom),
                             mix(from.right, to.right)});
  });
  insetAnimation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace qkl
