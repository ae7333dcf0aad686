#ifndef QKL_COMMON_SCREENS_INFINITESCROLLCONTROL_H_
#define QKL_COMMON_SCREENS_INFINITESCROLLCONTROL_H_

#include <QPointer>
#include <memory>
#include <variant>

#include "foundation/Command.h"
#include "foundation/Disposable.h"
#include "ui/Geometry.h"
#include "ui/View.h"

class QVariantAnimation;

namespace qkl {

class ActivityIndicatorView;
class TableViewController;

// The load-more strip under a table view controller's rows: a spinner that runs the load command
// while the controller allows loading more (its infiniteScroll flag). Each load ends the loading
// state itself, failed or not, and switches the flag off until the controller sets it again.
// Main thread only.
class InfiniteScrollControl : public View {
  Q_OBJECT

 public:
  // Runs one load with this control as its input; what it sends is not read, and an error is
  // the command's to report.
  using LoadCommand = Command<InfiniteScrollControl*, std::monostate>;

  explicit InfiniteScrollControl(QWidget* parent = nullptr);
  ~InfiniteScrollControl() override;

  const std::shared_ptr<LoadCommand>& loadCommand() const { return loadCommand_; }
  // Ends the bindings of the command before; a command's enabled state then drives this
  // control's, and each value change runs it, one load after the other.
  void setLoadCommand(std::shared_ptr<LoadCommand> command);

  // Both act only while the controller's infiniteScroll flag is set.
  void beginRefreshing();
  // Also moves the table's content inset back to originalInset() over 0.3 s.
  void endRefreshing();
  bool isLoading() const { return isLoading_; }

  // Not owned.
  TableViewController* controller() const { return controller_; }
  void setController(TableViewController* controller) { controller_ = controller; }
  // Made on first use.
  ActivityIndicatorView* activityIndicatorView();
  // The table's content inset before the control was added.
  EdgeInsets originalInset() const { return originalInset_; }
  void setOriginalInset(EdgeInsets inset) { originalInset_ = inset; }

 Q_SIGNALS:
  void valueChanged();

 protected:
  void layoutSubviews() override;

 private:
  void runQueuedLoads();

  std::shared_ptr<LoadCommand> loadCommand_;
  CompositeDisposable binding_;
  QMetaObject::Connection valueChangedBinding_;
  bool isLoading_ = false;
  TableViewController* controller_ = nullptr;
  QPointer<ActivityIndicatorView> activityIndicatorView_;
  EdgeInsets originalInset_;
  QPointer<QVariantAnimation> insetAnimation_;
  int queuedLoads_ = 0;
  bool loadRunning_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_INFINITESCROLLCONTROL_H_
