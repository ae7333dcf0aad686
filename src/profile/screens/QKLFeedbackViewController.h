#ifndef QKL_PROFILE_SCREENS_QKLFEEDBACKVIEWCONTROLLER_H_
#define QKL_PROFILE_SCREENS_QKLFEEDBACKVIEWCONTROLLER_H_

#include <QMetaObject>
#include <QPointer>
#include <memory>
#include <string>

#include "common/screens/GrowingTextView.h"
#include "common/screens/InputBar.h"
#include "foundation/Disposable.h"
#include "profile/ProfileServices.h"
#include "profile/QKLFeedbackViewModel.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace qkl {

// The feedback conversation as a chat: the support's greeting and replies on the left, the
// user's own messages on the right, and an input bar whose return key sends. A message that
// cannot be posted stays in the field with the error shown. Leaving the screen clears the
// feedback count; coming back with the keyboard left open opens it again.
// Main thread only.
class QKLFeedbackViewController : public ViewController,
                                  private TableViewDataSource,
                                  private TableViewDelegate,
                                  private GrowingTextViewDelegate {
 public:
  static constexpr const char* kPlaceholder = "请简要描述您的问题和建议...";

  explicit QKLFeedbackViewController(ProfileServices services);
  ~QKLFeedbackViewController() override;

  const std::shared_ptr<QKLFeedbackViewModel>& viewModel() const { return viewModel_; }
  TableView* tableView() const { return tableView_; }
  InputBar* inputBar() const { return inputBar_; }
  GrowingTextView* textView() const { return inputBar_ ? inputBar_->textView() : nullptr; }
  double bottomHeight() const { return bottomHeight_; }
  double inputBarHeight() const { return inputBarHeight_; }
  bool isKeyboadOpenning() const { return isKeyboadOpenning_; }

  // Posts what the field holds, trimmed of spaces and tabs, and empties the field.
  void send();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  // TableViewDataSource / TableViewDelegate
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  // GrowingTextViewDelegate
  bool shouldChangeText(GrowingTextView& view, int location, int length, const QString& replacement) override;
  void willChangeHeight(GrowingTextView& view, double height) override;

  void rowsChanged(const QKLFeedbackViewModel::Rows& rows);
  void scrollToBottom();
  void layout();
  void startKeyboardTracking();
  void stopKeyboardTracking();

  ProfileServices services_;
  std::shared_ptr<QKLFeedbackViewModel> viewModel_;
  QPointer<TableView> tableView_;
  QPointer<InputBar> inputBar_;
  double bottomHeight_ = 0;
  double inputBarHeight_ = 50;
  bool isKeyboadOpenning_ = false;
  bool isFirstTime_ = true;
  QMetaObject::Connection keyboardShow_;
  QMetaObject::Connection keyboardHide_;
  ScopedDisposable rowsFollower_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_PROFILE_SCREENS_QKLFEEDBACKVIEWCONTROLLER_H_
