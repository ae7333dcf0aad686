/*
 * Builds the statistics screens for behaviour and homework, the class list behind them, and the
 * header views and cells they use. Both statistics screens work alike: viewDidLoad() creates the
 * view model and subscribes, completion fills a table header and reloads the table, and the table
 * callbacks read the view model again. The chosen figure is stored nowhere but in the selected
 * state of the buttons, so selection must change before title and chart are rebuilt from it. A
 * choice replaces the chart view with a new one. The bar button opens the class list with type 1
 * for behaviour or 0 for homework, and that type decides its model, texts and whether a row opens
 * a screen.
 */
#include "reports/screens/StatisticsScreens.h"

#include <QPainter>
#include <QPainterPath>

#include "common/RouteValue.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/StatusOverlay.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "ui/BarButtonItem.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

namespace {

const QColor kStatisticsGreen(0x39, 0xb5, 0x4a);
// As bytes this is about 182, 228, 184.
const QColor kPaleGreen = QColor::fromRgbF(0.7137f, 0.8941f, 0.7216f);

// QColor::fromRgb ignores the alpha byte, so a plain 0x999999 gives an opaque colour.
QColor rgb(uint32_t value) { return QColor::fromRgb(static_cast<QRgb>(value)); }

// The label belongs to `parent` through Qt's ownership, so callers keep plain pointers and do not
// delete it.
Label* makeLabel(QWidget* parent, double points, const QColor& color, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new Label(parent);
  label->setTextFont(systemFont(points));
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  return label;
}

View* makeDot(QWidget* parent, uint32_t color) {
  auto* dot = new View(parent);
  dot->setBackgroundColor(rgb(color));
  return dot;
}

// The chart's width: the window's less 10 points each side.
int chartWidth(const QWidget* view) {
  // The window counts rather than the view, which may not have its final size yet. A window 375
  // wide gives 355; without any usable width the result is 1, never zero or negative.
  const QWidget* top = view ? view->window() : nullptr;
  const int width = top && top->width() > 0 ? top->width() : (view ? view->width() : 0);
  return std::max(1, width - 20);
}

// A text bar button in the system font of 15 points, green, pale while pressed or off.
std::shared_ptr<BarButtonItem> textButton(const std::string& title, std::function<void()> action) {
  // The button is built when the item calls this maker with a parent, so the title is captured by
  // copy.
  return BarButtonItem::withCustomView(
      [title](QWidget* parent) -> QAbstractButton* {
        auto* button = new Button(parent);
        button->setTitle(title);
        button->setTitleFont(systemFont(15));
        button->setTitleColor(kStatisticsGreen);
        button->setTitleColor(kPaleGreen, ControlState::kHighlighted);
        button->setTitleColor(kPaleGreen, ControlState::kDisabled);
        button->setAccessibleName(QString::fromStdString(title));
        // Comes after title and font, since the fitting size depends on both.
        button->sizeToFit();
        return button;
      },
      std::move(action));
}

}  // namespace

QKLC4BTopTeachersCell::QKLC4BTopTeachersCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  // Rows of the top list open nothing, so a tap leaves no highlight.
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  name_ = makeLabel(contentView(), 15, QColor(0x33, 0x33, 0x33));
  number_ = makeLabel(contentView(), 14, QColor(0x99, 0x99, 0x99), Qt::AlignRight | Qt::AlignVCenter);
}

void QKLC4BTopTeachersCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  // Name and number split the row in halves with a margin of 15 outside. At a width of 375 the
  // name spans 15 to 187 and the number 187 to 359, the odd point being lost in the division.
  name_->setGeometry(15, 0, std::max(0, w / 2 - 15), h);
  number_->setGeometry(w / 2, 0, std::max(0, w / 2 - 15), h);
}

QKLC4BTopTeacherHeaderView::QKLC4BTopTeacherHeaderView() : TableViewHeaderFooterView(kIdentifier) {
  setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  title_ = makeLabel(this, 15, QColor(0x33, 0x33, 0x33));
}

// The title starts 12 points down, which leaves a grey strip between it and what comes above.
void QKLC4BTopTeacherHeaderView::layoutSubviews() { title_->setGeometry(15, 12, std::max(0, width() - 30), height() - 12); }

