/*
 * Lets a teacher check pupils in a sectioned list, give every checked one a negative or positive
 * mark, and submit the marks together. The controller keeps no marks itself: rows, checks and
 * counts live in the view model, and each tap changes the model first, then redraws the table and
 * the footer from it. The tips view, footer, cell and index bar are plain views that the
 * controller fills or hooks up through callbacks. The route ids must be set before the view loads,
 * because viewDidLoad prepares the model with them once.
 */
#include "reports/screens/QKLBehaveRecordViewController.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "common/screens/BarTextButton.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/ErrorReason.h"
#include "foundation/Log.h"
#include "reports/screens/QKLBehaveBrowseViewController.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TableViewHeaderFooterView.h"

namespace qkl {

namespace {

const QColor kRecordGreen(0x39, 0xb5, 0x4a);
// Also the height of the hint label inside the footer, so the hint stays centred in the bar when
// this changes.
constexpr int kFooterHeight = 50;
constexpr int kTipsHeight = 40;
// The same identifier registers, constructs and dequeues the header; the cast in viewForHeader
// relies on that match.
const char* const kSectionHeader = "QKLBehaveRecordSectionHeader";

// A section's initial over the pupils filed under it.
class SectionHeader : public TableViewHeaderFooterView {
 public:
  SectionHeader() : TableViewHeaderFooterView(kSectionHeader) {
    setBackgroundColor(QColor(0xf2, 0xf2, 0xf2));
    label_ = new Label(this);
    QFont font = systemFont(12);
    font.setBold(true);
    label_->setTextFont(font);
    label_->setTextColor(Qt::black);
  }
  Label* label() const { return label_; }

 protected:
  // The label starts at 14 and ends 16 short of the right edge; the clamp keeps its width from
  // going negative while the header is still narrower than 30.
  void layoutSubviews() override { label_->setGeometry(14, 0, std::max(0, width() - 30), height()); }

