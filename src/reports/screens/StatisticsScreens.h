#ifndef QKL_REPORTS_SCREENS_STATISTICSSCREENS_H_
#define QKL_REPORTS_SCREENS_STATISTICSSCREENS_H_

#include <QPointer>
#include <memory>
#include <string>

#include "common/screens/QKLC4BSegmentItemView.h"
#include "foundation/Disposable.h"
#include "reports/StatisticsViewModels.h"
#include "reports/screens/QKLBarChartView.h"
#include "reports/screens/ReportScreenServices.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/TableViewHeaderFooterView.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace qkl {

constexpr uint32_t kThisWeekRgb = 0xFEB238;
constexpr uint32_t kLastWeekRgb = 0x039FE9;

// A teacher of a statistics top list and the count beside the name.
class QKLC4BTopTeachersCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "C4BTopTeachersCell";
  QKLC4BTopTeachersCell();
  Label* name() const { return name_; }
  Label* number() const { return number_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* name_;
  Label* number_;
};

// The title over a statistics top list.
class QKLC4BTopTeacherHeaderView : public TableViewHeaderFooterView {
 public:
  static constexpr const char* kIdentifier = "QKLC4BTopTeacherHeader";
  QKLC4BTopTeacherHeaderView();
  Label* title() const { return title_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* title_;
};

// The chart area: its title, the legends of both series and the chart.
class QKLCount4BehaviorGraphicView : public View {
 public:
  explicit QKLCount4BehaviorGraphicView(QWidget* parent = nullptr);
  Label* title() const { return title_; }
  Label* thisWeek() const { return thisWeek_; }
  Label* lastWeek() const { return lastWeek_; }
  QKLBarChartView* chart() const { return chart_; }
  // Replaces the chart by a new one of `width` showing `data`.
  void resetChart(BarChartData data, int width);

 protected:
  void layoutSubviews() override;

 private:
  Label* title_;
  View* thisDot_;
  Label* thisWeek_;
  View* lastDot_;
  Label* lastWeek_;
  QPointer<QKLBarChartView> chart_;
};

// The head of the behaviour statistics: the date, the two figures and the chart.
class QKLCount4BehaviorHeaderView : public View {
 public:
  static constexpr int kHeight = 380;
  explicit QKLCount4BehaviorHeaderView(QWidget* parent = nullptr);
  Label* date() const { return date_; }
  QKLC4BSegmentItemView* teachers() const { return teachers_; }
  QKLC4BSegmentItemView* classes() const { return classes_; }
  QKLCount4BehaviorGraphicView* graphicView() const { return graphic_; }

 protected:
  void layoutSubviews() override;

 private:
  View* timeView_;
  Label* date_;
  QKLC4BSegmentItemView* teachers_;
  QKLC4BSegmentItemView* classes_;
  QKLCount4BehaviorGraphicView* graphic_;
};

// How much the school's teachers used behaviour recording: figures of teachers and classes, this
// week against last week for the chosen one, and the teachers who used it most. "本周详情" opens
// the class list. School staff only (the server decides).
// Main thread only.
class QKLCount4BehaviorController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static std::shared_ptr<QKLCount4BehaviorController> instantiate(ReportScreenServices services);
  ~QKLCount4BehaviorController() override;

  QKLCount4BehaviorViewModel* viewModel() const { return viewModel_.get(); }
  TableView* tableView() const { return table_; }
  QKLCount4BehaviorHeaderView* headerView() const { return header_; }
  // 2: teachers, 1: classes.
  int findSelectedItemNo() const;
  void choose(bool teachers);
  void resetChartView();
  void openClassList();

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override { return 44; }
  double heightForHeader(TableView& table, int section) override { return 56; }
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  explicit QKLCount4BehaviorController(ReportScreenServices services);
  void loaded();

  const ReportScreenServices services_;
  std::unique_ptr<QKLCount4BehaviorViewModel> viewModel_;
  QPointer<TableView> table_;
  QPointer<QKLCount4BehaviorHeaderView> header_;
  ScopedDisposable subscriptions_;
  // Leaves on a completed role switch; declared last, so it ends first.
  ScopedDisposable closing_;
};

// A count button of the homework statistics: the count over its name; selected it has a green
// outline and an arrow under its bottom edge, else a dashed grey outline.
class StatisticsItemButton : public Button {
 public:
  explicit StatisticsItemButton(QWidget* parent = nullptr);
  int64_t count() const { return count_; }
  void setCount(int64_t count);
  const std::string& name() const { return name_; }
  void setName(const std::string& name);
  Label* countLabel() const { return countLabel_; }
  Label* nameLabel() const { return nameLabel_; }
  ImageView* arrowImageView() const { return arrow_; }
  // Whether the dashed outline is drawn (not selected).
  bool drawsDashedOutline() const { return !isSelected(); }
  void setSelected(bool selected);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  int64_t count_ = 0;
  std::string name_;
  Label* countLabel_;
  Label* nameLabel_;
  ImageView* arrow_;
};

