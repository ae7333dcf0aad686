#include "common/screens/QKLTextChatTableViewCell.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "common/screens/QKLAvatar.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {
namespace {

// The bubble's frame is 50 points in all: 5 above the name, the name, 1 to the bubble, the
// bubble's padding above and below the text, and 12 below.
constexpr int kAvatar = 40;
constexpr int kMargin = 10;
constexpr int kTop = 5;
constexpr int kNameHeight = 16;
constexpr int kPadding = 8;
constexpr int kBottom = 50 - kTop - kNameHeight - 1 - 2 * kPadding;
// The text may take the row's width less the avatars and margins of both sides.
constexpr int kTextInset = 115;
constexpr int kStateSize = 22;

}  // namespace

QKLTextChatTableViewCell::QKLTextChatTableViewCell(std::string reuseIdentifier, QWidget* parent)
    : TableViewCell(TableViewCellStyle::kDefault, reuseIdentifier, parent),
      mine_(reuseIdentifier == kMineIdentifier),
      longPress_(new QTimer(this)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  setBackgroundColor(QColor());  // the conversation's background shows between the bubbles
  setSeparator(false, QColor());
  // Opens its user's link when tapped; the row sets the link on every fill.
  auto* avatar = new QKLAvatar(contentView());
  avatar->setImage(Image::named("avatar_default"));
  avatarImageView_ = avatar;
  avatarImageView_->setCornerRadius(kAvatar / 2.0);
  nameLabel_ = new Label(contentView());
  nameLabel_->setTextFont(systemFont(12));
  nameLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  nameLabel_->setTextAlignment(mine_ ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  bubble_ = new View(contentView());
  bubble_->setCornerRadius(8);
  bubble_->setBackgroundColor(mine_ ? QColor(0x3c, 0xb4, 0x6e) : QColor(0xff, 0xff, 0xff));
  if (!mine_) bubble_->setBorder(0.5, QColor(0xdd, 0xdd, 0xdd));
  content_ = new QKLAttributedLabel(bubble_);
  content_->setNumberOfLines(0);
  mine_ ? content_->setWhiteLinkAttributes() : content_->setBlackLinkAttributes();
  bubble_->installEventFilter(this);
  content_->installEventFilter(this);
  warningBtn_ = new Button(contentView());
  warningBtn_->setImage(Image::named("icon_warning"));
  warningBtn_->setAccessibleName(QStringLiteral("重新发送"));
  warningBtn_->setTapAction([this] {
    if (auto run = warningAction_) run();  // a copy: the run may reuse the cell
  });
  warningBtn_->hide();
  indicator_ = new ActivityIndicatorView(ActivityIndicatorStyle::kGray, contentView());
  indicator_->setHidesWhenStopped(true);
  indicator_->stopAnimating();
  longPress_->setSingleShot(true);
  longPress_->setInterval(500);
  connect(longPress_, &QTimer::timeout, this, [this] { showMenu(); });
}

void QKLTextChatTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  nameLabel_->setText(QString());
  content_->setAttributedText(AttributedText{});
  content_->clearLinks();
  avatarImageView_->setImage(Image::named("avatar_default"));
  canEditMenu_ = false;
  warningBtn_->hide();
  indicator_->stopAnimating();
  resendCommand_ = nullptr;
  deleteCommand_ = nullptr;
  warningAction_ = nullptr;
}

void QKLTextChatTableViewCell::updateUIWithState(int64_t state) {
  state_ = state;
  indicator_->stopAnimating();
  warningBtn_->setVisible(state == 3);
  if (state == 1) indicator_->startAnimating();
}

QSizeF QKLTextChatTableViewCell::bubbleSize(double width) const {
  const double textWidth = std::max(0.0, width - kTextInset);
  const QSizeF text = content_->sizeThatFits(QSizeF(textWidth, 0));
  return QSizeF(std::min(textWidth, text.width()) + 2 * kPadding, text.height() + 2 * kPadding);
}

QSizeF QKLTextChatTableViewCell::sizeThatFits(const QSizeF& size) const {
  return QSizeF(size.width(), kTop + kNameHeight + 1 + bubbleSize(size.width()).height() + kBottom);
}

void QKLTextChatTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int width = contentView()->width();
  const QSizeF bubble = bubbleSize(width);
  const int avatarX = mine_ ? width - kMargin - kAvatar : kMargin;
  avatarImageView_->setGeometry(avatarX, kTop + 3, kAvatar, kAvatar);
  const int textLeft = kMargin + kAvatar + kMargin;
  nameLabel_->setGeometry(textLeft, kTop, std::max(0, width - 2 * textLeft), kNameHeight);
  const int bubbleX = mine_ ? static_cast<int>(width - textLeft - bubble.width()) : textLeft;
  bubble_->setGeometry(bubbleX, kTop + kNameHeight + 1, static_cast<int>(bubble.width()), static_cast<int>(bubble.height()));
  // The state sits beside the bubble, on the side away from the avatar.
  const int stateX = mine_ ? bubbleX - kStateSize - 4 : bubbleX + static_cast<int>(bubble.width()) + 4;
  const int stateY = kTop + kNameHeight + 1 + static_cast<int>(bubble.height() - kStateSize) / 2;
  warningBtn_->setGeometry(stateX, stateY, kStateSize, kStateSize);
  indicator_->setGeometry(stateX, stateY, kStateSize, kStateSize);
  content_->setGeometry(kPadding, kPadding, static_cast<int>(bubble.width()) - 2 * kPadding,
                        static_cast<int>(bubble.height()) - 2 * kPadding);
}

QMenu* QKLTextChatTableViewCell::showMenu() {
  if (menu_) menu_->deleteLater();
  menu_ = new QMenu(this);
  menu_->addAction(QStringLiteral("复制"), this, [this] { copyText(); });
  if (canEditMenu_ && state_ == 3) {
    menu_->addAction(QStringLiteral("重新发送"), this, [this] {
      if (auto run = resendCommand_) run();  // a copy: the run may reuse the cell
    });
    menu_->addAction(QStringLiteral("删除"), this, [this] {
      if (auto run = deleteCommand_) run();  // a copy: the run may reuse the cell
    });
  }
  if (longPressedBlock_) longPressedBlock_(this);
  menu_->popup(bubble_->mapToGlobal(QPoint(bubble_->width() / 2, 0)));
  return menu_;
}

void QKLTextChatTableViewCell::copyText() {
  if (auto* clipboard = QApplication::clipboard()) clipboard->setText(content_->text());
}

bool QKLTextChatTableViewCell::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ContextMenu:
      showMenu();
      return true;
    case QEvent::MouseButtonPress:
      longPress_->start();
      break;
    case QEvent::MouseButtonRelease:
      longPress_->stop();
      break;
    default:
      break;
  }
  return TableViewCell::eventFilter(watched, event);
}

}  // namespace qkl