 private:
  Label* label_;
};

}  // namespace

// The image stays empty here; the controller loads it in viewDidLoad when the view model has a
// URL. The text tells the teacher to check pupils and then use the buttons below.
QKLTipsView::QKLTipsView(QWidget* parent) : View(parent) {
  setBackgroundColor(QColor(0xff, 0xf8, 0xe1));
  tipImage_ = new ImageView(this);
  text_ = new Label(this);
  text_->setTextFont(systemFont(13));
  text_->setTextColor(QColor(0x99, 0x99, 0x99));
  text_->setText(QStringLiteral("勾选学生后，点击下方按钮进行评价"));
}

// The text starts 8 after the icon (15 + 20 + 8 = 43) and ends 15 before the right edge, hence
// width - 58.
void QKLTipsView::layoutSubviews() {
  tipImage_->setGeometry(15, (height() - 20) / 2, 20, 20);
  text_->setGeometry(43, 0, std::max(0, width() - 58), height());
}

// Builds both right-hand areas at once, the hint and the pair of give buttons; showButtons and
// hideButtons then only switch which of the two is visible.
QKLBehaviourTableFootView::QKLBehaviourTableFootView(QWidget* parent) : View(parent) {
  setBackgroundColor(Qt::white);
  selecedBtn_ = new Button(this);
  selecedBtn_->setTitleFont(systemFont(14));
  selecedBtn_->setTitleColor(QColor(0x33, 0x33, 0x33));
  selecedBtn_->setImage(Image::named("choose"));
  selecedBtn_->setImage(Image::named("choosed"), ControlState::kSelected);
  selecedBtn_->setTitle("全选");
  selecedBtn_->setTapAction([this] { actionSelectedAll(); });
  hideButtonsView_ = new View(this);
  auto* hint = new Label(hideButtonsView_);
  hint->setObjectName("hint");
  hint->setTextFont(systemFont(13));
  hint->setTextColor(QColor(0x99, 0x99, 0x99));
  hint->setText(QStringLiteral("请先勾选学生"));
  hint->setGeometry(0, 0, 120, kFooterHeight);
  showButtonsView_ = new View(this);
  int i = 0;
  // Going through pointers to the members gives both buttons the same style in one pass. The first
  // is titled as a deduction, the second as praise, in the order of button1Tapped and
  // button2Tapped.
  for (Button** button : {&button1_, &button2_}) {
    *button = new Button(showButtonsView_);
    (*button)->setCornerRadius(4);
    (*button)->setBorder(1, kRecordGreen);
    (*button)->setTitleFont(systemFont(14));
    (*button)->setTitleColor(kRecordGreen);
    (*button)->setTitle(i == 0 ? "扣分" : "表扬");
    (*button)->setAccessibleName(i == 0 ? QStringLiteral("扣分") : QStringLiteral("表扬"));
    ++i;
  }
  // Bundled pictures stand in until setbuttonImageUrl loads others.
  btnIcon1_ = new ImageView(Image::named("anger"), button1_);
  btnIcon2_ = new ImageView(Image::named("flower"), button2_);
  // The callback is looked up at the tap, so the owner may assign it after construction; calling
  // an empty std::function would throw, hence the check.
  button1_->setTapAction([this] {
    if (button1Tapped) button1Tapped();
  });
  button2_->setTapAction([this] {
    if (button2Tapped) button2Tapped();
  });
  showButtonsView_->setVisible(false);
}

// Select-all takes the left and the give buttons the right, each at most 190 wide. At width 375
// and height 50, right is 187, so the buttons area starts at 188; bw is (187 - 30) / 2 = 78, which
// puts button1 at 5 and button2 at 93, both 34 high with their icons at y 7.
void QKLBehaviourTableFootView::layoutSubviews() {
  const int w = width();
  const int h = height();
  selecedBtn_->setGeometry(10, 0, std::min(190, w / 2), h);
  const int right = std::min(190, w / 2);
  hideButtonsView_->setGeometry(w - right + 40, 0, right - 40, h);
  showButtonsView_->setGeometry(w - right, 0, right, h);
  const int bw = (right - 30) / 2;
  button1_->setGeometry(5, 8, bw, h - 16);
  button2_->setGeometry(15 + bw, 8, bw, h - 16);
  for (ImageView* icon : {btnIcon1_, btnIcon2_}) icon->setGeometry(6, (h - 16 - 20) / 2, 20, 20);
  // Moves the title clear of the icon, which covers the button from x 6 to 26.
  button1_->setTitleEdgeInsets(EdgeInsets{0, 22, 0, 0});
  button2_->setTitleEdgeInsets(EdgeInsets{0, 22, 0, 0});
}

void QKLBehaviourTableFootView::showButtons() {
  showButtonsView_->setVisible(true);
  hideButtonsView_->setVisible(false);
}

void QKLBehaviourTableFootView::hideButtons() {
  showButtonsView_->setVisible(false);
  hideButtonsView_->setVisible(true);
}

// Flips the button before reporting, so the callback receives the new state. The controller's
// handler then ends in setPeopleList, which sets the state again from the real counts.
void QKLBehaviourTableFootView::actionSelectedAll() {
  selecedBtn_->setSelected(!selecedBtn_->isSelected());
  if (selectedAllBlock) selectedAllBlock(selecedBtn_->isSelected());
}

void QKLBehaviourTableFootView::setbuttonImageUrl(const std::string& url, int index) {
  if (index == 0) btnIcon1_->setImageURL(url);
  if (index == 1) btnIcon2_->setImageURL(url);
}

// The title carries the number checked, so 3 gives "全选（已选3人）". The selected state follows the
// counts, not the last tap: with 3 of 4 checked the button is off, and checking the fourth pupil
// by hand turns it on.
void QKLBehaviourTableFootView::setPeopleList(int count, int total) {
  const std::string title = "全选（已选" + std::to_string(count) + "人）";
  selecedBtn_->setTitle(title);
  selecedBtn_->setAccessibleName(QString::fromStdString(title));
  selecedBtn_->setSelected(count == total);
}

QKLBehaviourCheckListTableViewCell::QKLBehaviourCheckListTableViewCell()
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  View* content = contentView();
  iconImageView_ = new ImageView(Image::named("choose"), content);
  numberLabel_ = new Label(content);
  numberLabel_->setTextFont(systemFont(14));
  numberLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  nameLabel_ = new Label(content);
  nameLabel_->setTextFont(systemFont(15));
  nameLabel_->setTextColor(QColor(0x33, 0x33, 0x33));
  icon1_ = new ImageView(content);
  icon2_ = new ImageView(content);
  // The initialiser list creates both labels and stores them in their members before the loop
  // styles them.
  for (Label* label : {label1_ = new Label(content), label2_ = new Label(content)}) {
    label->setTextFont(systemFont(13));
    label->setTextColor(QColor(0x66, 0x66, 0x66));
  }
  bottomLine_ = new View(content);
  bottomLine_->setBackgroundColor(QColor(0xdd, 0xdd, 0xdd));
}