// The head of the homework statistics: the date, three count buttons and the chart of the chosen
// count with its legends.
class StatisticsChartHeader : public View {
 public:
  static constexpr int kHeight = 390;
  explicit StatisticsChartHeader(QWidget* parent = nullptr);
  const std::shared_ptr<QKLHomeworkCount>& homeworkStatistics() const { return statistics_; }
  void setHomeworkStatistics(std::shared_ptr<QKLHomeworkCount> statistics);
  Label* todayLabel() const { return todayLabel_; }
  StatisticsItemButton* itemButton(int number) const;
  Label* chartTitleLabel() const { return chartTitleLabel_; }
  Label* chartData1Title() const { return chartData1Title_; }
  Label* chartData2Title() const { return chartData2Title_; }
  QKLBarChartView* chart() const { return chart_; }
  // 2 or 3 when that button is selected, else 1.
  int findSelectedItemNo() const;
  void press(int number);
  void resetChartTitle();
  void resetChartView();

 protected:
  void layoutSubviews() override;

 private:
  std::shared_ptr<QKLChart> chosenChart() const;

  std::shared_ptr<QKLHomeworkCount> statistics_;
  Label* todayLabel_;
  StatisticsItemButton* buttons_[3];
  Label* chartTitleLabel_;
  Label* chartData1Title_;
  Label* chartData2Title_;
  View* dot1_;
  View* dot2_;
  QPointer<QKLBarChartView> chart_;
};

// The school's homework: three counts, this week against last week for the chosen one, the
// teachers who published most; the bar button opens the class list. School staff only.
// Main thread only.
class HomeworkStatisticsController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static std::shared_ptr<HomeworkStatisticsController> instantiate(ReportScreenServices services);
  ~HomeworkStatisticsController() override;

  HomeworkStatisticsViewModel* viewModel() const { return viewModel_.get(); }
  TableView* tableView() const { return table_; }
  StatisticsChartHeader* header() const { return header_; }
  void openClassList();

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override { return 44; }
  double heightForHeader(TableView& table, int section) override { return 56; }
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  explicit HomeworkStatisticsController(ReportScreenServices services);

  const ReportScreenServices services_;
  std::unique_ptr<HomeworkStatisticsViewModel> viewModel_;
  QPointer<TableView> table_;
  QPointer<StatisticsChartHeader> header_;
  ScopedDisposable subscriptions_;
  // Leaves on a completed role switch; declared last, so it ends first.
  ScopedDisposable closing_;
};

// One class of a statistics class list with its count.
class QKLClassListCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLClassListCell";
  QKLClassListCell();
  Label* nameLabel() const { return nameLabel_; }
  Label* subTitleLabel() const { return subTitleLabel_; }
  ImageView* rightArrow() const { return rightArrow_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* nameLabel_;
  Label* subTitleLabel_;
  ImageView* rightArrow_;
};

// The column titles over a statistics class list.
class QKLClassListHeader : public TableViewHeaderFooterView {
 public:
  static constexpr const char* kIdentifier = "QKLClassListHeader";
  QKLClassListHeader();
  Label* rightLabel() const { return rightLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* leftLabel_;
  Label* rightLabel_;
};

// The usage statistics class by class: homework (type 0; a row opens the class's homework) or
// behaviour (type 1; rows cannot be chosen). Pulling the list down loads it again.
// Main thread only.
class QKLStatisticClassListViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static std::shared_ptr<QKLStatisticClassListViewController> instantiateWhithType(ReportScreenServices services, unsigned type);
  ~QKLStatisticClassListViewController() override;

  unsigned type() const { return type_; }
  QKLStatisticHomeworkClassListModel* viewModel() const { return viewModel_.get(); }
  TableView* tableView() const { return table_; }
  void refresh();

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override { return 48; }
  double heightForHeader(TableView& table, int section) override { return 38; }
  double heightForFooter(TableView& table, int section) override { return 0.1; }
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  QKLStatisticClassListViewController(ReportScreenServices services, unsigned type);

  const ReportScreenServices services_;
  const unsigned type_;
  std::unique_ptr<QKLStatisticHomeworkClassListModel> viewModel_;
  QPointer<TableView> table_;
  ScopedDisposable loading_;
  // Leaves on a completed role switch; declared last, so it ends first.
  ScopedDisposable closing_;
};

}  // namespace qkl

#endif  // QKL_REPORTS_SCREENS_STATISTICSSCREENS_H_
