#ifndef QKL_COMMON_SCREENS_TABLEVIEWCONTROLLERINFINITESCROLL_H_
#define QKL_COMMON_SCREENS_TABLEVIEWCONTROLLERINFINITESCROLL_H_

namespace qkl {

class InfiniteScrollControl;
class ScrollView;
class TableViewController;

// The load-more control that any table view controller gets when its infiniteScroll flag is set
// before its view loads: load() installs it for every table view controller (the program does so
// at start). A controller without a control is left as it is.
// Main thread only.
struct TableViewControllerInfiniteScroll {
  // Installs the category: swizzle_viewDidLoad() and swizzle_viewWillLayoutSubviews() then run
  // after every table view controller's own, and scrollViewDidScroll() on the scrolls of those
  // that do not handle them.
  static void load();

  // Whether loading more is allowed. Setting it makes the control when there is none; the
  // control joins the table only when the view loads.
  static bool infiniteScroll(TableViewController& controller);
  static void setInfiniteScroll(TableViewController& controller, bool allowed);
  // The controller's control (kept with the controller), or nullptr.
  static InfiniteScrollControl* infiniteScrollControl(TableViewController& controller);
  static void setInfiniteScrollControl(TableViewController& controller, InfiniteScrollControl* control);

  // With a control: keeps the table's inset as the control's original one, adds 44 points below
  // the content and puts the control into the table.
  static void swizzle_viewDidLoad(TableViewController& controller);
  // With a control: places it right under the content, 44 points high, as wide as the table.
  static void swizzle_viewWillLayoutSubviews(TableViewController& controller);
  // Starts a load when the finger is off, none runs and the list shows its last 2 points.
  static void scrollViewDidScroll(TableViewController& controller, ScrollView& scrollView);
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_TABLEVIEWCONTROLLERINFINITESCROLL_H_