void QKLBehaviourCheckListTableViewCell::setIsChecked(bool checked) {
  isChecked_ = checked;
  iconImageView_->setImage(Image::named(checked ? "choosed" : "choose"));
}

// The gap of 15 exists only beside a seat text; without one the name moves left to where the seat
// would start. The new text changes the positions, so a layout is requested.
void QKLBehaviourCheckListTableViewCell::setNumberText(const std::string& text) {
  numberLabel_->setText(text);
  buttonLeading_ = text.empty() ? 0 : 15;
  setNeedsLayout();
}

// The right side is fixed and the name takes what is left. At width 375 with a seat text 30 wide,
// the name starts at 47 + 30 + 15 = 92 and is 153 wide, ending at 245, ten before icon1 at 255.
// Without a seat text it starts at 47 and is 198 wide.
void QKLBehaviourCheckListTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  iconImageView_->setGeometry(15, (h - 22) / 2, 22, 22);
  const int seatWidth = numberLabel_->text().isEmpty() ? 0 : numberLabel_->sizeHint().width();
  numberLabel_->setGeometry(47, 0, seatWidth, h);
  const int nameX = 47 + seatWidth + static_cast<int>(buttonLeading_);
  nameLabel_->setGeometry(nameX, 0, std::max(0, w - nameX - 130), h);
  icon1_->setGeometry(w - 120, (h - 20) / 2, 20, 20);
  label1_->setGeometry(w - 97, 0, 30, h);
  icon2_->setGeometry(w - 60, (h - 20) / 2, 20, 20);
  label2_->setGeometry(w - 37, 0, 30, h);
  bottomLine_->setGeometry(15, h - 1, std::max(0, w - 15), 1);
}

// The bar is a child of the table it scrolls, so Qt destroys it along with the table and the plain
// table_ pointer does not outlive its target.
QKLSectionIndexBar::QKLSectionIndexBar(TableView* table, QColor color) : View(table), table_(table), color_(std::move(color)) {
  setBackgroundColor(Qt::transparent);
  setAccessibleName(QStringLiteral("索引"));
}

// Keys are matched to sections by position, so an empty key must keep its place in the list. The
// bar hides only when no key has text.
void QKLSectionIndexBar::setKeys(std::vector<std::string> keys) {
  keys_ = std::move(keys);
  const bool any = std::any_of(keys_.begin(), keys_.end(), [](const std::string& key) { return !key.empty(); });
  setVisible(any);
  follow();
  update();
}

// Must run again whenever the table's size changes, as the bar copies its width and height.
// Raising keeps it above the rows, where it can be seen and touched.
void QKLSectionIndexBar::follow() {
  if (!table_) return;
  setGeometry(table_->width() - kWidth, 0, kWidth, table_->height());
  raise();
}

// Centres the block of keys vertically: 3 keys in a height of 200 take 48, so the first starts at
// 76. The result is negative when the keys are taller than the bar.
double QKLSectionIndexBar::top() const { return (height() - static_cast<double>(keys_.size()) * kLineHeight) / 2; }

int QKLSectionIndexBar::sectionAt(double y) const {
  const double offset = y - top();
  if (offset < 0) return -1;
  const auto line = static_cast<size_t>(offset / kLineHeight);
  return line < keys_.size() ? static_cast<int>(line) : -1;
}

void QKLSectionIndexBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(systemFont(11));
  painter.setPen(color_);
  // Starts at top() and steps by kLineHeight, the same figures sectionAt uses, so a touch finds
  // the key drawn under it.
  double y = top();
  for (const std::string& key : keys_) {
    painter.drawText(QRectF(0, y, width(), kLineHeight), Qt::AlignCenter, QString::fromStdString(key));
    y += kLineHeight;
  }
}

