#ifndef QKL_COURSE_SCREENS_COURSECONTROLLER_H_
#define QKL_COURSE_SCREENS_COURSECONTROLLER_H_

#include <memory>
#include <optional>
#include <vector>

#include <QPointF>
#include <QPointer>

#include "course/CourseViewModel.h"
#include "course/screens/CourseScreenServices.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

class CourseItemCell;
class View;

// The course tab: the course banners on top, then each configured module's title and its entries
// three to a row, with their unread marks. Loads each time its tab is selected (not when a page
// pushed above it closes) and comes back scrolled where it was left; shows the stored modules at
// once, a loading tip while it has none, and a failure tip with "刷新" when loading failed
// without any. Every role's third tab.
// Main thread only.
class CourseController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr const char* kLoading = "正在加载学习资源...";
  static constexpr const char* kFailed = "对不起，加载失败了...";
  static constexpr const char* kRetry = "刷新";
  static constexpr double kItemHeight = 100;
  static constexpr const char* kGuideKey = "course_homeworkReview";
  static constexpr const char* kGuideVersion = "4.1.0";

  explicit CourseController(CourseScreenServices services);
  ~CourseController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // Loads the modules (the tab's selection and the retry button).
  void load();

  TableView* tableView() const { return table_; }
  const std::shared_ptr<CourseViewModel>& courseModel() const { return courseModel_; }
  QWidget* footerView() const { return footerView_; }
  const std::vector<QPointer<CourseItemCell>>& cells() const { return cells_; }
  double getCollectionViewHeight() const;

  int numberOfRows(TableView& table, int section) override { return 0; }
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override { return nullptr; }
  // Remembers where the page was scrolled to, for its next appearance.
  void didScroll(TableView& table) override;

 private:
  void setTableHeadView();
  // Points the homework-review guide at `cell` once, 0.3 s later, while this page is on top.
  void showFeatureGuideViewIfNeedWithCell(CourseItemCell* cell);
  QWidget* guideHost() const;
  // Rebuilds the grid of the current modules and gives the footer its height.
  void reloadGrid();
  void layoutGrid();

  CourseScreenServices services_;
  std::shared_ptr<CourseViewModel> courseModel_;
  QPointer<TableView> table_;
  QPointer<View> footerView_;
  QPointer<QWidget> bannerView_;
  BannerStrip banner_;
  std::vector<QPointer<QWidget>> headers_;
  std::vector<QPointer<CourseItemCell>> cells_;
  ScopedDisposable following_;
  ScopedDisposable loads_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The table's offset as last scrolled; none before the first scroll.
  std::optional<QPointF> point_;
  bool selectedAsTab_ = false;
};

}  // namespace qkl

#endif  // QKL_COURSE_SCREENS_COURSECONTROLLER_H_
