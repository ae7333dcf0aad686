/*
 * Builds the ranking screen and keeps it in step with its view model. loadView() creates the
 * views, and viewDidLoad() then creates the view model, connects the buttons and subscribes to the
 * list and the date. A new list triggers reloadData(), after which numberOfRows() and cellForRow()
 * read that same list back from the view model. Scrolling takes a separate path, through
 * didScroll() to the colour of the bar.
 */
#include "credits/screens/QKLTopCreditsController.h"

#include "common/screens/MainScreen.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "credits/screens/QKLTCUserCell.h"
#include "foundation/ErrorReason.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ScreenRegistry.h"
#include "ui/View.h"

namespace qkl {

// The title is set here because loadView() copies it into the bar's own label once; a later
// setTitle() would not reach that label.
QKLTopCreditsController::QKLTopCreditsController(CreditsScreenServices services) : services_(std::move(services)) {
  setTitle("花朵排行榜");
  setPrefersNavigationBarHidden(true);
}

// The callbacks test whether their weak pointer to alive_ has expired, not the value stored in it.
// alive_ is declared last in the class, so it is destroyed first and has expired by the time
// following_ and the view model go.
QKLTopCreditsController::~QKLTopCreditsController() { *alive_ = false; }

void QKLTopCreditsController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(QKLTCUserCell::kIdentifier, [] { return new QKLTCUserCell; });
  table_->setRowHeight(QKLTCUserCell::kRowHeight);
  auto* header = new View();
  header->setBackgroundColor(colorWithRGB(0x39B54A));
  auto* heading = new Label("上周花朵榜", header);
  heading->setObjectName(QStringLiteral("heading"));
  heading->setTextFont(boldSystemFont(24));
  heading->setTextColor(Qt::white);
  heading->setTextAlignment(Qt::AlignCenter);
  date_ = new Label(header);
  date_->setTextFont(systemFont(14));
  date_->setTextColor(Qt::white);
  date_->setTextAlignment(Qt::AlignCenter);
  checkRuleBtn_ = new Button(header);
  checkRuleBtn_->setTitleFont(systemFont(13));
  checkRuleBtn_->setTitleColor(Qt::white);
  // For a header 148 taller than the bar, the heading starts 38 below the bar, the date 74 below
  // and the rules button 112 below. The heading is captured as a plain pointer because it is a
  // child of the header that runs this block.
  header->setLayoutBlock([heading, date = date_, rules = checkRuleBtn_](View& view) {
    const int width = view.width();
    const int height = view.height();
    // The top of the header lies under the clear bar; its texts stand below it.
    const int middle = NavigationBar::kHeight + (height - NavigationBar::kHeight) / 2;
    heading->setGeometry(0, middle - 36, width, 32);
    if (date) date->setGeometry(0, middle, width, 20);
    if (rules) rules->setGeometry(width / 2 - 70, height - 36, 140, 28);
  });
  header_ = header;

  // The clear bar: the title, the white back button and the history button over the header.
  auto* root = new View();
  table_->setParent(root);
  bar_ = new View(root);
  bar_->setBackgroundColor(Qt::transparent);
  barTitle_ = new Label(title(), bar_);
  barTitle_->setTextFont(boldSystemFont(17));
  barTitle_->setTextColor(Qt::white);
  barTitle_->setTextAlignment(Qt::AlignCenter);
  backButton_ = new Button(bar_);
  backButton_->setTitle("    ");
  backButton_->setTitleFont(systemFont(16));
  backButton_->setTitleColor(Qt::white);
  const QColor pressed = QColor::fromRgbF(0.7137, 0.8941, 0.7216);
  backButton_->setTitleColor(pressed, ControlState::kHighlighted);
  backButton_->setTitleColor(pressed, ControlState::kDisabled);
  backButton_->setImage(Image::named("navi-back"));
  // The button's title is blank, so assistive tools need this name.
  backButton_->setAccessibleName(QStringLiteral("返回"));
  historyButton_ = new Button(bar_);
  historyButton_->setTitle(kHistoryTitle);
  historyButton_->setTitleFont(systemFont(15));
  historyButton_->setTitleColor(Qt::white);
  historyButton_->setTitleColor(pressed, ControlState::kHighlighted);
  historyButton_->setAccessibleName(QString::fromUtf8(kHistoryTitle));
  // The title keeps the same margin on both sides, taken from the history button, so that it stays
  // centred on the screen. With a size hint of 60 and a view 320 wide, the button spans 236 to 312
  // and the title 92 to 228. On a very narrow view the title's width stops at 0 instead of going
  // negative.
  root->setLayoutBlock([this](View& view) {
    if (table_) table_->setGeometry(0, 0, view.width(), view.height());
    if (!bar_) return;
    bar_->setGeometry(0, 0, view.width(), NavigationBar::kHeight);
    bar_->raise();
    const int y = NavigationBar::kStatusBarHeight;
    backButton_->setGeometry(8, y, 44, NavigationBar::kBarHeight);
    const int right = historyButton_->sizeHint().width() + 16;
    historyButton_->setGeometry(view.width() - right - 8, y, right, NavigationBar::kBarHeight);
    barTitle_->setGeometry(right + 16, y, std::max(0, view.width() - 2 * (right + 16)), NavigationBar::kBarHeight);
  });
  setView(root);
}

