/*
 * Builds two table screens: a paged list of activities with their class participation, and a
 * detail with one activity's figures for each class. In the list, viewDidLoad ties the view
 * model's hasMore signal to afterLoad and then triggers the pull control, so the first load takes
 * the same path as a later pull. Rows are reloaded from afterLoad alone. A selected row of version
 * 1 hands its shared record to the detail, which draws from it without a request and passes it on
 * to the activity screen once a class id is set. Both screens hide the bar hairline while they
 * show.
 */
#include "activity/screens/QKLActivityStatisticsController.h"

#include <QTextLayout>

#include <cstdio>

#include "common/screens/QKLRatioView.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableViewHeaderFooterView.h"

namespace qkl {
namespace {

// The statistics screens run their green header up to the bar: no hairline under it while they
// show, the usual 0xDDDDDD one again when they go.
void showBarHairline(ViewController& screen, bool shown) {
  // A screen outside a navigation stack gets a null controller here and the call changes nothing,
  // which is why both screens call it again from viewDidAppear.
  if (NavigationController* navigation = screen.navigationController()) {
    navigation->navigationBar()->setShadowColor(shown ? QColor(0xdd, 0xdd, 0xdd) : QColor(Qt::transparent));
  }
}

// These strings are used three times each: at registration in loadView, in the view's own
// constructor and when dequeuing. They must agree, because cellForRow casts what it dequeues to
// DetailCell without a runtime check.
constexpr const char* kDetailHeader = "ActivityStatisticsDetailHeaderView";
constexpr const char* kDetailCell = "QKLActivityStatisticsDetailCell";

// "12 条动态" with the leading count in the 18-point font.
void setCount(Label* label, long long count, const char* rest) {
  const QString number = QString::number(count);
  label->setText(number + QString::fromUtf8(rest));
  QTextLayout::FormatRange range;
  range.start = 0;
  // QString::size counts UTF-16 units, the unit FormatRange works in: for 120 the range is start
  // 0, length 3, and the text after it keeps the label's own font.
  range.length = static_cast<int>(number.size());
  range.format.setFont(systemFont(18));
  label->setFormats({range});
}

// Section header of the detail table. Its label runs from y 16 to 40, within the 52 that
// heightForHeader gives.
class DetailHeader : public TableViewHeaderFooterView {
 public:
  DetailHeader() : TableViewHeaderFooterView(kDetailHeader) {
    classes_ = new Label(this);
    classes_->setTextFont(systemFont(15));
    classes_->setTextColor(colorWithRGB(0x333333));
    classes_->setText(std::string("班级动态数统计"));
  }

 protected:
  void layoutSubviews() override { classes_->setGeometry(15, 16, width() - 30, 24); }

 private:
  Label* classes_;
};

// The green top of the statistics detail: the ring centred over the two class counts and the
// three figures, laid out again whenever the table gives it its width.
class StatisticsDetailTop : public View {
 public:
  // Side of the square that holds the ring. It spans y 16 to 156, which leaves 14 above the class
  // counts at 170; a larger ring needs the label rows moved down too.
  static constexpr int kRing = 140;
  StatisticsDetailTop() {
    setBackgroundColor(colorWithRGB(0x39B54A));
    ratio = new QKLRatioView(this);
    // The reference binds to the array slot itself, so the new label lands in the member; a plain
    // pointer copy would leave the slots uninitialised.
    for (auto*& each : classes) each = whiteLabel();
    for (auto*& each : counts) each = whiteLabel();
  }

  // Public so that the detail controller can fill them. Each is created with this view as its
  // parent, and Qt deletes children with their parent.
  QKLRatioView* ratio;
  Label* classes[2];
  Label* counts[3];

 protected:
  void layoutSubviews() override {
    // Multiplying by the index before dividing keeps the columns close to even: at width 375 the
    // ring starts at x 117, the two halves at 0 and 187, the three thirds at 0, 125 and 250.
    const int w = width();
    ratio->setGeometry((w - kRing) / 2, 16, kRing, kRing);
    for (int i = 0; i < 2; ++i) classes[i]->setGeometry(i * w / 2, 170, w / 2, 24);
    for (int i = 0; i < 3; ++i) counts[i]->setGeometry(i * w / 3, 216, w / 3, 24);
  }

