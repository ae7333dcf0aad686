#ifndef QKL_CHAT_SCREENS_QKLSESSIONLISTVIEWCONTROLLER_H_
#define QKL_CHAT_SCREENS_QKLSESSIONLISTVIEWCONTROLLER_H_

#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "chat/QKLSessionListViewModel.h"
#include "chat/screens/ChatScreenServices.h"
#include "chat/screens/QKLSessionListPublishView.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

class QMenu;

namespace qkl {

class Label;

// The messages tab: the session rows under the school's name with the service's banners on top,
// pull to refresh, a "+" that opens the publish menu for teachers and school staff, a badge on
// every row, and deletion of one-to-one conversations (the row's context menu, where a phone
// swipes). A tap opens the row's screen; after a publish from the menu the matching list opens
// by itself when the user comes back.
// Main thread only.
class QKLSessionListViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr double kRowHeight = 66;
  static constexpr const char* kGuideKey = "sessionList_banner_auto_show";
  static constexpr const char* kGuideVersion = "4.1.0";
  static constexpr const char* kDeleteTitle = "删除";

  explicit QKLSessionListViewController(ChatScreenServices services);
  ~QKLSessionListViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // The messages tab screen that receives chats opened elsewhere: the screen that loaded last,
  // while it lives.
  static void setConversationListCtrl(const std::shared_ptr<QKLSessionListViewController>& screen);
  // Opens the chat with `chatter` inside the messages tab: its tab becomes current, the stack of
  // `from` goes back to its root, and the chat is pushed on the messages tab's stack a moment
  // later. True also when the registered messages tab is in no tab bar: then nothing happens.
  // False (nothing done) when no messages tab has registered itself; the caller then pushes the
  // chat on its own stack.
  static bool gotoChatViewControllerWithController(ViewController* from, const std::string& title, const std::string& chatter,
                                                   bool isGroup);

  void updateTitle();
  void fetchAutoScrollBanner();
  void showFeatureGuideViewIfNeed();
  void resetRightNavBarBtn();
  // Pull to refresh: the banners and the rows; a second pull while one runs starts nothing.
  void refresh();

  TableView* tableView() const { return table_; }
  const std::shared_ptr<QKLSessionListViewModel>& viewModel() const { return viewModel_; }
  // Made when "+" is first tapped; nullptr before.
  QKLSessionListPublishView* publishView() const { return publishView_; }
  const std::optional<std::string>& destinationController() const { return destinationController_; }
  // The deletion menu of a row, shown (what a right click on it does); nullptr when the row
  // cannot be deleted. Returned for tests.
  QMenu* showEditMenu(int row, const QPoint& globalPosition);
  void commitDelete(int row);

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void push(std::shared_ptr<ViewController> screen);
  QKLSessionListPublishView* makePublishView();
  void showFetchError(const Error& error);
  void menuAction(const char* event, const std::string& className, std::optional<int64_t> notificationType,
                  std::optional<std::string> destination);
  QWidget* guideHost() const;

  ChatScreenServices services_;
  std::shared_ptr<QKLSessionListViewModel> viewModel_;
  QPointer<TableView> table_;
  QPointer<QKLSessionListPublishView> publishView_;
  QPointer<QWidget> bannerView_;
  BannerStrip banner_;
  std::optional<std::string> destinationController_;
  bool refreshing_ = false;
  bool loadingTip_ = false;
  ScopedDisposable following_;
  ScopedDisposable fetches_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_QKLSESSIONLISTVIEWCONTROLLER_H_
