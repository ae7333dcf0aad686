#ifndef QKL_COMMON_SCREENS_QKLTEXTCHATTABLEVIEWCELL_H_
#define QKL_COMMON_SCREENS_QKLTEXTCHATTABLEVIEWCELL_H_

#include <QPointer>
#include <QRect>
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

// The delivery-state parts a message's row makes when a state first needs them, placed over
// `rect` and hidden: the warning button that resends (`tap` runs the row's action as it stands
// then), and the spinner shown while sending.
Button* makeResendButton(QWidget* row, QRect rect, std::function<void()> tap);
ActivityIndicatorView* makeSendingIndicator(QWidget* row, QRect rect);

// A text bubble of a conversation: the avatar, the speaker's name and the text in a bubble. Rows
// of reuse identifier "QKLTextChatTableViewCellMine" are the user's own, on the right in a green
// bubble; every other identifier is someone else's, on the left in a white one. A long press (or
// the context-menu click) on the bubble offers "复制", which copies the text. A row may show a
// delivery state: a spinner while sending (1), a warning button after a failure (3); a failed
// row that may be edited also offers "重新发送" and "删除" in its menu.
// The row draws the bubble and the name itself (the name label is drawn by the row and read
// through it); the avatar and the text, whose links are tapped and read out one by one, stay
// widgets, and the spinner and warning button are made when a state first needs them.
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

  // Made on first use, hidden until a state shows them.
  Button* warningBtn();
  ActivityIndicatorView* indicator();
  // Where the bubble is drawn (row coordinates).
  QRect bubbleRect() const { return bubble_; }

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
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The bubble's size for the row's width.
  QSizeF bubbleSize(double width) const;
  // The spinner's and warning button's place beside the bubble.
  QRect stateRect() const;
  // Where the name is drawn in a row `width` points wide.
  static QRect nameRect(int width);

  const bool mine_;
  ImageView* avatarImageView_;
  Label* nameLabel_;
  QRect bubble_;
  QKLAttributedLabel* content_;
  QTimer* longPress_;
  QPointer<QMenu> menu_;
  Button* warningBtn_ = nullptr;
  ActivityIndicatorView* indicator_ = nullptr;
  int64_t state_ = 2;
  bool canEditMenu_ = false;
  std::function<void()> resendCommand_;
  std::function<void()> deleteCommand_;
  std::function<void()> warningAction_;
  std::function<void(QKLTextChatTableViewCell*)> longPressedBlock_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLTEXTCHATTABLEVIEWCELL_H_
