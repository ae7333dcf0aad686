#ifndef QKL_CHAT_SCREENS_QKLCHATVIEWCONTROLLER_H_
#define QKL_CHAT_SCREENS_QKLCHATVIEWCONTROLLER_H_

#include <QMetaObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "chat/QKLChatViewModel.h"
#include "chat/screens/ChatScreenServices.h"
#include "chat/screens/QKLChatCellLayoutManager.h"
#include "common/RouteValue.h"
#include "common/screens/GrowingTextView.h"
#include "common/screens/InputBar.h"
#include "foundation/Disposable.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/View.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

class QVariantAnimation;

namespace qkl {

// The table of a chat: a tap on it closes the keyboard.
class QKLChatTableView : public TableView {
  Q_OBJECT

 public:
  explicit QKLChatTableView(QWidget* parent = nullptr);

  // Run after each change of the table's size, once the rows have their new places.
  void setResized(std::function<void()> resized) { resized_ = std::move(resized); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<void()> resized_;
};

// One conversation: its messages (time rows, text and image bubbles with their delivery states),
// the input bar whose return key sends, older history when the table reaches its top, the chat's
// sign-in banner (a tap signs in again), the chatter's draft kept while the screen is away, and in
// a group the way to the group's information. Opened with "chatter", "isGroup" and its title.
// Main thread only.
class QKLChatViewController : public ViewController,
                              public RouteTarget,
                              private TableViewDataSource,
                              private TableViewDelegate,
                              private GrowingTextViewDelegate {
 public:
  static constexpr const char* kReloginTitle = "聊天功能登录失败，点击重机登录";
  static constexpr const char* kLoggingInTitle = "登录中...";
  static constexpr const char* kLoggedInTitle = "登录成功";
  static constexpr double kBannerHeight = 44;
  static constexpr double kFooterHeight = 15;
  static constexpr int kBannerAnimationMs = 250;

  explicit QKLChatViewController(ChatScreenServices services);
  ~QKLChatViewController() override;

  void setChatter(std::string chatter) { chatter_ = std::move(chatter); }
  void setIsGroup(bool isGroup) { isGroup_ = isGroup; }
  const std::string& chatter() const { return chatter_; }
  bool isGroup() const { return isGroup_; }
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  const std::shared_ptr<QKLChatViewModel>& viewModel() const { return viewModel_; }
  TableView* tableView() const { return tableView_; }
  InputBar* inputBar() const { return inputBar_; }
  GrowingTextView* textView() const { return inputBar_ ? inputBar_->textView() : nullptr; }
  // The sign-in banner, made on first use (it first shows when a sign-in fails).
  Button* reloginButton();
  // The banner's top: 0 shows it, -44 hides it.
  double topMargin() const { return topMargin_; }
  // The banner's slide to the place the last sign-in outcome gave it, while it runs.
  QVariantAnimation* bannerAnimation() const;
  QWidget* loadingHistory() const { return loadingHistory_; }
  // The row's layout manager (made on first use, kept while its message is shown).
  std::shared_ptr<QKLChatCellLayoutManager> managerForRow(int row);

  // Sends what the field holds unless it is only spaces and tabs; empties the field.
  void send();
  // The photo button: an action sheet with "拍照" (only with a camera), "从相册选取" and "取消".
  void sendPhoto();
  // The emotion switch: with the keyboard closed the emotions open; open, it toggles.
  void switchEmoji();
  // Sends the first `kMaxPickedPhotos` of `files`, in order, each its own message, scaled to fit
  // `kMaxPhotoSide` square after its orientation; a file that is no picture is skipped.
  void sendPickedPhotos(const std::vector<std::filesystem::path>& files);
  static constexpr int kMaxPickedPhotos = 9;
  static constexpr int kMaxPhotoSide = 1200;
  // Opens the group's information (group chats only).
  void openGroupInfo();
  void relogin();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForFooter(TableView& table, int section) override { return kFooterHeight; }
  TableViewHeaderFooterView* viewForFooter(TableView& table, int section) override;
  void didScroll(TableView& table) override;
  bool shouldChangeText(GrowingTextView& view, int location, int length, const QString& replacement) override;
  void willChangeHeight(GrowingTextView& view, double height) override;

  void messagesChanged(bool scrollToNewest);
  // Tells the table of the rows from now on; whether it had not been told before.
  bool attachRows();
  // Loads the table again, from `offset` when given (see TableView::reloadData).
  void reload(const std::function<QPointF()>& offset = nullptr);
  void scrollToBottom();
  void showLogin(bool loggedIn);
  void layout();
  void startKeyboardTracking();
  void stopKeyboardTracking();

  ChatScreenServices services_;
  std::string chatter_;
  bool isGroup_ = false;
  std::shared_ptr<QKLChatViewModel> viewModel_;
  std::shared_ptr<ChatRowContext> rowContext_;
  std::unordered_map<const ImMessage*, std::shared_ptr<QKLChatCellLayoutManager>> managers_;
  static constexpr size_t kSpareManagers = 64;
  QPointer<QKLChatTableView> tableView_;
  QPointer<InputBar> inputBar_;
  QPointer<Button> reloginButton_;
  QPointer<View> loadingHistory_;
  QPointer<ActivityIndicatorView> loadingHistoryActivity_;
  QPointer<QVariantAnimation> bannerAnimation_;
  double topMargin_ = -kBannerHeight;
  double bottomHeight_ = 0;
  double inputBarHeight_ = 50;
  bool hasScollToBottom_ = false;
  // Whether the table is told of the rows (see attachRows()).
  bool rowsAttached_ = false;
  // The rows the table holds since it last loaded them.
  std::vector<const ImMessage*> shownRows_;
  std::vector<const ImMessage*> currentRows() const;
  bool isKeyboadOpenning_ = false;
  bool loadingMore_ = false;
  QMetaObject::Connection keyboardShow_;
  QMetaObject::Connection keyboardHide_;
  ScopedDisposable following_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_QKLCHATVIEWCONTROLLER_H_
