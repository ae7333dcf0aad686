#ifndef QKL_COMMON_SCREENS_LAYOUTCONTROLLER_H_
#define QKL_COMMON_SCREENS_LAYOUTCONTROLLER_H_

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/LayoutViewModel.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace qkl {

class NavigationController;

// The generic table screen of declarative layouts: shows whatever CellLayoutStorage its view
// model publishes. Rows name their cells by reuse identifier; the cells a screen may use come
// from its storyboard, a named set of cell classes registered with registerStoryboard().
//
// On load: the view model gets the view's width, its viewDidLoad block runs, then
// buildLayoutStorage(); every storage published from then on (the current one at once) sets the
// table header and footer and reloads the table. Row heights come from a template cell of the
// row's identifier filled by the row's configCell block (its sizeThatFits), cached per row until
// the next storage. The view model is active while the screen is on screen.
// Main thread only.
class LayoutController : public ViewController, private TableViewDataSource, private TableViewDelegate {
 public:
  // The cells of a storyboard: a factory per reuse identifier.
  using CellFactory = std::function<TableViewCell*()>;
  using Storyboard = std::map<std::string, CellFactory>;

  // A factory of T for `identifier`, made as T(identifier).
  template <typename T>
  static std::pair<const std::string, CellFactory> cell(const std::string& identifier) {
    return {identifier, [identifier]() -> TableViewCell* { return new T(identifier); }};
  }

  LayoutController();
  ~LayoutController() override;

  // Storyboards by name ("Table", "TeacherProfile"...). A later registration replaces an
  // earlier one.
  static void registerStoryboard(const std::string& name, Storyboard storyboard);
  static bool hasStoryboard(const std::string& name);
  // A controller of the named storyboard showing `viewModel`; nullptr (logged) for an unknown
  // storyboard or no view model.
  static std::shared_ptr<LayoutController> instantiateWithStoryboardName(const std::string& name,
                                                                         std::shared_ptr<LayoutViewModel> viewModel);
  // The screen a layout link opens ("<scheme>://layout?viewModel=...&storyboard=..."); nullptr
  // (logged) when the link is refused (see LayoutLink::parse) or names no registered storyboard.
  static std::shared_ptr<LayoutController> instantiateWithLayoutLink(const std::string& url);
  // The same inside a new navigation controller (the profile tab is made so).
  static std::shared_ptr<NavigationController> instantiateNavWithStoryboardName(const std::string& name,
                                                                                std::shared_ptr<LayoutViewModel> viewModel);

  const std::shared_ptr<LayoutViewModel>& viewModel() const { return viewModel_; }
  // REQUIRES: before the view loads.
  void setViewModel(std::shared_ptr<LayoutViewModel> viewModel) { viewModel_ = std::move(viewModel); }

  TableView* tableView() const { return table_; }
  // Applies the current storage's table header and footer to the table.
  void configHeaderAndFooter();

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  // TableViewDataSource
  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  std::string titleForHeader(TableView& table, int section) override;
  // TableViewDelegate
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView& table, int section) override;
  double heightForFooter(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

  void show(const std::shared_ptr<CellLayoutStorage>& storage);
  TableViewCell* templateCell(const std::string& identifier);

  Storyboard storyboard_;
  std::shared_ptr<LayoutViewModel> viewModel_;
  std::shared_ptr<CellLayoutStorage> shown_;
  // The view may go with its window before the controller does.
  QPointer<TableView> table_;
  std::map<std::string, std::unique_ptr<TableViewCell>> templates_;
  std::map<IndexPath, double> heights_;
  int heightsWidth_ = -1;  // the table width `heights_` were measured at
  ScopedDisposable storageObservation_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_LAYOUTCONTROLLER_H_