void QKLTopCreditsController::viewDidLoad() {
  date_->setText(QString());
  // Created here, so the methods that use it without a null check, such as viewDidAppear(), rely
  // on the view having loaded.
  viewModel_ = std::make_shared<QKLTopCreditsViewModel>(services_.model);
  std::weak_ptr<bool> alive = alive_;
  historyButton_->setTapAction([this, alive] {
    if (!alive.expired()) showHistory();
  });
  backButton_->setTapAction([this, alive] {
    if (alive.expired()) return;
    if (NavigationController* navigation = navigationController()) navigation->popViewController(true);
  });
  // The header is as wide as the screen it shows on.
  const int width = static_cast<int>(MainScreen::size().width());
  // On a 320 wide screen this is 148 plus the bar's height. The header gets its size before the
  // table takes it.
  header_->setGeometry(0, 0, width, static_cast<int>(width * 0.4625) + NavigationBar::kHeight);
  table_->setTableHeaderView(header_);
  table_->setDataSource(this);
  table_->setDelegate(this);
  // Shown before the fetch starts, so that a result or an error arriving at once replaces the
  // loading tip and is not covered by it.
  showTipLoading(table_);
  // This subscription handles the failure alone; the rows come through topList() below.
  following_ += viewModel_->fetchTopCrediList().subscribe(
      [](const QKLTopCreditsViewModel::TopList&) {},
      [this, alive](const Error& error) {
        if (!alive.expired() && table_) showTip(table_, QString::fromStdString(errorMessage(error)), std::nullopt);
      },
      [] {});
  following_ += viewModel_->topList().values().subscribeNext([this, alive](const auto& list) {
    // No value means that nothing has loaded yet and leaves the loading tip up, whereas an empty
    // list is a real answer and shows the empty text.
    if (alive.expired() || !list || !table_) return;
    if (list->empty()) {
      showTip(table_, QString::fromUtf8(kEmpty), std::nullopt);
    } else {
      dismissTip(table_);
      table_->setTableFooterView(new QWidget());
    }
    table_->reloadData();
  });
  following_ += viewModel_->dateString().values().subscribeNext([this, alive](const std::optional<std::string>& text) {
    if (alive.expired() || !date_ || !text) return;
    date_->setText(QKLTopCreditsViewModel::weekRange(*text));
  });
  checkRuleBtn_->setTitle(kRuleTitle);
  checkRuleBtn_->setAccessibleName(QString::fromUtf8(kRuleTitle));
  checkRuleBtn_->setTapAction([this, alive] {
    if (!alive.expired()) openRules();
  });
  table_->setTableFooterView(new QWidget());
}

void QKLTopCreditsController::openRules() {
  services_.pushWeb(*this, QKLTopCreditsViewModel::rulesAddress(services_.domain, services_.qua), "榜单规则");
}

// Does nothing when the screen is outside a navigation stack, or when the registry is absent,
// lacks the history screen or returns none.
void QKLTopCreditsController::showHistory() {
  NavigationController* navigation = navigationController();
  if (!navigation || !services_.screens || !services_.screens->contains("QKLCreditHistoryController")) return;
  std::shared_ptr<ViewController> history = services_.screens->instantiate("QKLCreditHistoryController");
  if (!history) return;
  // Set before the push, so that it already holds when the navigation controller takes the screen.
  history->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(std::move(history), true);
}

void QKLTopCreditsController::viewWillAppear(bool) {
  // Sets the bar's colour from the current offset without waiting for the next scroll.
  if (table_) didScroll(*table_);
  // Back goes to the screen that opened the ranking; as the root of its stack there is none.
  NavigationController* navigation = navigationController();
  if (backButton_) backButton_->setVisible(navigation && navigation->viewControllers().size() > 1);
}

void QKLTopCreditsController::viewDidAppear(bool) { viewModel_->setActive(true); }

void QKLTopCreditsController::viewWillDisappear(bool) {}

void QKLTopCreditsController::viewDidDisappear(bool) { viewModel_->setActive(false); }

void QKLTopCreditsController::didScroll(TableView& table) {
  // Clear over the header, a black overlay darkening the bar once the list scrolls past it.
  if (!bar_) return;
  const double alpha = QKLTopCreditsViewModel::overlayAlpha(table.contentOffset().y());
  bar_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, alpha));
}

int QKLTopCreditsController::numberOfRows(TableView&, int) {
  // Zero rows before viewDidLoad() has run and until a list arrives.
  auto list = viewModel_ ? viewModel_->topList().value() : std::nullopt;
  return list ? static_cast<int>(list->size()) : 0;
}

TableViewCell* QKLTopCreditsController::cellForRow(TableView& table, const IndexPath& indexPath) {
  // The cast relies on loadView() having registered this identifier with a factory that makes
  // QKLTCUserCell.
  auto* cell = static_cast<QKLTCUserCell*>(table.dequeueReusableCell(QKLTCUserCell::kIdentifier));
  auto list = viewModel_->topList().value();
  if (list) cell->configCell(*list, static_cast<size_t>(indexPath.row));
  return cell;
}

}  // namespace qkl