QKLCount4BehaviorGraphicView::QKLCount4BehaviorGraphicView(QWidget* parent) : View(parent) {
  setBackgroundColor(Qt::white);
  title_ = makeLabel(this, 15, QColor(0x33, 0x33, 0x33));
  thisDot_ = makeDot(this, kThisWeekRgb);
  thisWeek_ = makeLabel(this, 12, QColor(0x66, 0x66, 0x66));
  lastDot_ = makeDot(this, kLastWeekRgb);
  lastWeek_ = makeLabel(this, 12, QColor(0x66, 0x66, 0x66));
  chart_ = new QKLBarChartView(this);
}

// Replaces the chart instead of feeding new data to the old one. The new chart takes over position
// and height, while `width` is a proposal that layoutSubviews() cuts to the space inside the
// margins.
void QKLCount4BehaviorGraphicView::resetChart(BarChartData data, int width) {
  QRect frame = chart_ ? chart_->geometry() : QRect();
  // The old chart goes at the next turn of the event loop; until then it must not cover the view.
  if (chart_) {
    chart_->hide();
    chart_->deleteLater();
  }
  chart_ = new QKLBarChartView(this);
  chart_->setData(std::move(data));
  chart_->setGeometry(frame.x(), frame.y(), width, frame.height());
  // Qt does not show a child added to a visible parent by itself.
  chart_->show();
  setNeedsLayout();
}

// The legend is placed from the right edge, so the title gives way on narrow screens. At a width
// of 375 the dots start at 252 and 317, their labels at 265 and 330, and the title ends at 235.
// The dots are centred on the labels: both have their middle at y = 20.
void QKLCount4BehaviorGraphicView::layoutSubviews() {
  const int w = width();
  title_->setGeometry(10, 8, std::max(0, w - 150), 24);
  lastWeek_->setGeometry(w - 45, 8, 40, 24);
  lastDot_->setGeometry(w - 58, 16, 8, 8);
  thisWeek_->setGeometry(w - 110, 8, 40, 24);
  thisDot_->setGeometry(w - 123, 16, 8, 8);
  // A chart that already has a width keeps it up to the inner width; one without takes the inner
  // width. The 48 points are the 40 above the chart and 8 below.
  if (chart_) chart_->setGeometry(10, 40, chart_->width() > 0 ? std::min(chart_->width(), w - 20) : w - 20, std::max(0, height() - 48));
}

QKLCount4BehaviorHeaderView::QKLCount4BehaviorHeaderView(QWidget* parent) : View(parent) {
  setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  timeView_ = new View(this);
  timeView_->setBackgroundColor(Qt::white);
  date_ = makeLabel(timeView_, 13, QColor(0x99, 0x99, 0x99));
  teachers_ = new QKLC4BSegmentItemView(this);
  teachers_->info()->setText(QStringLiteral("使用老师数"));
  teachers_->icon()->setImage(Image::named("icon_friends"));
  // The caption sits in a separate label, so the button that takes the tap needs the same words as
  // its accessible name.
  teachers_->button()->setAccessibleName(QStringLiteral("使用老师数"));
  classes_ = new QKLC4BSegmentItemView(this);
  classes_->info()->setText(QStringLiteral("使用班级数"));
  classes_->icon()->setImage(Image::named("icon_class"));
  classes_->button()->setAccessibleName(QStringLiteral("使用班级数"));
  graphic_ = new QKLCount4BehaviorGraphicView(this);
}

void QKLCount4BehaviorHeaderView::layoutSubviews() {
  const int w = width();
  timeView_->setGeometry(0, 0, w, 36);
  date_->setGeometry(15, 0, std::max(0, w - 30), 36);
  // The 45 points are three gaps of 15: left, middle and right. At a width of 375 each item is 165
  // wide, classes from 15 to 180 and teachers from 195 to 360.
  const int itemWidth = (w - 45) / 2;
  classes_->setGeometry(15, 48, itemWidth, 84);
  teachers_->setGeometry(30 + itemWidth, 48, itemWidth, 84);
  // Starts 12 points below the items, which end at 132, and stops 10 points before the bottom,
  // where the grey background shows.
  graphic_->setGeometry(0, 144, w, height() - 154);
}

std::shared_ptr<QKLCount4BehaviorController> QKLCount4BehaviorController::instantiate(ReportScreenServices services) {
  auto screen = std::shared_ptr<QKLCount4BehaviorController>(new QKLCount4BehaviorController(std::move(services)));
  // Done after construction because the subscription needs a shared_ptr to the screen.
  screen->closing_ += screen->services_.closeOnRoleSwitch(screen);
  return screen;
}

