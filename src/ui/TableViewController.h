#ifndef QKL_UI_TABLEVIEWCONTROLLER_H_
#define QKL_UI_TABLEVIEWCONTROLLER_H_

#include <any>
#include <functional>
#include <map>
#include <string>

#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace qkl {

// A screen whose view is one table, as the list screens are. Besides its own life cycle it runs
// the extension that a category installs for every table view controller: once the screen has
// loaded (at the table's first layout on screen, which follows viewDidLoad), after each of its
// viewWillLayoutSubviews, and on each scroll that the screen does not handle itself. A table
// that is not on screen lays out nothing, so the first two wait until it shows; scrolls are told
// as they come.
// Main thread only.
class TableViewController : public ViewController {
 public:
  explicit TableViewController(TableViewStyle style = TableViewStyle::kPlain);
  ~TableViewController() override;

  // The screen's view (loaded on first call).
  TableView* tableView();

  // Each time the table has placed its rows: after a scroll, a change of size and a reload.
  virtual void viewWillLayoutSubviews() {}
  // After each change of the table's content offset. The default runs the extension's scroll
  // check; a screen that overrides it handles its scrolls alone.
  virtual void scrollViewDidScroll(ScrollView& scrollView);

  // What a category adds to every table view controller. Empty members do nothing.
  struct Extension {
    std::function<void(TableViewController&)> viewDidLoad;
    std::function<void(TableViewController&)> viewWillLayoutSubviews;
    std::function<void(TableViewController&, ScrollView&)> scrollViewDidScroll;
  };
  // Replaces the installed extension (none until a category installs one).
  static void installExtension(Extension extension);

  // Values that categories keep on this screen, by name; an empty value when none is set.
  std::any& attachedValue(const std::string& key) { return attached_[key]; }

  void loadView() override;

 private:
  class Table;
  void tableDidLayout();

  const TableViewStyle style_;
  std::map<std::string, std::any> attached_;
  bool extensionLoaded_ = false;
  bool inLayoutHooks_ = false;
};

}  // namespace qkl

#endif  // QKL_UI_TABLEVIEWCONTROLLER_H_
