/*
 * Adds a load-more control under the rows of a table view controller through extension hooks, so
 * the controller needs no subclass. The flag and the control are kept in the controller's attached
 * values. setInfiniteScroll() has to come before the view loads, since the viewDidLoad hook is
 * what puts the control into the table. From then on the layout hook moves it to the end of the
 * content, and the scroll hook asks the shared rule whether to start a load.
 */
#include "common/screens/TableViewControllerInfiniteScroll.h"

#include <QPointer>
#include <memory>

#include "common/InfiniteScrollRule.h"
#include "common/screens/InfiniteScrollControl.h"
#include "ui/TableViewController.h"

namespace qkl {
namespace {

constexpr const char* kControlKey = "infiniteScrollControl";
constexpr const char* kFlagKey = "infiniteScroll";
constexpr double kControlHeight = 44;

// Keeps a control that is in no table yet; once the table holds it, the table owns it.
struct ControlHolder {
  explicit ControlHolder(InfiniteScrollControl* c) : control(c) {}
  ~ControlHolder() {
    // The QPointer turns null once the table has destroyed the control, so nothing is deleted
    // twice.
    if (control && control->parentWidget() == nullptr) delete control.data();
  }
  // A copy would delete the same control again. The attached value therefore holds a shared_ptr,
  // which also gives std::any the copyable type it needs.
  ControlHolder(const ControlHolder&) = delete;
  ControlHolder& operator=(const ControlHolder&) = delete;
  QPointer<InfiniteScrollControl> control;
};

}  // namespace

void TableViewControllerInfiniteScroll::load() {
  TableViewController::Extension extension;
  extension.viewDidLoad = &swizzle_viewDidLoad;
  extension.viewWillLayoutSubviews = &swizzle_viewWillLayoutSubviews;
  extension.scrollViewDidScroll = &scrollViewDidScroll;
  TableViewController::installExtension(std::move(extension));
}

bool TableViewControllerInfiniteScroll::infiniteScroll(TableViewController& controller) {
  // The pointer form of any_cast gives null when no bool is attached, so a controller never set up
  // reads as off.
  const auto* flag = std::any_cast<bool>(&controller.attachedValue(kFlagKey));
  return flag != nullptr && *flag;
}

// Switching off records the flag and leaves an existing control in place; switching on again
// reuses it.
void TableViewControllerInfiniteScroll::setInfiniteScroll(TableViewController& controller, bool allowed) {
  controller.attachedValue(kFlagKey) = allowed;
  if (allowed && infiniteScrollControl(controller) == nullptr) {
    setInfiniteScrollControl(controller, new InfiniteScrollControl());
  }
}

InfiniteScrollControl* TableViewControllerInfiniteScroll::infiniteScrollControl(TableViewController& controller) {
  const auto* holder = std::any_cast<std::shared_ptr<ControlHolder>>(&controller.attachedValue(kControlKey));
  // Null when none was attached, when null was set, or when the control has been destroyed.
  return holder != nullptr && *holder ? (*holder)->control.data() : nullptr;
}

void TableViewControllerInfiniteScroll::setInfiniteScrollControl(TableViewController& controller,
                                                                 InfiniteScrollControl* control) {
  // Replacing the holder releases the old one, which deletes its control if that never got a
  // parent.
  controller.attachedValue(kControlKey) = control ? std::make_shared<ControlHolder>(control) : std::shared_ptr<ControlHolder>();
}

void TableViewControllerInfiniteScroll::swizzle_viewDidLoad(TableViewController& controller) {
  InfiniteScrollControl* control = infiniteScrollControl(controller);
  if (control == nullptr) return;
  TableView* table = controller.tableView();
  const EdgeInsets inset = table->contentInset();
  // Saved before the inset grows, so the control knows the value without its own 44 points: a
  // bottom inset of 10 is stored as 10 and becomes 54 on the table.
  control->setOriginalInset(inset);
  table->setContentInset({inset.top, inset.left, inset.bottom + kControlHeight, inset.right});
  control->setController(&controller);
  // From here the table owns the control. setParent() hides a widget, so show() has to follow.
  control->setParent(table->viewport());
  control->show();
  swizzle_viewWillLayoutSubviews(controller);
}

void TableViewControllerInfiniteScroll::swizzle_viewWillLayoutSubviews(TableViewController& controller) {
  InfiniteScrollControl* control = infiniteScrollControl(controller);
  // Without a parent the control is not in the table yet, and there is nothing to place.
  if (control == nullptr || control->parentWidget() == nullptr) return;
  TableView* table = controller.tableView();
  // The table places its content itself: the control goes where the content ends, on screen.
  const double top = table->contentSize().height() - table->contentOffset().y();
  // With content 1000 high scrolled to 600, the control's top is at 400 in the viewport.
  control->setGeometry(0, static_cast<int>(top), table->viewport()->width(), static_cast<int>(kControlHeight));
}

void TableViewControllerInfiniteScroll::scrollViewDidScroll(TableViewController& controller, ScrollView& scrollView) {
  InfiniteScrollControl* control = infiniteScrollControl(controller);
  // A hidden list is scrolled by no one, and its rows are measured once it shows.
  if (control == nullptr || !scrollView.isVisible()) return;
  // Scroll callbacks keep coming during a load; isLoading() tells the rule that one is already
  // running.
  if (shouldBeginLoadMore(scrollView.contentOffset().y(), scrollView.boundsSize().height(),
                          scrollView.contentSize().height(), scrollView.isDragging(), control->isLoading())) {
    control->beginRefreshing();
  }
}

}  // namespace qkl