QKLCount4BehaviorController::QKLCount4BehaviorController(ReportScreenServices services) : services_(std::move(services)) {
  setHidesBottomBarWhenPushed(true);
  setTitle("在校表现统计");
}

QKLCount4BehaviorController::~QKLCount4BehaviorController() {
  // The header waits outside the table until the statistics arrive.
  if (header_ && !header_->parent()) delete header_.data();
}

// The header is created here but not yet given to the table, so that viewDidLoad() can attach the
// tap actions while the table is still without a head.
void QKLCount4BehaviorController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->setSeparatorColor(QColor(0xdd, 0xdd, 0xdd));
  table_->registerCell(QKLC4BTopTeachersCell::kIdentifier, [] { return new QKLC4BTopTeachersCell(); });
  table_->registerHeaderFooter(QKLC4BTopTeacherHeaderView::kIdentifier, [] { return new QKLC4BTopTeacherHeaderView(); });
  header_ = new QKLCount4BehaviorHeaderView();
  // A widget without a parent would open as a window of its own when shown, so it stays hidden
  // until loaded() uses it.
  header_->hide();
  setView(table_);
}

void QKLCount4BehaviorController::viewDidLoad() {
  // Must come before the data source is set. numberOfSections() copes with a missing model, but
  // the other table callbacks use it unchecked.
  viewModel_ = std::make_unique<QKLCount4BehaviorViewModel>(services_.models);
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->setTableHeaderView(nullptr);
  header_->teachers()->button()->setTapAction([this] { choose(true); });
  header_->classes()->button()->setTapAction([this] { choose(false); });
  navigationItem()->setRightBarButtonItems({textButton("本周详情", [this] { openClassList(); })});
  showLoading(table_, QStringLiteral("加载中..."));
  // The values themselves are ignored: the view model keeps the result, and completion is the sign
  // to read it. After an error loaded() does not run, so the header stays out of the table.
  subscriptions_ += viewModel_->getCountForBehavior().subscribe(
      [](const std::shared_ptr<ProtocolStruct>&) {},
      [this](const Error& error) {
        if (table_) showOverlayTip(table_, QString::fromStdString(errorMessage(error)));
      },
      [this] { loaded(); });
}

// Moves the waiting header into the table and fills it. A completed request may still have left no
// statistics, in which case the texts are empty and the table has no section.
void QKLCount4BehaviorController::loaded() {
  if (!table_) return;
  dismissTip(table_);
  auto count = viewModel_->countForBehavior();
  // The classes figure is the one drawn first: its button, icon and title match.
  choose(false);
  header_->setParent(nullptr);
  header_->resize(table_->width(), QKLCount4BehaviorHeaderView::kHeight);
  // Undoes the hide() of loadView(); in Qt an explicitly hidden widget stays hidden even when its
  // parent is shown.
  header_->show();
  table_->setTableHeaderView(header_);
  header_->date()->setText(count ? count->time().value_or("") : std::string());
  header_->teachers()->number()->setText(count ? count->teacherCount().value_or("") : std::string());
  header_->classes()->number()->setText(count ? count->classCount().value_or("") : std::string());
  // The legends name the class chart's series, whichever figure is chosen later.
  auto classChart = count ? count->classChart() : nullptr;
  const auto legend = [](const std::shared_ptr<QKLColumnData>& column) {
    return column ? column->title().value_or("") : std::string();
  };
  header_->graphicView()->thisWeek()->setText(legend(classChart ? classChart->data1() : nullptr));
  header_->graphicView()->lastWeek()->setText(legend(classChart ? classChart->data2() : nullptr));
  table_->reloadData();
}

// 2 stands for teachers and 1 for classes; 1 is also the answer when neither button is selected.
int QKLCount4BehaviorController::findSelectedItemNo() const {
  return header_ && header_->teachers()->button()->isSelected() ? 2 : 1;
}

// Sets both buttons first, because resetChartView() asks findSelectedItemNo() which chart to draw.
// The title comes from that same chart, and the icon shows for the chosen figure alone.
void QKLCount4BehaviorController::choose(bool teachers) {
  header_->teachers()->button()->setSelected(teachers);
  header_->classes()->button()->setSelected(!teachers);
  auto count = viewModel_->countForBehavior();
  auto chart = count ? (teachers ? count->teacherChart() : count->classChart()) : nullptr;
  header_->graphicView()->title()->setText(chart ? chart->title().value_or("") : std::string());
  resetChartView();
  header_->teachers()->icon()->setVisible(teachers);
  header_->classes()->icon()->setVisible(!teachers);
}

