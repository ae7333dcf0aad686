#ifndef QKL_COMMON_SCREENS_QKLTEXTCHATTABLEVIEWCELL_H_
#define QKL_COMMON_SCREENS_QKLTEXTCHATTABLEVIEWCELL_H_

#include <QPointer>
#include <string>

#include "common/screens/QKLAttributedLabel.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

class QMenu;
class QTimer;

namespace qkl {

// A text bubble of a conversation: the avatar, the speaker's name and the text in a bubble. Rows
// of reuse identifier "QKLTextChatTableViewCellMine" are the user's own, on the right in a green
// bubble; every other identifier is someone else's, on the left in a white one. A long press (or
// the context-menu click) on the bubble offers "复制", which copies the text.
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

  // Shows the copy menu at the bubble (what a long press does); returned for tests.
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
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLTEXTCHATTABLEVIEWCELL_H_
