/*
 * Shows a paged list of credit operations under a header whose total counts up to its value. The
 * table's scroll triggers go straight to the view model as signals, and its history, hasMore and
 * error properties come back here to update rows, tips and scroll indicators. loadView builds the
 * widgets, viewDidLoad connects them, and the appearance methods then tell the view model when the
 * screen is active. Each new history restarts the timer that drives the count.
 */
#include "credits/screens/QKLCreditHistoryController.h"

#include <charconv>

#include <QTimer>

#include "common/PathParameters.h"
#include "common/screens/MainScreen.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "credits/screens/QKLCreditHistoryCell.h"
#include "foundation/ErrorReason.h"
#include "protocol/config/ConfigTypes.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Reads the number back from the label, which is the only place the running count is kept. Text
// that does not start with a number, or one too large for int64_t, counts as 0.
int64_t shownValue(const Label& label) {
  const std::string text = label.text().toStdString();
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? value : 0;
}

}  // namespace

QKLCreditHistoryController::QKLCreditHistoryController(CreditsScreenServices services) : services_(std::move(services)) {
  setTitle("我的花朵");
}

QKLCreditHistoryController::~QKLCreditHistoryController() {
  *alive_ = false;
  // The view is the timer's parent, not this object, so the timer is stopped here in case the view
  // lives longer.
  if (timer_) timer_->stop();
}

void QKLCreditHistoryController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(QKLCreditHistoryCell::kIdentifier, [] { return new QKLCreditHistoryCell; });
  table_->setRowHeight(QKLCreditHistoryCell::kRowHeight);
  auto* header = new View();
  header->setBackgroundColor(colorWithRGB(0x39B54A));
  auto* caption = new Label("花朵总数", header);
  caption->setTextFont(systemFont(14));
  caption->setTextColor(Qt::white);
  caption->setTextAlignment(Qt::AlignCenter);
  totalPoint_ = new Label(header);
  totalPoint_->setObjectName(QStringLiteral("totalPoint"));
  totalPoint_->setTextFont(boldSystemFont(40));
  totalPoint_->setTextColor(Qt::white);
  totalPoint_->setTextAlignment(Qt::AlignCenter);
  exchangeBtn_ = new Button(header);
  exchangeBtn_->setTitle("兑换");
  exchangeBtn_->setAccessibleName(QStringLiteral("兑换"));
  exchangeBtn_->setTitleFont(systemFont(14));
  exchangeBtn_->setTitleColor(Qt::white);
  exchangeBtn_->setBackgroundColor(colorWithRGB(0xF5B400));
  exchangeBtn_->setCornerRadius(14);
  // The column titles sit at the header's foot.
  auto* columns = new View(header);
  columns->setBackgroundColor(colorWithRGB(0xF0F0F0));
  auto* what = new Label("花朵明细", columns);
  what->setTextFont(systemFont(13));
  what->setTextColor(colorWithRGB(0x666666));
  header->setLayoutBlock([caption, total = totalPoint_, exchange = exchangeBtn_, columns, what](View& view) {
    const int width = view.width();
    // The part above the 39 high column strip. With a height of 163 it is 124, so the caption
    // starts at 18, the total at 40 and the exchange button at 84.
    const int art = view.height() - 39;
    caption->setGeometry(0, art / 2 - 44, width, 20);
    if (total) total->setGeometry(0, art / 2 - 22, width, 48);
    if (exchange) exchange->setGeometry(width - 88, art - 40, 72, 28);
    columns->setGeometry(0, art, width, 39);
    what->setGeometry(15, 0, 200, 39);
  });
  // Kept until viewDidLoad has sized it and hands it to the table.
  header_ = header;
  setView(table_);
}