void QKLCount4BehaviorController::resetChartView() {
  auto count = viewModel_->countForBehavior();
  auto chart = count ? (findSelectedItemNo() == 2 ? count->teacherChart() : count->classChart()) : nullptr;
  // `chart` keeps the data alive during the call, as barChartData() receives a bare pointer. The
  // width is measured at the table, which sits in the window, not at the header, which at first
  // has no parent.
  header_->graphicView()->resetChart(barChartData(chart.get(), kThisWeekRgb, kLastWeekRgb), chartWidth(table_));
}

void QKLCount4BehaviorController::openClassList() {
  auto list = QKLStatisticClassListViewController::instantiateWhithType(services_, 1);
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(list, true);
}

// Without a top list there is no section at all, not an empty one. viewForHeader() and
// cellForRow() rely on this, as they use the statistics without a null check.
int QKLCount4BehaviorController::numberOfSections(TableView&) {
  auto count = viewModel_ ? viewModel_->countForBehavior() : nullptr;
  return count && count->topList() && !count->topList()->empty() ? 1 : 0;
}

int QKLCount4BehaviorController::numberOfRows(TableView&, int) {
  auto count = viewModel_->countForBehavior();
  return count && count->topList() ? static_cast<int>(count->topList()->size()) : 0;
}

TableViewCell* QKLCount4BehaviorController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLC4BTopTeachersCell*>(table.dequeueReusableCell(QKLC4BTopTeachersCell::kIdentifier));
  const auto& row = (*viewModel_->countForBehavior()->topList())[static_cast<size_t>(indexPath.row)];
  cell->name()->setText(row->teacherName().value_or(""));
  // The row's homeworkCount is shown as days on this screen: "12" becomes "使用12天".
  cell->number()->setText("使用" + row->homeworkCount().value_or("") + "天");
  return cell;
}

TableViewHeaderFooterView* QKLCount4BehaviorController::viewForHeader(TableView& table, int) {
  auto* header = static_cast<QKLC4BTopTeacherHeaderView*>(table.dequeueReusableHeaderFooterView(QKLC4BTopTeacherHeaderView::kIdentifier));
  header->title()->setText(viewModel_->countForBehavior()->topListTitle().value_or(""));
  return header;
}

