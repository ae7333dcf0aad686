#ifndef QKL_REPORTS_SCREENS_QKLBEHAVEBROWSEVIEWCONTROLLER_H_
#define QKL_REPORTS_SCREENS_QKLBEHAVEBROWSEVIEWCONTROLLER_H_

#include <QPointer>
#include <map>
#include <memory>
#include <string>

#include "common/RouteValue.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "common/screens/QKLPayGuide.h"
#include "foundation/Disposable.h"
#include "reports/QKLBehaveBrowseViewModel.h"
#include "reports/screens/QKLBehaveBrowseViews.h"
#include "reports/screens/ReportScreenServices.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

// The behaviour reports of one class as a grid: a section per pupil with its head (pupil, totals
// of the two leading kinds of mark, comment count), a cell per subject, and the teacher comments
// under an expanded report. Around it the legend, the tip bar, the buy guide, the empty state,
// the class picker in the title and, for a teacher who can record, the button "登记".
// The grid's rows are the table's rows, each holding one row of cells, so that only the rows on
// screen have views.
// Main thread only.
class QKLBehaveBrowseViewController : public ViewController,
                                      public TableViewDataSource,
                                      public TableViewDelegate,
                                      public RouteTarget {
 public:
  static constexpr double kMinimumCellWidth = 74;
  static constexpr double kItemHeight = 64;

  static std::shared_ptr<QKLBehaveBrowseViewController> instantiate(ReportScreenServices services);
  ~QKLBehaveBrowseViewController() override;

  int64_t classId() const { return classId_; }
  void setClassId(int64_t classId) { classId_ = classId; }
  const std::string& subTitle() const { return subTitle_; }
  void setSubTitle(std::string subTitle) { subTitle_ = std::move(subTitle); }
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  QKLBehaveBrowseViewModel* viewModel() const { return viewModel_.get(); }
  int defaultColumCount() const { return defaultColumCount_; }
  QKLPayGuide* guide() const { return guide_; }
  TableView* collectionView() const { return table_; }
  QKLBehaveLegendView* legendView() const { return legend_; }
  View* tipView() const { return tipView_; }
  QKLNavigationTitleView* titleView() const { return titleView_; }

  void refreshReport();
  void resetRightbutton();
  void showTipViewWithTipString(const QString& text);
  void hideTipView();
  void tipViewTouched();
  void removeGuideView();
  void initForStaffRole();
  void initExceptStaffRole();
  // The width of the section's cells and how many share a grid row.
  double itemWidthForSection(int section, int* perRow);
  void chooseClass(int64_t classId, const std::string& name);

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView& table, int section) override;
  double heightForFooter(TableView& table, int section) override;
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;
  TableViewHeaderFooterView* viewForFooter(TableView& table, int section) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  explicit QKLBehaveBrowseViewController(ReportScreenServices services);
  void pageArrived();
  void showPage();
  void loadFailed(const Error& error);
  void openCategories();
  void showClassPicker(bool up);
  void reloadGrid();
  void push(std::shared_ptr<ViewController> screen);
  double availableWidth() const;

  const ReportScreenServices services_;
  int64_t classId_ = 0;
  std::string subTitle_;
  std::unique_ptr<QKLBehaveBrowseViewModel> viewModel_;
  int defaultColumCount_ = 1;
  double defaultItemWidth_ = 0;
  QPointer<QKLPayGuide> guide_;
  QPointer<TableView> table_;
  QPointer<QKLBehaveLegendView> legend_;
  QPointer<View> tipView_;
  QPointer<Label> tipLabel_;
  double tipsHeight_ = 0;
  QPointer<QKLNavigationTitleView> titleView_;
  // Footer heights by the comments they were measured for (held, so no other list takes the
  // address) at a width: a section's height is measured once, until its report or the width change.
  struct FooterHeight {
    std::shared_ptr<const QKLBehaveCollectionFooter::Comments> comments;
    double width = 0;
    double height = 0;
  };
  std::map<const void*, FooterHeight> footerHeights_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ScopedDisposable subscriptions_;
  ScopedDisposable loading_;
  // Leaves on a completed role switch; declared last, so it ends first.
  ScopedDisposable closing_;
};

}  // namespace qkl

#endif  // QKL_REPORTS_SCREENS_QKLBEHAVEBROWSEVIEWCONTROLLER_H_
