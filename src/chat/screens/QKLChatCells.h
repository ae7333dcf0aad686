#ifndef QKL_CHAT_SCREENS_QKLCHATCELLS_H_
#define QKL_CHAT_SCREENS_QKLCHATCELLS_H_

#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>

#include "common/screens/QKLTouchedImageView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

class QMenu;
class QTimer;

namespace qkl {

class ActivityIndicatorView;
class Button;
class QKLImageChatTableViewCell;

// The picture of an image bubble. A tap opens the photo browser over the image rows of the chat
// on screen, in table order, at this picture.
class QKLChatImageView : public QKLTouchedImageView {
  Q_OBJECT

 public:
  explicit QKLChatImageView(QWidget* parent = nullptr);

  // The image rows on screen in this view's section, in table order.
  std::vector<QKLImageChatTableViewCell*> findImageCells() const;
  void showPhotoBrowser() override;
};

// An image bubble: the avatar, the speaker's name and the picture, with the delivery state of the
// user's own rows; a failed own row offers "重新发送" and "删除" on a long press (or the
// context-menu click). Reuse identifiers "QKLImageChatTableViewCellMine" (right) and
// "QKLImageChatTableViewCellOther" (left). The row draws the name itself (read through the
// row); the spinner and warning button are made when a state first needs them.
// Main thread only.
class QKLImageChatTableViewCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kMineIdentifier = "QKLImageChatTableViewCellMine";
  static constexpr const char* kOtherIdentifier = "QKLImageChatTableViewCellOther";

  explicit QKLImageChatTableViewCell(std::string reuseIdentifier = kOtherIdentifier, QWidget* parent = nullptr);

  bool isMine() const { return mine_; }
  Label* nameLabel() const { return nameLabel_; }
  ImageView* avatarImageView() const { return avatarImageView_; }
  QKLChatImageView* contentImageView() const { return contentImageView_; }
  // Made on first use, hidden until a state shows them.
  Button* warningBtn();
  ActivityIndicatorView* indicator();
  void setContentWidth(double width);
  const std::string& fullImageUrl() const { return fullImageUrl_; }
  void setFullImageUrl(std::string url) { fullImageUrl_ = std::move(url); }

  void updateUIWithState(int64_t state);
  int64_t state() const { return state_; }
  bool canEditMenu() const { return canEditMenu_; }
  void setCanEditMenu(bool can) { canEditMenu_ = can; }
  void setResendCommand(std::function<void()> command) { resendCommand_ = std::move(command); }
  void setDeleteCommand(std::function<void()> command) { deleteCommand_ = std::move(command); }
  void setWarningAction(std::function<void()> action) { warningAction_ = std::move(action); }
  // Runs with the cell before its menu shows, once the cell has the focus.
  void setLongPressedBlock(std::function<void(QKLImageChatTableViewCell*)> block) { longPressedBlock_ = std::move(block); }

  // The menu of a failed own row; nullptr (no menu) otherwise.
  QMenu* showMenu();
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The spinner's and warning button's place beside the picture.
  QRect stateRect() const;
  QRect nameRect() const;

  const bool mine_;
  ImageView* avatarImageView_;
  Label* nameLabel_;
  QKLChatImageView* contentImageView_;
  Button* warningBtn_ = nullptr;
  ActivityIndicatorView* indicator_ = nullptr;
  QTimer* longPress_;
  QPointer<QMenu> menu_;
  double contentWidth_ = 0;
  std::string fullImageUrl_;
  int64_t state_ = 2;
  bool canEditMenu_ = false;
  std::function<void()> resendCommand_;
  std::function<void()> deleteCommand_;
  std::function<void(QKLImageChatTableViewCell*)> longPressedBlock_;
  std::function<void()> warningAction_;
};

// A time row between two messages far apart; the row draws its time label itself.
class QKLChatTimeTableViewCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLChatTimeTableViewCell";
  explicit QKLChatTimeTableViewCell(std::string reuseIdentifier = kIdentifier, QWidget* parent = nullptr);
  Label* timeLabel() const { return timeLabel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Label* timeLabel_;
};

// A message the chat cannot show (a voice, a video, a kind it does not know): "[暂不支持的消息]",
// drawn by the row.
class QKLChatUnsupportedTableViewCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLChatUnsupportedTableViewCell";
  static constexpr const char* kText = "[暂不支持的消息]";
  explicit QKLChatUnsupportedTableViewCell(std::string reuseIdentifier = kIdentifier, QWidget* parent = nullptr);
  Label* label() const { return label_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Label* label_;
};

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_QKLCHATCELLS_H_
