/*
 * Lists the news categories in a table with pull-to-refresh. refresh starts a fetch whose
 * subscriber only stops the spinner; the rows come from the view model, and a change of its
 * topicList reloads the table. Taps go back to the model by row index, so this controller opens
 * nothing itself. The model is created in viewDidLoad, before the table gets its data source,
 * because the row methods use it unchecked.
 */
#include "news/screens/QKLTopicTableViewController.h"

#include "common/screens/QKLSessionListTableViewCell.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"

namespace qkl {

QKLTopicTableViewController::QKLTopicTableViewController(NewsScreenServices services) : services_(std::move(services)) {
  setTitle("全部栏目");
}

QKLTopicTableViewController::~QKLTopicTableViewController() { *alive_ = false; }

void QKLTopicTableViewController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(QKLSessionListTableViewCell::kIdentifier, [] { return new QKLSessionListTableViewCell; });
  // One fixed height serves all rows, so this controller has no height method of its own.
  table_->setRowHeight(kRowHeight);
  setView(table_);
}

void QKLTopicTableViewController::viewDidLoad() {
  viewModel_ = std::make_shared<QKLTopicTableViewModel>(services_.model);
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->setTableFooterView(new QWidget());
  std::weak_ptr<bool> alive = alive_;
  following_ += viewModel_->topicList().changes().subscribeNext([this, alive](const auto& list) {
    // An empty optional means no list has arrived yet, which differs from a list with no topics;
    // only the latter shows the tip.
    if (alive.expired() || !list || !table_) return;
    dismissTip(table_);
    table_->reloadData();
    if (viewModel_->countOfTopics() == 0) showTip(table_, kEmpty, std::nullopt);
  });
  following_ += viewModel_->error().changes().subscribeNext([this, alive](const std::optional<Error>& error) {
    // Only the message is shown here; the spinner is stopped by the fetch's own error handler in
    // refresh.
    if (!alive.expired() && error) services_.model.showStatus(false, errorMessage(*error));
  });
  ScrollAttachment* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh);
  pull->setActionHandler([this, alive] {
    if (!alive.expired()) refresh();
  });
  // Triggered last, so the first fetch finds its handler and subscriptions ready.
  pull->trigger();
}

void QKLTopicTableViewController::refresh() {
  std::weak_ptr<bool> alive = alive_;
  // It runs on failure and on completion, so the spinner also stops when a fetch ends without a
  // new list.
  auto stop = [this, alive] {
    if (!alive.expired() && table_) ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
  };
  following_ += viewModel_->fetchTopicList().subscribe([](const QKLTopicTableViewModel::TopicList&) {},
                                                       [stop](const Error&) { stop(); }, stop);
}

void QKLTopicTableViewController::viewDidAppear(bool) { viewModel_->setActive(true); }

void QKLTopicTableViewController::viewDidDisappear(bool) { viewModel_->setActive(false); }

int QKLTopicTableViewController::numberOfRows(TableView&, int) { return static_cast<int>(viewModel_->countOfTopics()); }

TableViewCell* QKLTopicTableViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLSessionListTableViewCell*>(table.dequeueReusableCell(QKLSessionListTableViewCell::kIdentifier));
  const int64_t index = indexPath.row;
  if (auto icon = viewModel_->iconUrlForIndex(index); icon && !icon->empty()) cell->setIconURL(*icon);
  // A missing text is set as an empty string, so a reused cell does not keep the text of its
  // former row.
  cell->setTitle(QString::fromStdString(viewModel_->titleForIndex(index).value_or("")));
  cell->setDetail(QString::fromStdString(viewModel_->subTitleForIndex(index).value_or("")));
  cell->setDate(QString::fromStdString(viewModel_->timeStringWithIndex(index).value_or("")));
  return cell;
}

void QKLTopicTableViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, false);
  viewModel_->didTouchedItemWithIndex(indexPath.row);
}

}  // namespace qkl