// The labels are children of the button, but the arrow goes into the button's parent: it lies
// below the bottom edge, where a child would be clipped.
StatisticsItemButton::StatisticsItemButton(QWidget* parent) : Button(parent) {
  countLabel_ = makeLabel(this, 23, kStatisticsGreen, Qt::AlignCenter);
  nameLabel_ = makeLabel(this, 12, kStatisticsGreen, Qt::AlignCenter);
  arrow_ = new ImageView(Image::named("arrow_down"), parentWidget());
  for (QWidget* view : std::initializer_list<QWidget*>{countLabel_, nameLabel_, arrow_}) {
    // The labels cover parts of the button; letting mouse events through makes presses on them
    // reach the button.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  arrow_->hide();
}

void StatisticsItemButton::setCount(int64_t count) {
  count_ = count;
  countLabel_->setText(std::to_string(count));
}

void StatisticsItemButton::setName(const std::string& name) {
  name_ = name;
  nameLabel_->setText(name);
  setAccessibleName(QString::fromStdString(name));
}

// The arrow and the outline both depend on the selection, so the arrow is placed again and a
// repaint is requested.
void StatisticsItemButton::setSelected(bool selected) {
  Button::setSelected(selected);
  place();
  update();
}

void StatisticsItemButton::resizeEvent(QResizeEvent* event) {
  Button::resizeEvent(event);
  place();
}

// Positions the labels around the middle of the button and the arrow in the parent's coordinates.
// With a height of 80 the count spans 19 to 42 and the name 49 to 61.
void StatisticsItemButton::place() {
  const int w = width();
  const int h = height();
  countLabel_->setGeometry(0, h / 2 - 21, w, 23);
  nameLabel_->setGeometry(0, h / 2 + 9, w, 12);
  // The arrow sits under the bottom edge, in the parent, shown only while selected.
  if (arrow_->parentWidget() != parentWidget()) arrow_->setParent(parentWidget());
  // x() and y() are the button's position in the parent, which the arrow shares. For a button 105
  // wide and 80 high the arrow starts 46 to the right of its left edge and 90 below its top, so 10
  // below its bottom.
  arrow_->setGeometry(x() + (w - 12) / 2, y() + h + 10, 12, 13);
  // Not hidden itself: the header is often laid out before it is shown.
  arrow_->setVisible(isSelected() && !isHidden());
}

void StatisticsItemButton::paintEvent(QPaintEvent* event) {
  // The base class paints first, so the outline lies on top.
  Button::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  // A pen of width 1 is centred on its path; moving the path in by half a point keeps the whole
  // line inside the widget.
  outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  if (isSelected()) {
    painter.setPen(QPen(kStatisticsGreen, 1));
  } else {
    QPen dashed(rgb(0x999999), 1);
    // Qt counts dash lengths in pen widths, so at width 1 this is 6 drawn and 3 free.
    dashed.setDashPattern({6, 3});
    painter.setPen(dashed);
  }
  painter.drawPath(outline);
}

StatisticsChartHeader::StatisticsChartHeader(QWidget* parent) : View(parent) {
  setBackgroundColor(Qt::white);
  todayLabel_ = makeLabel(this, 13, QColor(0x99, 0x99, 0x99));
  for (int i = 0; i < 3; ++i) {
    buttons_[i] = new StatisticsItemButton(this);
    // Item numbers start at 1 while the array starts at 0; itemButton() turns them back. `i` is
    // captured by value, since the loop variable is gone when a tap comes.
    buttons_[i]->setTapAction([this, i] { press(i + 1); });
  }
  chartTitleLabel_ = makeLabel(this, 15, QColor(0x33, 0x33, 0x33));
  dot1_ = makeDot(this, kThisWeekRgb);
  chartData1Title_ = makeLabel(this, 12, QColor(0x66, 0x66, 0x66));
  dot2_ = makeDot(this, kLastWeekRgb);
  chartData2Title_ = makeLabel(this, 12, QColor(0x66, 0x66, 0x66));
  chart_ = new QKLBarChartView(this);
}

StatisticsItemButton* StatisticsChartHeader::itemButton(int number) const {
  return number >= 1 && number <= 3 ? buttons_[number - 1] : nullptr;
}

// Starts the header over with the first figure chosen. Names, counts and buttons share one index,
// so their order must stay the same, and it must also match the numbers in chosenChart(). Without
// statistics the counts are passed on as missing and the date is empty.
void StatisticsChartHeader::setHomeworkStatistics(std::shared_ptr<QKLHomeworkCount> statistics) {
  statistics_ = std::move(statistics);
  const char* const names[] = {"布置班级数", "布置老师数", "布置作业量"};
  const std::optional<std::string> counts[] = {statistics_ ? statistics_->classCount() : std::nullopt,
                                               statistics_ ? statistics_->teacherCount() : std::nullopt,
                                               statistics_ ? statistics_->homeworkCount() : std::nullopt};
  for (int i = 0; i < 3; ++i) {
    buttons_[i]->setCount(countFromText(counts[i]));
    buttons_[i]->setName(names[i]);
    // Selects the first button and clears the others before title and chart are rebuilt below,
    // because both read the selection.
    buttons_[i]->setSelected(i == 0);
  }
  todayLabel_->setText(statistics_ ? statistics_->time().value_or("") : std::string());
  resetChartTitle();
  resetChartView();
}

// The first item needs no test: it is also the answer when no button is selected.
int StatisticsChartHeader::findSelectedItemNo() const {
  if (buttons_[1]->isSelected()) return 2;
  if (buttons_[2]->isSelected()) return 3;
  return 1;
}

// A press on the item already chosen does nothing, so its chart is not rebuilt. Otherwise the loop
// leaves exactly one button selected, and title and chart follow from that.
void StatisticsChartHeader::press(int number) {
  StatisticsItemButton* pressed = itemButton(number);
  if (!pressed || pressed->isSelected()) return;
  for (StatisticsItemButton* button : buttons_) button->setSelected(button == pressed);
  resetChartTitle();
  resetChartView();
}

// The one place that maps the selection to data; title, legends and bars all take their chart from
// here and so cannot show different figures.
std::shared_ptr<QKLChart> StatisticsChartHeader::chosenChart() const {
  if (!statistics_) return nullptr;
  switch (findSelectedItemNo()) {
    case 2:
      return statistics_->teacherChart();
    case 3:
      return statistics_->homeworkChart();
    default:
      return statistics_->classChart();
  }
}

void StatisticsChartHeader::resetChartTitle() {
  auto chart = chosenChart();
  chartTitleLabel_->setText(chart ? chart->title().value_or("") : std::string());
  // The fallback is used when the column or its title is missing. A title that is present but
  // empty stays empty.
  const auto title = [](const std::shared_ptr<QKLColumnData>& column, const char* fallback) {
    return column && column->title() ? *column->title() : std::string(fallback);
  };
  chartData1Title_->setText(title(chart ? chart->data1() : nullptr, "本周"));
  chartData2Title_->setText(title(chart ? chart->data2() : nullptr, "上周"));
}

void StatisticsChartHeader::resetChartView() {
  QRect frame = chart_ ? chart_->geometry() : QRect();
  // The old chart goes at the next turn of the event loop; until then it must not cover the date.
  if (chart_) {
    chart_->hide();
    chart_->deleteLater();
  }
  chart_ = new QKLBarChartView(this);
  chart_->setData(barChartData(chosenChart().get(), kThisWeekRgb, kLastWeekRgb));
  // Position and height come from the replaced chart; layoutSubviews() then sets the final frame.
  // The new chart has to be shown explicitly, as Qt leaves children added to a visible parent
  // hidden.
  chart_->setGeometry(frame.x(), frame.y(), chartWidth(this), frame.height());
  chart_->show();
  setNeedsLayout();
}

void StatisticsChartHeader::layoutSubviews() {
  const int w = width();
  todayLabel_->setGeometry(15, 0, std::max(0, w - 30), 36);
  // The 60 points are four gaps of 15. At a width of 375 each button is 105 wide, and they start
  // at 15, 135 and 255.
  const int bw = (w - 60) / 3;
  for (int i = 0; i < 3; ++i) buttons_[i]->setGeometry(15 + i * (bw + 15), 46, bw, 80);
  // The buttons end at 126 and the arrow of the selected one spans 136 to 149, so the title at 150
  // starts right below it. Moving either the buttons or this line has to keep room for the arrow.
  chartTitleLabel_->setGeometry(10, 150, std::max(0, w - 150), 24);
  chartData2Title_->setGeometry(w - 45, 150, 40, 24);
  dot2_->setGeometry(w - 58, 158, 8, 8);
  chartData1Title_->setGeometry(w - 110, 150, 40, 24);
  dot1_->setGeometry(w - 123, 158, 8, 8);
  // The window may be wider than this view, so the width is also limited to the view's own inner
  // width. Below the chart 10 points stay free.
  if (chart_) chart_->setGeometry(10, 182, std::min(chartWidth(this), w - 20), std::max(0, height() - 192));
}

std::shared_ptr<HomeworkStatisticsController> HomeworkStatisticsController::instantiate(ReportScreenServices services) {
  auto screen = std::shared_ptr<HomeworkStatisticsController>(new HomeworkStatisticsController(std::move(services)));
  screen->closing_ += screen->services_.closeOnRoleSwitch(screen);
  return screen;
}

HomeworkStatisticsController::HomeworkStatisticsController(ReportScreenServices services) : services_(std::move(services)) {
  setHidesBottomBarWhenPushed(true);
  setTitle("今日作业统计");
}

// No header needs deleting here, unlike in the behaviour screen: this one is created just when it
// goes into the table.
HomeworkStatisticsController::~HomeworkStatisticsController() = default;

void HomeworkStatisticsController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->setSeparatorColor(QColor(0xdd, 0xdd, 0xdd));
  table_->registerCell(QKLC4BTopTeachersCell::kIdentifier, [] { return new QKLC4BTopTeachersCell(); });
  table_->registerHeaderFooter(QKLC4BTopTeacherHeaderView::kIdentifier, [] { return new QKLC4BTopTeacherHeaderView(); });
  setView(table_);
}