void QKLSectionIndexBar::mousePressEvent(QMouseEvent* event) { jump(event->position().y()); }
// Without mouse tracking Qt sends moves only while a button is down, so dragging along the bar
// scrolls through the sections.
void QKLSectionIndexBar::mouseMoveEvent(QMouseEvent* event) { jump(event->position().y()); }

void QKLSectionIndexBar::jump(double y) {
  const int section = sectionAt(y);
  // Scrolling targets row 0, which does not exist in an empty section, so such a key does nothing.
  if (section < 0 || !table_ || table_->numberOfRows(section) == 0) return;
  table_->scrollToRow(IndexPath{section, 0}, TableViewScrollPosition::kTop);
}

std::shared_ptr<QKLBehaveRecordViewController> QKLBehaveRecordViewController::instantiate(ReportScreenServices services) {
  auto screen = std::shared_ptr<QKLBehaveRecordViewController>(new QKLBehaveRecordViewController(std::move(services)));
  // The subscription needs a shared_ptr to the screen, which does not exist yet inside the
  // constructor; this is why screens are made through this factory.
  screen->closing_ += screen->services_.closeOnRoleSwitch(screen);
  return screen;
}

QKLBehaveRecordViewController::QKLBehaveRecordViewController(ReportScreenServices services) : services_(std::move(services)) {
  setHidesBottomBarWhenPushed(true);
}

QKLBehaveRecordViewController::~QKLBehaveRecordViewController() {
  *alive_ = false;
  // A submission still on its way ends with the screen; its overlay goes with it.
  if (viewModel_ && viewModel_->isSubmitting()) StatusOverlay::dismiss();
}

// Accepts 64-bit integers only; other value types and unknown names are ignored, leaving the ids
// as they were. A value set after viewDidLoad no longer reaches the prepared model.
void QKLBehaveRecordViewController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (!std::holds_alternative<int64_t>(value)) return;
  if (name == "classId") classId_ = std::get<int64_t>(value);
  if (name == "subjectedId") subjectedId_ = std::get<int64_t>(value);
}

void QKLBehaveRecordViewController::loadView() {
  auto* root = new View();
  root->setBackgroundColor(Qt::white);
  tipsView_ = new QKLTipsView(root);
  table_ = new TableView(TableViewStyle::kPlain, root);
  table_->setSeparatorsVisible(false);
  table_->registerCell(QKLBehaviourCheckListTableViewCell::kIdentifier, [] { return new QKLBehaviourCheckListTableViewCell(); });
  table_->registerHeaderFooter(kSectionHeader, [] { return new SectionHeader(); });
  index_ = new QKLSectionIndexBar(table_, kRecordGreen);
  footer_ = new QKLBehaviourTableFootView(root);
  // The list gets what the two fixed bars leave: at height 600 it runs from 40 for 510, with the
  // footer at 550. The index follows last because it reads the table's new size.
  root->setLayoutBlock([this](View& host) {
    const int w = host.width();
    const int h = host.height();
    if (tipsView_) tipsView_->setGeometry(0, 0, w, kTipsHeight);
    if (table_) table_->setGeometry(0, kTipsHeight, w, std::max(0, h - kTipsHeight - kFooterHeight));
    if (footer_) footer_->setGeometry(0, std::max(0, h - kFooterHeight), w, kFooterHeight);
    if (index_) index_->follow();
  });
  setView(root);
}

void QKLBehaveRecordViewController::viewDidLoad() {
  viewModel_ = std::make_unique<QKLBehaveRecordViewModel>(services_.models);
  // Comes before the table gets its data source, since the row and header callbacks use the model
  // without checking it.
  viewModel_->prepareReportDataWithClassId(classId_, subjectedId_);
  auto back = std::make_shared<BarButtonItem>();
  back->title = "返回";
  back->action = [this] { leave(); };
  // The stock back button would pop at once; this one goes through leave(), which asks first when
  // work would be lost.
  navigationItem()->setHidesBackButton(true);
  navigationItem()->setLeftBarButtonItem(back);
  navigationItem()->setRightBarButtonItems(barTextButtonItems("提交", 16, [this] { submit(); }));
  if (auto url = viewModel_->defaultPresentImageUrlString()) tipsView_->tipImage()->setImageURL(*url);
  footer_->button1Tapped = [this] { giveFirst(); };
  footer_->button2Tapped = [this] { giveSecond(); };
  // Every row may change, so the whole table reloads; the footer then takes its count and its
  // buttons from the model.
  footer_->selectedAllBlock = [this](bool selected) {
    viewModel_->updateAllRecordStatus(selected);
    table_->reloadData();
    updateFooterView();
  };
  setTitle(viewModel_->titleName().value_or(""));
  table_->setDataSource(this);
  table_->setDelegate(this);
  index_->setKeys(viewModel_->sortKeysArray().value_or(std::vector<std::string>{}));
  // The bar starts as it reads before any pupil is checked.
  footer_->hideButtons();
  footer_->setPeopleList(0, viewModel_->allItemCount());
}