void QKLCreditHistoryController::viewDidLoad() {
  std::weak_ptr<bool> alive = alive_;
  exchangeBtn_->setBackgroundColor(colorWithRGB(0xEAAF20), ControlState::kHighlighted);
  // Hidden until a history arrives and the view model says whether exchanging is enabled.
  exchangeBtn_->hide();
  exchangeBtn_->setTapAction([this, alive] {
    if (!alive.expired()) openExchange();
  });
  viewModel_ = std::make_shared<QKLCreditHistoryViewModel>(services_.model, triggerInfiniteScrollingSignal(table_),
                                                           triggerPullToRefreshSignal(table_));
  // Off until hasMore reports a further page; otherwise scrolling could ask for one before the
  // first reply.
  ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)->setEnabled(false);
  following_ += viewModel_->history().changes().subscribeNext([this, alive](const auto& history) {
    if (alive.expired() || !history || !table_) return;
    exchangeBtn_->setVisible(viewModel_->enableExchange());
    // Runs on each new history, so the total moves on from the number now shown.
    startCountUp();
    if (history->empty()) {
      showTip(table_, QString::fromUtf8(kEmpty), std::nullopt);
    } else {
      dismissTip(table_);
    }
    table_->reloadData();
    // A new history also ends a pull to refresh; the error handler below does the same, so the
    // indicator stops on either outcome.
    ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
  });
  following_ += viewModel_->hasMore().changes().subscribeNext([this, alive](const std::optional<bool>& hasMore) {
    if (alive.expired() || !hasMore || !table_) return;
    ScrollAttachment* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling);
    // Stopped whether or not more rows follow; the next line then decides if the trigger stays
    // usable.
    more->stopAnimating();
    more->setEnabled(*hasMore);
  });
  following_ += viewModel_->error().changes().subscribeNext([this, alive](const std::optional<Error>& error) {
    if (alive.expired() || !error || !table_) return;
    const std::string text = errorMessage(*error);
    // Rows already shown stay; the failure is told over them.
    if (viewModel_->history().value() && !viewModel_->history().value()->empty()) {
      services_.showStatus(false, text);
    } else {
      showTip(table_, QString::fromStdString(text), std::nullopt);
    }
    ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
    // A failed page can be asked again.
    ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)->stopAnimating();
  });
  // The header is as wide as the screen it shows on.
  const int width = static_cast<int>(MainScreen::size().width());
  // Multiplying first matters with integers, as 323 / 832 alone would be 0. A width of 320 gives
  // 124 + 39 = 163. The size is set before the table takes the header.
  header_->setGeometry(0, 0, width, width * 323 / 832 + 39);
  table_->setTableHeaderView(header_);
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->setTableFooterView(new QWidget());
  navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("帮助", [this, alive] {
    if (!alive.expired()) openHelp();
  }));
  // Stands until the first history removes it or puts the empty message up.
  showLoading(table_, QStringLiteral("加载中..."));
  // The starting point of the count, since tick reads the label to find where it is.
  totalPoint_->setText(QStringLiteral("0"));
}

void QKLCreditHistoryController::openHelp() {
  if (services_.creditHelpUrl.empty()) return;
  // pushWeb opens only http and https addresses, so a help address of another kind does nothing
  // here.
  services_.pushWeb(*this, URLByAppendingParameters(services_.creditHelpUrl, {{"qua", services_.qua}}), "帮助", 0);
}

void QKLCreditHistoryController::openExchange() {
  // Cleared before leaving; viewDidAppear sets didLoaded again on return, so the view model sees
  // it go from false to true.
  viewModel_->setDidLoaded(false);
  viewModel_->setLoadMore(false);
  services_.pushWeb(*this, viewModel_->exchangeSiteUrl(), "花朵兑换");
}

void QKLCreditHistoryController::viewDidAppear(bool) {
  viewModel_->setActive(true);
  viewModel_->setDidLoaded(true);
}

void QKLCreditHistoryController::viewDidDisappear(bool) { viewModel_->setActive(false); }

void QKLCreditHistoryController::startCountUp() {
  // One timer serves all counts, so two can never step the label at once.
  if (!timer_) {
    timer_ = new QTimer(view());
    timer_->setInterval(kTickMs);
    std::weak_ptr<bool> alive = alive_;
    QObject::connect(timer_, &QTimer::timeout, timer_, [this, alive] {
      if (!alive.expired()) tick();
    });
  }
  // On a running timer this only begins the interval anew; the count goes on from the number
  // shown.
  timer_->start();
}

void QKLCreditHistoryController::tick() {
  if (!totalPoint_) return;
  // Read on each tick, so a total that changes during the count becomes the new goal at once.
  const int64_t target = viewModel_->totaldPoint();
  if (std::optional<int64_t> next = QKLCreditHistoryViewModel::countUpStep(shownValue(*totalPoint_), target)) {
    totalPoint_->setText(QString::number(*next));
    return;
  }
  // No further step means the count is over; the exact total is then written, whatever the label
  // held.
  if (timer_) timer_->stop();
  totalPoint_->setText(QString::number(target));
}

int QKLCreditHistoryController::numberOfRows(TableView&, int) {
  // The table may ask before the view model or its first history exists, and gets no rows then.
  auto history = viewModel_ ? viewModel_->history().value() : std::nullopt;
  return history ? static_cast<int>(history->size()) : 0;
}

TableViewCell* QKLCreditHistoryController::cellForRow(TableView& table, const IndexPath& indexPath) {
  // The cast holds because loadView registers this identifier with a maker of exactly this cell
  // type.
  auto* cell = static_cast<QKLCreditHistoryCell*>(table.dequeueReusableCell(QKLCreditHistoryCell::kIdentifier));
  auto history = viewModel_->history().value();
  // Guards the index in case the history has become shorter since the table last counted its rows;
  // the cell is then returned as it is.
  if (history && indexPath.row < static_cast<int>(history->size())) {
    cell->configCell(*(*history)[static_cast<size_t>(indexPath.row)], indexPath.row);
  }
  return cell;
}

}  // namespace qkl