 private:
  Label* whiteLabel() {
    auto* made = new Label(this);
    made->setTextFont(systemFont(13));
    made->setTextColor(Qt::white);
    made->setTextAlignment(Qt::AlignCenter);
    return made;
  }
};

class DetailCell : public TableViewCell {
 public:
  DetailCell() : TableViewCell(TableViewCellStyle::kDefault, kDetailCell) {
    setSelectionStyle(TableViewCellSelectionStyle::kNone);
    classes_ = new Label(contentView());
    classes_->setTextFont(systemFont(15));
    number_ = new Label(contentView());
    number_->setTextFont(systemFont(15));
    number_->setTextColor(colorWithRGB(0x39B54A));
    number_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Sets both labels on every call, an absent value as an empty string, so a reused cell does not
  // keep the name or count of the class it showed before.
  void fill(const QKLAmusementClassInfo& info) {
    classes_->setText(info.className_().value_or(""));
    number_->setText(info.feedCount().value_or(""));
    setAccessibleName(QString::fromStdString(info.className_().value_or("")));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    TableViewCell::resizeEvent(event);
    // At width 360 the name runs from x 15 to 195 and the count from 180 to 345, so the
    // right-aligned figures end 15 from the edge, matching the left margin.
    classes_->setGeometry(15, 0, width() / 2, height());
    number_->setGeometry(width() / 2, 0, width() / 2 - 15, height());
  }

 private:
  Label* classes_;
  Label* number_;
};

}  // namespace

ActivityStatisticsView::ActivityStatisticsView(QWidget* parent) : View(parent) {
  setBackgroundColor(colorWithRGB(0x39B54A));
  schoolActivitys_ = new Label(this);
  schoolActivitys_->setTextFont(systemFont(14));
  schoolActivitys_->setTextColor(Qt::white);
  schoolActivitys_->setTextAlignment(Qt::AlignCenter);
  number_ = new Label(this);
  number_->setTextFont(systemFont(36));
  number_->setTextColor(Qt::white);
  number_->setTextAlignment(Qt::AlignCenter);
}

void ActivityStatisticsView::layoutSubviews() {
  // The number ends at y 64 and the caption at 88, both inside the height of 100 that afterLoad
  // gives this view.
  number_->setGeometry(0, 20, width(), 44);
  schoolActivitys_->setGeometry(0, 68, width(), 20);
}

QKLActivityStatisticsCell::QKLActivityStatisticsCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  title_ = new Label(contentView());
  title_->setTextFont(systemFont(16));
  title_->setTextColor(colorWithRGB(0x333333));
  participationRate_ = new Label(contentView());
  participationRate_->setTextFont(systemFont(13));
  endTag_ = new Label(contentView());
  endTag_->setTextFont(systemFont(11));
  endTag_->setTextColor(colorWithRGB(0x999999));
  endTag_->setText(std::string("已结束"));
}

// The cell may have shown another activity before, so both branches set the end tag, the accessory
// and the rate text. A property changed in one branch must be set in the other as well.
void QKLActivityStatisticsCell::configCell(const QKLAmusement& activity) {
  title_->setText(activity.actName().value_or(""));
  // Set again on every call because the branch without statistics turns this label grey; otherwise
  // a reused cell would show a real ratio in grey.
  participationRate_->setTextColor(colorWithRGB(0x39B54A));
  // didSelectRow applies the same version test, so the arrow appears on the rows that can open a
  // detail. Change the two together.
  if (activity.version() == 1) {
    char text[160];
    // The percent sign goes in as an argument, so the format needs no escape: a ratio of "85"
    // gives "85% 班级参与". snprintf cuts a longer text to the buffer and still terminates it.
    std::snprintf(text, sizeof text, "%s%s 班级参与", activity.participationRatio().value_or("").c_str(), "%");
    participationRate_->setText(std::string(text));
    // An end time of 0 means no end. The comparison uses the time carried in the record, not the
    // device clock: with a record time of 200, an end of 100 shows the tag, while 200 or 0 hides
    // it.
    endTag_->setVisible(activity.endTime() < activity.curSeverTimeStamp() && activity.endTime() != 0);
    setAccessoryType(TableViewCellAccessoryType::kDisclosureIndicator);
  } else {
    endTag_->hide();
    setAccessoryType(TableViewCellAccessoryType::kNone);
    participationRate_->setText(std::string("暂无统计"));
    participationRate_->setTextColor(colorWithRGB(0xDDDDDD));
  }
  setAccessibleName(QString::fromStdString(activity.actName().value_or("")));
}

void QKLActivityStatisticsCell::resizeEvent(QResizeEvent* event) {
  TableViewCell::resizeEvent(event);
  // The texts leave 90 free for the end tag: at width 375 they run from x 15 to 300 and the tag
  // from 305 to 355.
  const int w = contentView()->width();
  title_->setGeometry(15, 10, w - 90, 22);
  participationRate_->setGeometry(15, 34, w - 90, 18);
  endTag_->setGeometry(w - 70, 20, 50, 20);
}

QKLActivityStatisticsController::~QKLActivityStatisticsController() { *alive_ = false; }

void QKLActivityStatisticsController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  // cellForRow casts the dequeued cell to this class without a check, so the identifier must stay
  // bound to this factory.
  table_->registerCell(QKLActivityStatisticsCell::kIdentifier, [] { return new QKLActivityStatisticsCell; });
  setView(table_);
}

