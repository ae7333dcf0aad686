/*
 * Lists the user's conversations in a table and opens or deletes them. Rows are filled from the
 * view model; its list signal and the chat's login signal lead to a reload, which remembers the
 * list it loaded so that a later announcement of that same list is ignored. A tap asks the view
 * model for a destination and pushes its screen, while a right click offers a menu that deletes by
 * chatter. Callbacks that may outlast the screen hold a weak copy of alive_ and stop once it has
 * expired.
 */
#include "chat/screens/QKLChatListViewController.h"

#include <QMenu>

#include "chat/screens/SessionRowSupport.h"
#include "common/screens/QKLSessionListTableViewCell.h"
#include "foundation/MainQueue.h"
#include "im/QKLChatManager.h"
#include "ui/NavigationController.h"

namespace qkl {

QKLChatListViewController::QKLChatListViewController(ChatScreenServices services) : services_(std::move(services)) {
  setTitle("聊天列表");
}

// Members go in reverse order of declaration, so alive_ is destroyed first and its weak copies
// have expired before the subscriptions and the table pointer go.
QKLChatListViewController::~QKLChatListViewController() { *alive_ = false; }

void QKLChatListViewController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(QKLSessionListTableViewCell::kIdentifier, [] { return new QKLSessionListTableViewCell; });
  table_->setRowHeight(kRowHeight);
  table_->setAccessibleName(QStringLiteral("聊天列表"));
  setView(table_);
}

void QKLChatListViewController::viewDidLoad() {
  viewModel_ = std::make_shared<QKLChatListViewModel>(services_.model);
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->setTableFooterView(new QWidget());
  std::weak_ptr<bool> alive = alive_;
  // Rows the table has loaded already are not filled again: a first screen fills its cells once.
  following_ += viewModel_->sessionList().values().subscribeNext([this, alive](const auto& rows) {
    if (!rows) return;
    MainQueue::current()->post([this, alive] {
      // Compares list pointers, not contents, and only when the posted block runs: if the table
      // has loaded this list in the meantime, nothing is left to do.
      if (!alive.expired() && table_ && viewModel_->sessionList().value() != loadedRows_) reloadRows();
    });
  });
  if (const auto& chat = services_.model.chat) {
    following_ += chat->imHasLoginSignal().signal().subscribeNext([this, alive](const std::optional<bool>& login) {
      // Reloads even though the list is the same, because the rows' offline marks depend on the
      // login state.
      if (!alive.expired() && login && table_) reloadRows();
    });
  }
}

void QKLChatListViewController::viewWillAppear(bool) {
  // Back from a chat the rows show its draft and read state; the first time the table loads them
  // as it is first laid out.
  if (table_ && appeared_) reloadRows();
  appeared_ = true;
}

void QKLChatListViewController::reloadRows() {
  loadedRows_ = viewModel_->sessionList().value();
  table_->reloadData();
}

int QKLChatListViewController::numberOfRows(TableView&, int) {
  // Asked first as the table loads its rows for the first time.
  if (!loadedRows_) loadedRows_ = viewModel_->sessionList().value();
  return static_cast<int>(viewModel_->sessionCount());
}

TableViewCell* QKLChatListViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLSessionListTableViewCell*>(table.dequeueReusableCell(QKLSessionListTableViewCell::kIdentifier));
  const int64_t row = indexPath.row;
  // Cells are reused, so the property lets each get one menu filter only. The filter reads qklRow
  // at the click, which gives the row the cell shows then.
  if (!cell->property("qklRowMenu").toBool()) {
    cell->setProperty("qklRowMenu", true);
    std::weak_ptr<bool> alive = alive_;
    cell->installEventFilter(new RowMenuFilter(cell, [this, alive](QWidget* watched, const QPoint& at) {
      if (alive.expired()) return;
      // Passing the window flags keeps the menu a popup, since setParent without them would reset
      // it to a plain child widget.
      if (QMenu* menu = showEditMenu(watched->property("qklRow").toInt(), at)) menu->setParent(watched, menu->windowFlags());
    }));
  }
  cell->setProperty("qklRow", static_cast<int>(row));
  setIcon(*cell, viewModel_->iconWithIndexPath(row));
  const QKLSessionListViewModel::Text title = viewModel_->titleForIndexPath(row);
  const QString name = plainText(title);
  cell->setTitle(name, redRanges(title));
  cell->updateBadgeWithCount(viewModel_->badgeNumberWithIndexPath(row));
  const QKLSessionListViewModel::Text detail = viewModel_->subTitleForIndexPath(row);
  cell->setDetail(plainText(detail), redRanges(detail));
  cell->setDate(QString::fromStdString(viewModel_->timeStringWithIndexPath(row)));
  if (cell->accessibleName() != name) cell->setAccessibleName(name);
  return cell;
}

void QKLChatListViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, false);
  std::optional<QKLChatListViewModel::Destination> destination = viewModel_->desControllerWithIndexPath(indexPath.row);
  if (!destination) return;
  std::shared_ptr<ViewController> screen = makeDestination(services_, *destination);
  if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

QMenu* QKLChatListViewController::showEditMenu(int row, const QPoint& globalPosition) {
  std::optional<std::string> chatter = viewModel_->chatterToDeleteWithIndexPath(row);
  if (!chatter) return nullptr;
  std::weak_ptr<bool> alive = alive_;
  // Captures the chatter, not the row, because the list may move while the menu is open: a
  // conversation opened at row 3 and now at row 0 is deleted at 0, and one already gone is left
  // alone.
  return popUpDeleteMenu(globalPosition, [this, alive, chatter = *chatter] {
    if (alive.expired()) return;
    if (std::optional<int64_t> now = viewModel_->rowOfConversationWithChatter(chatter)) commitDelete(static_cast<int>(*now));
  });
}

void QKLChatListViewController::commitDelete(int row) {
  if (!viewModel_->canEditingWithIndexPath(row) || !table_) return;
  // The view model drops the row before the table is told, because the table's row count comes
  // from the view model.
  viewModel_->deleteConversationAtIndexPath(row);
  table_->deleteRows({IndexPath{0, row}}, TableViewRowAnimation::kNone);
}

}  // namespace qkl
