/*
 * Lets the user pick the behaviour category to record for a class, then pushes the recording
 * screen with the class and the category's subject id. The route value has to be set before the
 * view loads, because viewDidLoad copies it into the view model. From there the class list and
 * then the performance configuration are fetched, and showCategories sets up the title and fills
 * the table. With several classes the title opens a picker, whose choice replaces the view model's
 * class.
 */
#include "reports/screens/QKLBehaveCategoryViewController.h"

#include "common/screens/PopoverView.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"

namespace qkl {

namespace {

const char* const kTipsText = "请选择要登记的表现类别，表现类别可在电脑上登录 {domain} 设置";

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again: "a" to "aa" turns "a" into "aa" and stops. The pattern must not be empty, or the
// loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

QKLBehaveCategoryTableViewCell::QKLBehaveCategoryTableViewCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  nameLabel_ = new Label(contentView());
  nameLabel_->setTextFont(systemFont(16));
  nameLabel_->setTextColor(QColor(0x33, 0x33, 0x33));
  setAccessoryType(TableViewCellAccessoryType::kDisclosureIndicator);
}

void QKLBehaveCategoryTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  nameLabel_->setGeometry(15, 0, std::max(0, contentView()->width() - 30), contentView()->height());
}

std::shared_ptr<QKLBehaveCategoryViewController> QKLBehaveCategoryViewController::instantiate(ReportScreenServices services) {
  auto screen = std::shared_ptr<QKLBehaveCategoryViewController>(new QKLBehaveCategoryViewController(std::move(services)));
  // Registering for the role switch takes the shared pointer, which does not exist yet inside the
  // constructor.
  screen->closing_ += screen->services_.closeOnRoleSwitch(screen);
  return screen;
}

QKLBehaveCategoryViewController::QKLBehaveCategoryViewController(ReportScreenServices services)
    : services_(std::move(services)) {
  setHidesBottomBarWhenPushed(true);
}

QKLBehaveCategoryViewController::~QKLBehaveCategoryViewController() = default;

void QKLBehaveCategoryViewController::setRouteValue(const std::string& name, const RouteValue& value) {
  // Other names, and a classId that is not an int64_t, are ignored and leave the class as it was.
  if (name == "classId" && std::holds_alternative<int64_t>(value)) classId_ = std::get<int64_t>(value);
}

void QKLBehaveCategoryViewController::loadView() {
  auto* root = new View();
  root->setBackgroundColor(QColor(0xf0, 0xf0, 0xf0));
  tips_ = new Label(root);
  tips_->setTextFont(systemFont(13));
  tips_->setTextColor(QColor(0x99, 0x99, 0x99));
  tips_->setNumberOfLines(0);
  tips_->setText(std::string(kTipsText));
  table_ = new TableView(TableViewStyle::kPlain, root);
  table_->setRowHeight(50);
  table_->registerCell(QKLBehaveCategoryTableViewCell::kIdentifier, [] { return new QKLBehaveCategoryTableViewCell(); });
  root->setLayoutBlock([this](View& host) {
    const int w = host.width();
    constexpr int kTipsHeight = 50;
    if (tips_) tips_->setGeometry(15, 0, std::max(0, w - 30), kTipsHeight);
    if (table_) table_->setGeometry(0, kTipsHeight, w, std::max(0, host.height() - kTipsHeight));
  });
  setView(root);
}