void HomeworkStatisticsController::viewDidLoad() {
  // Precedes the data source for the same reason as in the behaviour screen: the row and header
  // callbacks need the model.
  viewModel_ = std::make_unique<HomeworkStatisticsViewModel>(services_.models);
  table_->setDataSource(this);
  table_->setDelegate(this);
  navigationItem()->setRightBarButtonItems({textButton("班级详情", [this] { openClassList(); })});
  showLoading(table_, QStringLiteral("加载中..."));
  // Completion, not a value, builds the header, and it reads the result from the view model. After
  // an error there is a tip but no header.
  subscriptions_ += viewModel_->getHomeworkStatistics().subscribe(
      [](const std::shared_ptr<ProtocolStruct>&) {},
      [this](const Error& error) {
        if (table_) showOverlayTip(table_, QString::fromStdString(errorMessage(error)));
      },
      [this] {
        if (!table_) return;
        dismissTip(table_);
        auto statistics = viewModel_->homeworkStatistics();
        // Without a top list the head still shows; the list has no section then.
        header_ = new StatisticsChartHeader();
        // The size must be set before the statistics. The header has no parent yet, so it is its
        // own window and chartWidth() measures it: a table 375 wide gives a chart of 355.
        header_->resize(table_->width(), StatisticsChartHeader::kHeight);
        header_->setHomeworkStatistics(statistics);
        table_->setTableHeaderView(header_);
        table_->reloadData();
      });
}