void QKLActivityStatisticsController::viewDidLoad() {
  // A title given before the view loads is kept.
  if (title().empty()) setTitle("活动统计");
  table_->setTableHeaderView(nullptr);
  // Must exist before the table gets its data source, since numberOfRows dereferences it.
  viewModel_ = std::make_shared<QKLActivityStatisticsModel>(services_.model);
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->setTableFooterView(new QWidget());
  // The handlers below capture this weak token beside the raw this pointer; once it has expired
  // they return before touching the controller.
  std::weak_ptr<bool> alive = alive_;
  // Subscribed before the first load is triggered, so its result is not missed. An empty optional
  // carries no answer yet and is skipped.
  following_ += viewModel_->hasMore().changes().subscribeNext([this, alive](const std::optional<bool>& hasMore) {
    if (!alive.expired() && hasMore) afterLoad(*hasMore);
  });
  ScrollAttachment* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh);
  pull->setActionHandler([this, alive] {
    if (!alive.expired()) refresh();
  });
  ScrollAttachment* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling);
  more->setActionHandler([this, alive] {
    if (!alive.expired()) loadMore();
  });
  // Paging stays off until afterLoad hears that more pages exist; otherwise scrolling could ask
  // for a further page before the first has arrived.
  more->setEnabled(false);
  // Comes last because it starts the first load through the pull handler, which has to be set by
  // then.
  pull->trigger();
}

void QKLActivityStatisticsController::refresh() {
  // refresh and loadMore subscribe to the same request and differ in this flag, so it has to be
  // set before getAmusementStatistics is called.
  viewModel_->setLoadMore(false);
  std::weak_ptr<bool> alive = alive_;
  // Serves both error and completion, so the pull spinner stops whichever way the request ends.
  // The rows are not touched here: they follow hasMore through afterLoad. table_ is tested as well
  // because Qt may have deleted the widget.
  auto done = [this, alive] {
    if (!alive.expired() && table_) ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
  };
  loads_ += viewModel_->getAmusementStatistics().subscribe([](const bool&) {}, [done](const Error&) { done(); }, done);
}

void QKLActivityStatisticsController::loadMore() {
  viewModel_->setLoadMore(true);
  std::weak_ptr<bool> alive = alive_;
  loads_ += viewModel_->getAmusementStatistics().subscribe(
      [](const bool&) {},
      [this, alive](const Error& error) {
        if (alive.expired() || !table_) return;
        // The message appears only while the list is empty. When rows are already on screen a
        // failed page leaves them as they are, without a tip over them.
        if (viewModel_->amusementCount() == 0) showTip(table_, QString::fromStdString(errorMessage(error)), std::nullopt);
      },
      [] {});
}