void QKLBehaveCategoryViewController::viewDidLoad() {
  viewModel_ = std::make_unique<QKLBehaveCategoryViewModel>(services_.models);
  viewModel_->setClassId(classId_);
  // The click handler does nothing until showCategories installs the picker, which needs the
  // loaded class list.
  titleView_ = QKLNavigationTitleView::instantiateWithTitle("", [](bool) {});
  navigationItem()->setTitleView(titleView_);
  // Without a configured domain the hint names none.
  tips_->setText(replaceAll(kTipsText, "{domain}", services_.domain.value_or("")));
  table_->setDataSource(this);
  table_->setDelegate(this);
  // The configuration is requested when the class list completes, so showCategories runs with both
  // loaded. If either fetch fails, the tip is shown and the table is not reloaded.
  subscriptions_ += viewModel_->fetchClassList().subscribe([](bool) {}, [this](const Error& error) { loadFailed(error); }, [this] {
    subscriptions_ += viewModel_->fetchPerformanceConfig().subscribe(
        [](bool) {}, [this](const Error& error) { loadFailed(error); }, [this] { showCategories(); });
  });
}

void QKLBehaveCategoryViewController::showCategories() {
  const auto& classes = viewModel_->classList();
  // Read before chooseClass(), so this is the id the screen came with, whatever that call selects.
  const int64_t given = viewModel_->classId();
  const std::optional<std::string> name = viewModel_->chooseClass();
  if (classes.empty()) {
    navigationItem()->setTitleView(nullptr);
    titleView_ = nullptr;
    return;
  }
  if (classes.size() == 1) {
    navigationItem()->setTitleView(nullptr);
    titleView_ = nullptr;
    setTitle(name.value_or(""));
  } else if (titleView_ && (name || given <= 0)) {
    // If an id such as 7 was given but no name came back, the title stays as it is; without a
    // given id it is set to the name or to nothing.
    titleView_->titleLabel()->setText(name.value_or(""));
  }
  if (titleView_) titleView_->setClickedBlock([this](bool up) { showClassPicker(up); });
  table_->reloadData();
}

// Starts no fetch itself: the table is reloaded from the view model under the new class id, which
// didSelectRow later passes on. classId_ keeps the routed value.
void QKLBehaveCategoryViewController::chooseClass(int64_t classId, const std::string& name) {
  if (titleView_) titleView_->titleLabel()->setText(name);
  viewModel_->setClassId(classId);
  if (table_) table_->reloadData();
}

void QKLBehaveCategoryViewController::showClassPicker(bool up) {
  if (!up || !titleView_) return;
  auto* popover = new PopoverView();
  for (const auto& c : viewModel_->classList()) {
    const std::string name = c->className_().value_or("");
    const int64_t id = c->classId();
    popover->addTitle(name, Image(), [this, id, name] { chooseClass(id, name); });
  }
  // Held weakly, since the title view may be gone by the time the popover closes.
  QPointer<QKLNavigationTitleView> title = titleView_;
  popover->showFromView(titleView_.data(), true, [title] {
    if (title) title->setArrowDown();
  });
}

void QKLBehaveCategoryViewController::loadFailed(const Error& error) {
  if (table_) showOverlayTip(table_, QString::fromStdString(errorMessage(error)));
}

// Answers zero rows as long as there is no view model.
int QKLBehaveCategoryViewController::numberOfRows(TableView&, int) { return viewModel_ ? viewModel_->numberOfBehaveCategory() : 0; }

TableViewCell* QKLBehaveCategoryViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLBehaveCategoryTableViewCell*>(table.dequeueReusableCell(QKLBehaveCategoryTableViewCell::kIdentifier));
  cell->nameLabel()->setText(viewModel_->nameOfBehaveCategoryAtIndexPath(indexPath.row).value_or(""));
  return cell;
}

void QKLBehaveCategoryViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, false);
  auto screen = services_.instantiate("QKLBehaveRecordViewController");
  auto* routed = dynamic_cast<RouteTarget*>(screen.get());
  // Also covers a null screen, for which the cast gives null; the tap then does nothing further.
  // Both values are set before the push, so the new screen has them when it appears.
  if (!routed) return;
  routed->setRouteValue("classId", RouteValue(viewModel_->classId()));
  routed->setRouteValue("subjectedId", RouteValue(viewModel_->subjectIdWithIndex(indexPath.row)));
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(std::move(screen), true);
}

}  // namespace qkl
