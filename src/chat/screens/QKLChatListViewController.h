#ifndef QKL_CHAT_SCREENS_QKLCHATLISTVIEWCONTROLLER_H_
#define QKL_CHAT_SCREENS_QKLCHATLISTVIEWCONTROLLER_H_

#include <memory>

#include <QPointer>

#include "chat/QKLChatListViewModel.h"
#include "chat/screens/ChatScreenServices.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

class QMenu;

namespace qkl {

// Every group and conversation of the user, opened from the messages tab's "聊天列表" row: the
// rows of the messages tab's cell, offline marks while the chat is signed out, deletion of
// one-to-one conversations (the row's context menu) and a tap that opens the chat.
// Main thread only.
class QKLChatListViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr double kRowHeight = 66;

  explicit QKLChatListViewController(ChatScreenServices services);
  ~QKLChatListViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  TableView* tableView() const { return table_; }
  const std::shared_ptr<QKLChatListViewModel>& viewModel() const { return viewModel_; }
  // The deletion menu of a row (a right click); nullptr when the row cannot be deleted.
  QMenu* showEditMenu(int row, const QPoint& globalPosition);
  void commitDelete(int row);

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void reloadRows();

  ChatScreenServices services_;
  std::shared_ptr<QKLChatListViewModel> viewModel_;
  // The rows the table was last loaded with (held, so that no later rows take their address).
  std::shared_ptr<QKLChatListViewModel::Rows> loadedRows_;
  bool appeared_ = false;
  QPointer<TableView> table_;
  ScopedDisposable following_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_QKLCHATLISTVIEWCONTROLLER_H_