// Runs for every hasMore value, after a refresh as after a further page. It therefore reads the
// whole state from the view model instead of assuming which request has ended.
void QKLActivityStatisticsController::afterLoad(bool hasMore) {
  if (!table_) return;
  ScrollAttachment* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling);
  more->stopAnimating();
  more->setEnabled(hasMore);
  // Removes the tip of an earlier empty or failed load before the new state is known, so it cannot
  // stay on top of rows.
  dismissTip(table_);
  if (viewModel_->amusementCount() > 0) {
    // The header is built once, at the first load with rows, and later loads only renew its texts.
    // The guarded pointer reads null if Qt has deleted the view, and a new one is then made.
    if (!statisticsView_) {
      statisticsView_ = new ActivityStatisticsView();
      // A table that has not been laid out may still have width 0; 375 is used then, so the header
      // never starts without a width.
      statisticsView_->resize(table_->width() > 0 ? table_->width() : 375, 100);
      table_->setTableHeaderView(statisticsView_);
    }
    statisticsView_->schoolActivitys()->setText(std::string("本校活动数"));
    statisticsView_->number()->setText(QString::number(viewModel_->totalAmusementCount()));
  } else {
    showTip(table_, QString::fromUtf8(kEmpty), std::string("empty_stat"));
  }
  table_->reloadData();
}

void QKLActivityStatisticsController::viewWillAppear(bool) {
  showBarHairline(*this, false);
  // The page hooks are optional. The same name is passed on appearing and on disappearing so that
  // the two calls pair up, and viewDidAppear leaves them out so that one visit is reported once.
  if (services_.pageEvent) services_.pageEvent("activity_stastic_page");
}

// A screen just pushed is not yet in its navigation controller when about to appear.
void QKLActivityStatisticsController::viewDidAppear(bool) { showBarHairline(*this, false); }

void QKLActivityStatisticsController::viewWillDisappear(bool) {
  showBarHairline(*this, true);
  if (services_.cancelPageEvent) services_.cancelPageEvent("activity_stastic_page");
}

int QKLActivityStatisticsController::numberOfRows(TableView&, int) { return static_cast<int>(viewModel_->amusementCount()); }

TableViewCell* QKLActivityStatisticsController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLActivityStatisticsCell*>(table.dequeueReusableCell(QKLActivityStatisticsCell::kIdentifier));
  cell->configCell(*viewModel_->getAmument(static_cast<size_t>(indexPath.row)));
  return cell;
}

void QKLActivityStatisticsController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  // Done before the checks, so the highlight also goes from a row that opens nothing.
  table.deselectRow(indexPath, true);
  auto record = viewModel_->getAmument(static_cast<size_t>(indexPath.row));
  if (!record || record->version() != 1 || !navigationController()) return;
  auto detail = services_.instantiate("ActivityStatisticsDetail");
  if (!detail) return;
  // The screen comes back as a plain controller, so the record reaches it through this interface.
  // It must be set before the push: the detail reads it once, in its viewDidLoad.
  if (auto* holder = dynamic_cast<ActivityRecordHolder*>(detail.get())) holder->setActivity(record);
  detail->setTitle(record->actName().value_or(""));
  navigationController()->pushViewController(detail, true);
}

void QKLActivityStatisticsDetailController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(kDetailCell, [] { return new DetailCell; });
  table_->registerHeaderFooter(kDetailHeader, [] { return new DetailHeader; });
  setView(table_);
}