void QKLBehaveRecordViewController::showFooterAssessedButtons(bool show) {
  if (!show) {
    footer_->hideButtons();
    return;
  }
  footer_->showButtons();
  if (services_.models.operationIconUrls) {
    const auto urls = services_.models.operationIconUrls(subjectedId_);
    // The position in the list decides the button, so the first URL belongs to the negative mark
    // and the second to the positive one.
    for (size_t i = 0; i < urls.size(); ++i) footer_->setbuttonImageUrl(urls[i], static_cast<int>(i));
  }
}

// Call this after every change to the checks; the footer has no link to the model and would
// otherwise keep an old count.
void QKLBehaveRecordViewController::updateFooterView() {
  showFooterAssessedButtons(viewModel_->hasCheckedItem());
  footer_->setPeopleList(viewModel_->checkedItemCount(), viewModel_->allItemCount());
}

// The mark goes to every checked pupil, so any number of rows can change and the full table
// reloads. givePositiveRecord's counterpart giveSecond follows the same order: model, table,
// footer.
void QKLBehaveRecordViewController::giveFirst() {
  viewModel_->giveNegativeRecord();
  table_->reloadData();
  updateFooterView();
  QKL_LOG_INFO("give anger face.");
}

void QKLBehaveRecordViewController::giveSecond() {
  viewModel_->givePositiveRecord();
  table_->reloadData();
  updateFooterView();
  QKL_LOG_INFO("give flower.");
}

// Checked pupils come first: they mean a mark was begun but not given, and get their own message.
// Counts given but not submitted are asked about next; with neither, the screen closes at once.
void QKLBehaveRecordViewController::leave() {
  if (viewModel_->hasCheckedItem()) {
    confirmLeaving("您尚未对选择项进行操作，确认退出吗？");
  } else if (viewModel_->hasUnSubmitData()) {
    confirmLeaving("您尚未提交评价，确认退出吗？");
  } else if (NavigationController* navigation = navigationController()) {
    navigation->popViewController(true);
  }
}

void QKLBehaveRecordViewController::confirmLeaving(const std::string& message) {
  auto alert = AlertController::alertController("", message, AlertControllerStyle::kAlert);
  alert->addAction({"取消", AlertActionStyle::kCancel, {}});
  // The alert can outlive the screen, so its action holds only a weak flag and tests it before
  // touching this.
  std::weak_ptr<bool> alive = alive_;
  alert->addAction({"确定", AlertActionStyle::kDefault, [this, alive] {
                      auto live = alive.lock();
                      if (!live || !*live) return;
                      if (NavigationController* navigation = navigationController()) navigation->popViewController(true);
                    }});
  presentViewController(alert, true);
}

void QKLBehaveRecordViewController::submit() {
  // Tested before anything is sent, so an empty submission ends in a tip and never shows the busy
  // overlay.
  if (!viewModel_->ishasAtLeastOneRecord()) {
    ProgressOverlay::showTip(QStringLiteral("您没有任何评价，请评价后提交。"));
    return;
  }
  // One submission at a time: the request carries no key, so a second one would record twice.
  if (viewModel_->isSubmitting()) return;
  StatusOverlay::showBusy(QStringLiteral("提交中..."));
  // The result value is ignored; leaving hangs on completion. An error replaces the busy overlay
  // with its text and keeps the screen open. The callback may use this because submitting_ holds
  // the subscription and ends it with the screen.
  submitting_ += viewModel_->recordReportSignal().subscribe(
      [](bool) {}, [](const Error& error) { StatusOverlay::showError(QString::fromStdString(errorMessage(error))); },
      [this] {
        StatusOverlay::dismiss();
        goBackAfterSubmission();
      });
}

