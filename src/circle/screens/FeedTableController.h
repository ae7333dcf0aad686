#ifndef QKL_CIRCLE_SCREENS_FEEDTABLECONTROLLER_H_
#define QKL_CIRCLE_SCREENS_FEEDTABLECONTROLLER_H_

#include <QPointer>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/screens/FeedLayoutManager.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "common/screens/LayoutTableView.h"
#include "ui/ViewController.h"

namespace qkl {

// A screen of posts, one table section per post, each laid out by its FeedLayoutManager on a
// LayoutTableView with the feed cells' margins. The screens that list posts build on it.
// Main thread only.
class FeedTableController : public ViewController, public FeedActionHost, protected TableViewDataSource,
                            protected TableViewDelegate {
 public:
  FeedTableController();
  ~FeedTableController() override;

  LayoutTableView* tableView() const { return table_; }
  const std::vector<std::shared_ptr<FeedLayoutManager>>& layouts() const { return layouts_; }
  // Shows `layouts` (laid out against the table when asked) and reloads the table.
  void setLayouts(std::vector<std::shared_ptr<FeedLayoutManager>> layouts);
  // The same with rows of other kinds among the posts (one section each).
  void setCellLayouts(std::vector<std::shared_ptr<CellLayout>> layouts);
  const std::vector<std::shared_ptr<CellLayout>>& cellLayouts() const { return cells_; }
  // The rows each changed layout showed before its change: FeedLayoutManager::rowLooks() for
  // posts, nothing for rows of other kinds.
  using ChangedLayouts = std::unordered_map<const CellLayout*, std::vector<std::string>>;
  // Shows `layouts` in place of the current ones and tells the table only what differs, so that
  // the rows left alone keep their cells (moved when rows above them change height): a run of
  // sections removed and one added among the same layouts, and, within the layouts of `changed`,
  // the rows whose look differs (rows of other kinds: their whole section). A list with no
  // layout in common with the shown one reloads the table.
  void updateCellLayouts(std::vector<std::shared_ptr<CellLayout>> layouts, const ChangedLayouts& changed);
  // The same when the caller knows the run that changed: `gone` sections from `head` on give way
  // to `layouts`; the others stay as they are.
  void spliceCellLayouts(size_t head, size_t gone, std::vector<std::shared_ptr<CellLayout>> layouts,
                         const ChangedLayouts& changed);
  // The same for a change within the shown layouts only (no section comes or goes): `changed`
  // names the sections whose rows changed, with what their rows showed before.
  void updateRowsOf(const std::vector<std::pair<size_t, std::vector<std::string>>>& changed);
  // The post rows of a section, or nullptr for rows of another kind.
  FeedLayoutManager* feedRowsOf(size_t section) const {
    return section < feedRows_.size() ? feedRows_[section] : nullptr;
  }

  FeedActionViewModel* feedActionViewModel() override { return nullptr; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  void heightsForRows(TableView& table, int section, std::span<double> heights) override;

 private:
  CellLayout* layoutOf(int section);
  // Tells the table which rows of a changed section differ from what they showed (`was`): its
  // index `before` the change and `now`.
  void tellRowChanges(int before, int now, const std::vector<std::string>& was);
  void assignCellLayouts(std::vector<std::shared_ptr<CellLayout>> layouts);

  // The view may go before the screen.
  QPointer<LayoutTableView> table_;
  std::vector<std::shared_ptr<FeedLayoutManager>> layouts_;
  std::vector<std::shared_ptr<CellLayout>> cells_;
  // Each section's post rows, or none for rows of other kinds (the table asks for every row's
  // height: no cast each time).
  std::vector<FeedLayoutManager*> feedRows_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_FEEDTABLECONTROLLER_H_
