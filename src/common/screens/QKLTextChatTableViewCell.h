#ifndef QKL_COMMON_SCREENS_QKLTEXTCHATTABLEVIEWCELL_H_
#define QKL_COMMON_SCREENS_QKLTEXTCHATTABLEVIEWCELL_H_

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "common/screens/QKLAttributedLabel.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

class QMenu;
class QTimer;

namespace qkl {

class ActivityIndicatorView;
class Button;

// A text bubble of a conversation: the avatar, the speaker's name and the text in a bubble. Rows
// of reuse identifier "QKLTextChatTableViewCellMine" are the user's own, on the right in a green
// bubble; every other identifier is someone else's, on the left in a white one. A long press (or
// the context-menu click) on the bubble offers "复制", which copies the text. A row may show a
// delivery state: a spinner while sending (1), a warning button after a failure (3); a failed
// row that may be edited also offers "重新发送" and "删除" in its menu.
// Main thread only.
class QKLTextChatTableViewCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kMineIdentifier = "QKLTextChatTableViewCellMine";
  static constexpr const char* kOtherIdentifier = "QKLTextChatTableViewCellOther";

  explicit QKLTextChatTableViewCell(std::string reuseIdentifier = kOtherIdentifier, QWidget* parent = nullptr);

  bool isMine() const { return mine_; }
  Label* nameLabel() const { return nameLabel_; }
  QKLAttributedLabel* content() const { return content_; }
  ImageView* avatarImageView() const { return avatarImageView_; }

  Button* warningBtn() const { return warningBtn_; }
  ActivityIndicatorView* indicator() const { return indicator_; }

  // Shows the delivery state: a spinner for 1, the warning button for 3, neither otherwise.
  void updateUIWithState(int64_t state);
  int64_t state() const { return state_; }
  bool canEditMenu() const { return canEditMenu_; }
  void setCanEditMenu(bool can) { canEditMenu_ = can; }
  // What the menu's "重新发送" and "删除" and a tap on the warning button run; reuse clears them.
  void setResendCommand(std::function<void()> command) { resendCommand_ = std::move(command); }
  void setDeleteCommand(std::function<void()> command) { deleteCommand_ = std::move(command); }
  void setWarningAction(std::function<void()> action) { warningAction_ = std::move(action); }
  // Runs with the cell before its menu shows.
  void setLongPressedBlock(std::function<void(QKLTextChatTableViewCell*)> block) { longPressedBlock_ = std::move(block); }

  // Shows the menu at the bubble (what a long press does); returned for tests.
  QMenu* showMenu();
  // Puts the bubble's text on the clipboard.
  void copyText();

  void prepareForReuse() override;
  QSizeF sizeThatFits(const QSizeF& size) const override;

 protected:
  void layoutSubviews() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The bubble's size for the content view's width.
  QSizeF bubbleSize(double width) const;

  const bool mine_;
  ImageView* avatarImageView_;
  Label* nameLabel_;
  View* bubble_;
  QKLAttributedLabel* content_;
  QTimer* longPress_;
  QPointer<QMenu> menu_;
  Button* warningBtn_;
  ActivityIndicatorView* indicator_;
  int64_t state_ = 2;
  bool canEditMenu_ = false;
  std::function<void()> resendCommand_;
  std::function<void()> deleteCommand_;
  std::function<void()> warningAction_;
  std::function<void(QKLTextChatTableViewCell*)> longPressedBlock_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLTEXTCHATTABLEVIEWCELL_H_