void QKLActivityStatisticsDetailController::viewDidLoad() {
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->setTableFooterView(new QWidget());
  // Without a record the screen stays an empty table: no header is built and numberOfRows gives 0.
  if (!amusement_) return;
  const QKLAmusement& a = *amusement_;
  auto* header = new StatisticsDetailTop();
  // The lowest labels end at 216 + 24 = 240, which leaves 20 of green below them.
  header->resize(table_->width() > 0 ? table_->width() : 375, 260);
  ratioView_ = header->ratio;
  ratioView_->titleLabel()->setTextFont(systemFont(30));
  ratioView_->titleLabel()->setTextColor(Qt::white);
  ratioView_->subTitleLabel()->setText(std::string("班级参与率"));
  ratioView_->subTitleLabel()->setTextFont(systemFont(13));
  ratioView_->subTitleLabel()->setTextColor(Qt::white);
  ratioView_->subTitleLabel()->setTextAlignment(Qt::AlignCenter);
  ratioView_->setArcColor(Qt::white);
  ratioView_->setBoderColor(colorWithRGB(0x7EF6B8));
  ratioView_->setRatio(QKLActivityStatisticsModel::ratioOf(a.participationRatio()));
  // Guarded pointers to labels the header owns; they turn null when the header is deleted.
  paticipateClasses_ = header->classes[0];
  noPaticipateClasses_ = header->classes[1];
  // One buffer serves both texts in turn, since each is copied into a std::string before the next
  // write. A count of "3" gives "3 个班参与活动".
  char text[160];
  std::snprintf(text, sizeof text, "%s 个班参与活动", a.participationClassesCount().value_or("").c_str());
  paticipateClasses_->setText(std::string(text));
  std::snprintf(text, sizeof text, "%s 个班未参与活动 ", a.nonParticipationClassesCount().value_or("").c_str());
  noPaticipateClasses_->setText(std::string(text));
  setCount(header->counts[0], static_cast<long long>(a.useCount()), " 条动态");
  setCount(header->counts[1], static_cast<long long>(a.likeCount()), " 次点赞");
  setCount(header->counts[2], static_cast<long long>(a.commentCount()), " 条评论");
  table_->setTableHeaderView(header);
}

void QKLActivityStatisticsDetailController::viewWillAppear(bool) {
  showBarHairline(*this, false);
  if (services_.pageEvent) services_.pageEvent("activity_stastic_detail_page");
}

// A screen just pushed is not yet in its navigation controller when about to appear.
void QKLActivityStatisticsDetailController::viewDidAppear(bool) { showBarHairline(*this, false); }

void QKLActivityStatisticsDetailController::viewWillDisappear(bool) {
  showBarHairline(*this, true);
  if (services_.cancelPageEvent) services_.cancelPageEvent("activity_stastic_detail_page");
}

int QKLActivityStatisticsDetailController::numberOfRows(TableView&, int) {
  // Either the record or its class list may be absent, and both cases give 0 rows. cellForRow
  // relies on this when it dereferences the two without testing.
  return amusement_ && amusement_->amusementClassInfoList() ? static_cast<int>(amusement_->amusementClassInfoList()->size()) : 0;
}

TableViewCell* QKLActivityStatisticsDetailController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<DetailCell*>(table.dequeueReusableCell(kDetailCell));
  const auto& entry = (*amusement_->amusementClassInfoList())[static_cast<size_t>(indexPath.row)];
  if (entry) cell->fill(*entry);
  return cell;
}

TableViewHeaderFooterView* QKLActivityStatisticsDetailController::viewForHeader(TableView& table, int) {
  return table.dequeueReusableHeaderFooterView(kDetailHeader);
}

void QKLActivityStatisticsDetailController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  // Recorded before the checks, so a tap counts even when no screen opens.
  services_.model.record("activity_stastic_detail_page_item_clicked");
  auto detail = services_.instantiate("QKLActivityController");
  if (!detail || !amusement_ || !navigationController()) return;
  const auto& classes = amusement_->amusementClassInfoList();
  const size_t row = static_cast<size_t>(indexPath.row);
  // Writes into the shared record, not a copy, so the id stays there until another tap replaces
  // it. It has to be set before the record is handed on; a null entry leaves the earlier id in
  // place.
  if (classes && row < classes->size() && (*classes)[row]) amusement_->setClassId((*classes)[row]->classId());
  if (auto* holder = dynamic_cast<ActivityRecordHolder*>(detail.get())) holder->setActivity(amusement_);
  navigationController()->pushViewController(detail, true);
}

}  // namespace qkl