void HomeworkStatisticsController::openClassList() {
  auto list = QKLStatisticClassListViewController::instantiateWhithType(services_, 0);
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(list, true);
}

// As in the behaviour screen, an empty top list means no section, which keeps viewForHeader() and
// cellForRow() from using statistics that are not there.
int HomeworkStatisticsController::numberOfSections(TableView&) {
  auto statistics = viewModel_ ? viewModel_->homeworkStatistics() : nullptr;
  return statistics && statistics->topList() && !statistics->topList()->empty() ? 1 : 0;
}

int HomeworkStatisticsController::numberOfRows(TableView&, int) {
  auto statistics = viewModel_->homeworkStatistics();
  return statistics && statistics->topList() ? static_cast<int>(statistics->topList()->size()) : 0;
}

TableViewCell* HomeworkStatisticsController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLC4BTopTeachersCell*>(table.dequeueReusableCell(QKLC4BTopTeachersCell::kIdentifier));
  const auto& row = (*viewModel_->homeworkStatistics()->topList())[static_cast<size_t>(indexPath.row)];
  cell->name()->setText(row->teacherName().value_or(""));
  // The same cell and field as in the behaviour screen, but here the number counts pieces of
  // homework: "12" becomes "布置12份".
  cell->number()->setText("布置" + row->homeworkCount().value_or("") + "份");
  return cell;
}

TableViewHeaderFooterView* HomeworkStatisticsController::viewForHeader(TableView& table, int) {
  auto* header = static_cast<QKLC4BTopTeacherHeaderView*>(table.dequeueReusableHeaderFooterView(QKLC4BTopTeacherHeaderView::kIdentifier));
  header->title()->setText(viewModel_->homeworkStatistics()->topListTitle().value_or(""));
  return header;
}

QKLClassListCell::QKLClassListCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  nameLabel_ = makeLabel(contentView(), 15, QColor(0x33, 0x33, 0x33));
  subTitleLabel_ = makeLabel(contentView(), 14, QColor(0x99, 0x99, 0x99), Qt::AlignRight | Qt::AlignVCenter);
  rightArrow_ = new ImageView(Image::named("icon_right"), contentView());
}

void QKLClassListCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  nameLabel_->setGeometry(15, 0, std::max(0, w / 2 - 15), h);
  // The number stops 20 points earlier than the half allows, to make room for the arrow. At a
  // width of 375 it ends at 339, and the arrow spans 348 to 356.
  subTitleLabel_->setGeometry(w / 2, 0, std::max(0, w / 2 - 35), h);
  rightArrow_->setGeometry(w - 27, (h - 14) / 2, 8, 14);
}

QKLClassListHeader::QKLClassListHeader() : TableViewHeaderFooterView(kIdentifier) {
  setBackgroundColor(QColor(0xf2, 0xf2, 0xf2));
  leftLabel_ = makeLabel(this, 13, QColor(0x66, 0x66, 0x66));
  leftLabel_->setText(QStringLiteral("班级"));
  rightLabel_ = makeLabel(this, 13, QColor(0x66, 0x66, 0x66), Qt::AlignRight | Qt::AlignVCenter);
}

void QKLClassListHeader::layoutSubviews() {
  leftLabel_->setGeometry(15, 0, width() / 2 - 15, height());
  // Uses the same figures as the cell's number, so heading and numbers line up on the right. When
  // one of the two changes, the other has to follow.
  rightLabel_->setGeometry(width() / 2, 0, std::max(0, width() / 2 - 35), height());
}

// Type 1 lists the use of the behaviour records; any other value is treated as homework, since the
// code only compares with 1.
std::shared_ptr<QKLStatisticClassListViewController> QKLStatisticClassListViewController::instantiateWhithType(
    ReportScreenServices services, unsigned type) {
  auto screen = std::shared_ptr<QKLStatisticClassListViewController>(new QKLStatisticClassListViewController(std::move(services), type));
  screen->closing_ += screen->services_.closeOnRoleSwitch(screen);
  return screen;
}