// Searches from the top of the stack down. The nearest browse screen wins and ends the search;
// failing that, the session list deepest in the stack is kept, since each later match overwrites
// the earlier one. A stack of home, sessions, browse, category, record becomes home, sessions,
// browse; without the browse screen it becomes home, sessions. With no match, only this screen is
// popped.
void QKLBehaveRecordViewController::goBackAfterSubmission() {
  NavigationController* navigation = navigationController();
  if (!navigation) return;
  const auto& stack = navigation->viewControllers();
  std::shared_ptr<ViewController> target;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (std::dynamic_pointer_cast<QKLBehaveBrowseViewController>(*it)) {
      target = *it;
      break;
    }
    if (services_.isSessionList && services_.isSessionList(**it)) target = *it;
  }
  if (!target) {
    navigation->popViewController(true);
    return;
  }
  std::vector<std::shared_ptr<ViewController>> kept;
  for (const auto& screen : stack) {
    kept.push_back(screen);
    if (screen == target) break;
  }
  navigation->setViewControllers(std::move(kept), true);
}

// Reports no sections until viewDidLoad has made the model.
int QKLBehaveRecordViewController::numberOfSections(TableView&) { return viewModel_ ? viewModel_->numberOfSections() : 0; }

int QKLBehaveRecordViewController::numberOfRows(TableView&, int section) {
  return viewModel_->numberOfRecordItemsInSection(section);
}

double QKLBehaveRecordViewController::heightForHeader(TableView&, int section) {
  return viewModel_->heightForHeaderForSection(section);
}

TableViewHeaderFooterView* QKLBehaveRecordViewController::viewForHeader(TableView& table, int section) {
  auto* header = static_cast<SectionHeader*>(table.dequeueReusableHeaderFooterView(kSectionHeader));
  header->label()->setText(viewModel_->sectionTitleForSection(section).value_or(""));
  return header;
}

// Cells are recycled, so check mark, texts, separator and visibility are set on every call, also
// when the model has no value for them.
TableViewCell* QKLBehaveRecordViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLBehaviourCheckListTableViewCell*>(table.dequeueReusableCell(QKLBehaviourCheckListTableViewCell::kIdentifier));
  const CellIndexPath path{indexPath.section, indexPath.row};
  cell->bottomLine()->setVisible(!viewModel_->isHideSeparatorForIndexPath(path));
  cell->setIsChecked(viewModel_->cellCheckedStatusForIndexPath(path));
  const std::string name = viewModel_->cellTitleForIndexPath(path).value_or("");
  cell->nameLabel()->setText(name);
  cell->setNumberText(viewModel_->cellSubTitleForIndexPath(path));
  cell->setAccessibleName(QString::fromStdString(name));
  auto row = viewModel_->cellModelForIndexPath(path);
  ImageView* icons[] = {cell->icon1(), cell->icon2()};
  Label* labels[] = {cell->label1(), cell->label2()};
  for (size_t i = 0; i < 2; ++i) {
    const bool present = row && i < row->imageItemArray.size();
    // A missing row or a shorter item array leaves item null, which counts as 0 below and hides
    // that icon and label.
    const ImageItem* item = present ? &row->imageItemArray[i] : nullptr;
    // A remote picture has priority over a bundled one; the bundled name is used when the URL is
    // absent or empty.
    if (item && item->url && !item->url->empty()) {
      icons[i]->setImageURL(*item->url);
    } else if (item && item->localImageName) {
      icons[i]->setImage(Image::named(*item->localImageName));
    }
    const int32_t count = item ? item->value : 0;
    labels[i]->setText(std::to_string(count));
    icons[i]->setVisible(count != 0);
    labels[i]->setVisible(count != 0);
  }
  return cell;
}

// A tap flips the check of one pupil, so only that row reloads, without animation. The footer
// still needs a refresh, as the first check brings up the give buttons and the last uncheck
// removes them.
void QKLBehaveRecordViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, false);
  viewModel_->reverseRecordStatusForIndexPath(CellIndexPath{indexPath.section, indexPath.row});
  table.reloadRows({indexPath}, TableViewRowAnimation::kNone);
  updateFooterView();
}

}  // namespace qkl