QKLStatisticClassListViewController::QKLStatisticClassListViewController(ReportScreenServices services, unsigned type)
    : services_(std::move(services)), type_(type) {
  setHidesBottomBarWhenPushed(true);
  setTitle(type == 1 ? "在校表现使用详情" : "作业布置详情");
}

QKLStatisticClassListViewController::~QKLStatisticClassListViewController() = default;

void QKLStatisticClassListViewController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(QKLClassListCell::kIdentifier, [] { return new QKLClassListCell(); });
  table_->registerHeaderFooter(QKLClassListHeader::kIdentifier, [] { return new QKLClassListHeader(); });
  setView(table_);
}

// Picks the model by type; from here on both kinds are used through the same base type, so
// refresh() and the cells need no distinction for their data.
void QKLStatisticClassListViewController::viewDidLoad() {
  if (type_ == 1) {
    viewModel_ = std::make_unique<QKLStatisticBehaveClassListModel>(services_.models);
    table_->setAllowsSelection(false);
  } else {
    viewModel_ = std::make_unique<QKLStatisticHomeworkClassListModel>(services_.models);
  }
  table_->setDataSource(this);
  table_->setDelegate(this);
  ScrollAttachment* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh);
  // The handler has to be in place before trigger(), which starts the first load the same way as a
  // pull by the user. There is no separate loading tip.
  pull->setActionHandler([this] { refresh(); });
  pull->trigger();
}

void QKLStatisticClassListViewController::refresh() {
  // Ends the pull animation after success and failure alike. It is copied into both callbacks,
  // which run after refresh() has returned, and checks the table because that may be gone by then.
  auto stop = [this] {
    if (table_) ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
  };
  loading_ += viewModel_->fetchClassList().subscribe(
      [this, stop](bool) {
        if (table_) table_->reloadData();
        stop();
      },
      [stop](const Error& error) {
        StatusOverlay::showError(QString::fromStdString(errorMessage(error)));
        stop();
      });
}

int QKLStatisticClassListViewController::numberOfRows(TableView&, int) { return viewModel_ ? viewModel_->classCount() : 0; }

TableViewCell* QKLStatisticClassListViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLClassListCell*>(table.dequeueReusableCell(QKLClassListCell::kIdentifier));
  const CellIndexPath path{indexPath.section, indexPath.row};
  cell->nameLabel()->setText(viewModel_->classNameWithIndexpath(path).value_or(""));
  cell->subTitleLabel()->setText(viewModel_->countItemWithIndexpath(path).value_or(""));
  // The arrow promises a screen behind the row, and didSelectRow() opens none for type 1. Cells
  // are reused, so it is set either way.
  cell->rightArrow()->setVisible(type_ != 1);
  cell->setAccessibleName(QString::fromStdString(viewModel_->classNameWithIndexpath(path).value_or("")));
  return cell;
}

TableViewHeaderFooterView* QKLStatisticClassListViewController::viewForHeader(TableView& table, int) {
  auto* header = static_cast<QKLClassListHeader*>(table.dequeueReusableHeaderFooterView(QKLClassListHeader::kIdentifier));
  // The heading names what countItemWithIndexpath() delivers for this type: days of use or amount
  // of homework.
  header->rightLabel()->setText(type_ == 1 ? QStringLiteral("使用天数") : QStringLiteral("布置作业量"));
  return header;
}

void QKLStatisticClassListViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  // Clears the highlight first, so the row is not still marked when the user comes back.
  table.deselectRow(indexPath, false);
  // Repeats the rule of viewDidLoad(), which turns selection off for type 1, so the homework
  // screen stays closed however this is called.
  if (type_ == 1) return;
  const CellIndexPath path{indexPath.section, indexPath.row};
  auto screen = services_.instantiate("HomeworkViewController");
  // instantiate() returns null for a name that is not registered; then the second screen stands
  // in, and if that is missing too the tap has no further effect.
  if (!screen) screen = services_.instantiate("QKLEmptyPluginController");
  if (!screen) return;
  // A screen that takes no route values is still opened, with the class name as its title but
  // without the class id.
  if (auto* routed = dynamic_cast<RouteTarget*>(screen.get())) routed->setRouteValue("classId", RouteValue(viewModel_->classIdWithIndexpath(path)));
  screen->setTitle(viewModel_->classNameWithIndexpath(path).value_or(""));
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(std::move(screen), true);
}

}  // namespace qkl
