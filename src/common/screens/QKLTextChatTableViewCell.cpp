/*
 * Measures, lays out and draws a message row, and opens its menu on a long press or context click.
 * bubbleSize is the common measure: sizeThatFits builds the row's height on it, and layoutSubviews
 * stores the resulting rectangle in bubble_, which painting, hit tests, the menu's position and
 * the state widgets then read. Presses arrive by two ways, the row's own mouse handlers and an
 * event filter on the text label, and both drive the same single-shot timer. The spinner and
 * warning button may not exist yet, so layout and reuse check for them first.
 */
#include "common/screens/QKLTextChatTableViewCell.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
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
constexpr double kBubbleRadius = 8;

}  // namespace

// The side is fixed by the identifier for the cell's whole life. The identifier is copied to the
// base rather than moved, because mine_ is compared with it afterwards.
QKLTextChatTableViewCell::QKLTextChatTableViewCell(std::string reuseIdentifier, QWidget* parent)
    : TableViewCell(TableViewCellStyle::kDefault, reuseIdentifier, parent),
      mine_(reuseIdentifier == kMineIdentifier),
      longPress_(new QTimer(this)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  setBackgroundColor(QColor());  // the conversation's background shows between the bubbles
  setSeparator(false, QColor());
  // Opens its user's link when tapped; the row sets the link on every fill.
  auto* avatar = new QKLAvatar(this);
  avatar->setImage(Image::named("avatar_default"));
  avatarImageView_ = avatar;
  avatarImageView_->setCornerRadius(kAvatar / 2.0);
  nameLabel_ = new Label(this);
  // The label does not paint itself; its changes have to repaint the part of the row where
  // paintEvent draws the name.
  nameLabel_->setDrawnByOwner([this] { update(nameRect(width())); });
  nameLabel_->setTextFont(systemFont(12));
  nameLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  nameLabel_->setTextAlignment(mine_ ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  content_ = new QKLAttributedLabel(this);
  content_->setNumberOfLines(0);
  mine_ ? content_->setWhiteLinkAttributes() : content_->setBlackLinkAttributes();
  // The label covers the bubble's inside and gets the mouse events there first, so the row watches
  // them in eventFilter.
  content_->installEventFilter(this);
  longPress_->setSingleShot(true);
  longPress_->setInterval(500);
  connect(longPress_, &QTimer::timeout, this, [this] { showMenu(); });
}

Button* makeResendButton(QWidget* row, QRect rect, std::function<void()> tap) {
  auto* button = new Button(row);
  button->setImage(Image::named("icon_warning"));
  // The button shows only a picture, so a screen reader needs this name.
  button->setAccessibleName(QStringLiteral("重新发送"));
  button->setTapAction(std::move(tap));
  button->setGeometry(rect);
  button->hide();
  return button;
}

ActivityIndicatorView* makeSendingIndicator(QWidget* row, QRect rect) {
  auto* indicator = new ActivityIndicatorView(ActivityIndicatorStyle::kGray, row);
  indicator->setHidesWhenStopped(true);
  indicator->stopAnimating();
  indicator->setGeometry(rect);
  return indicator;
}

Button* QKLTextChatTableViewCell::warningBtn() {
  if (!warningBtn_) {
    // Placed by the bubble as last laid out; layoutSubviews moves it along from then on.
    warningBtn_ = makeResendButton(this, stateRect(), [this] {
      if (auto run = warningAction_) run();  // a copy: the run may reuse the cell
    });
  }
  return warningBtn_;
}

ActivityIndicatorView* QKLTextChatTableViewCell::indicator() {
  if (!indicator_) {
    indicator_ = makeSendingIndicator(this, stateRect());
  }
  return indicator_;
}

void QKLTextChatTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  nameLabel_->setText(QString());
  content_->setAttributedText(AttributedText{});
  content_->clearLinks();
  avatarImageView_->setImage(Image::named("avatar_default"));
  canEditMenu_ = false;
  // A press begun on the old row would otherwise open the menu over the new row's content.
  longPress_->stop();
  if (warningBtn_) warningBtn_->hide();
  if (indicator_) indicator_->stopAnimating();
  resendCommand_ = nullptr;
  deleteCommand_ = nullptr;
  warningAction_ = nullptr;
}

// The spinner is stopped first and started again only for 1. The button is made when 3 first
// occurs; from then on each call shows or hides it. Going from 3 to 1 hides the button and starts
// the spinner.
void QKLTextChatTableViewCell::updateUIWithState(int64_t state) {
  state_ = state;
  if (indicator_) indicator_->stopAnimating();
  if (warningBtn_ || state == 3) warningBtn()->setVisible(state == 3);
  if (state == 1) indicator()->startAnimating();
}

// In a row 375 wide the text may take 260; a text of 100 x 20 gives a bubble of 116 x 36.
QSizeF QKLTextChatTableViewCell::bubbleSize(double width) const {
  const double textWidth = std::max(0.0, width - kTextInset);
  const QSizeF text = content_->sizeThatFits(QSizeF(textWidth, 0));
  return QSizeF(std::min(textWidth, text.width()) + 2 * kPadding, text.height() + 2 * kPadding);
}

QSizeF QKLTextChatTableViewCell::sizeThatFits(const QSizeF& size) const {
  // Must add up the same parts as layoutSubviews: a bubble 36 high makes a row of 5 + 16 + 1 + 36
  // + 12 = 70.
  return QSizeF(size.width(), kTop + kNameHeight + 1 + bubbleSize(size.width()).height() + kBottom);
}

QRect QKLTextChatTableViewCell::stateRect() const {
  // The state sits beside the bubble, on the side away from the avatar.
  const int stateX = mine_ ? bubble_.x() - kStateSize - 4 : bubble_.x() + bubble_.width() + 4;
  const int stateY = kTop + kNameHeight + 1 + (bubble_.height() - kStateSize) / 2;
  return QRect(stateX, stateY, kStateSize, kStateSize);
}

void QKLTextChatTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = width();
  const QSizeF bubble = bubbleSize(w);
  const int avatarX = mine_ ? w - kMargin - kAvatar : kMargin;
  avatarImageView_->setGeometry(avatarX, kTop + 3, kAvatar, kAvatar);
  const int textLeft = kMargin + kAvatar + kMargin;
  // The user's own bubble is set from the right: in a row 375 wide, a bubble of 116 starts at 375
  // - 60 - 116 = 199 and ends 10 short of the avatar at 325.
  const int bubbleX = mine_ ? static_cast<int>(w - textLeft - bubble.width()) : textLeft;
  const QRect bubbleRect(bubbleX, kTop + kNameHeight + 1, static_cast<int>(bubble.width()), static_cast<int>(bubble.height()));
  if (bubbleRect != bubble_) {
    // The row paints the bubble, so both the place it leaves and the one it takes need repainting.
    update(bubble_);
    bubble_ = bubbleRect;
    update(bubble_);
  }
  // stateRect() reads bubble_, so this has to follow its update above.
  if (warningBtn_) warningBtn_->setGeometry(stateRect());
  if (indicator_) indicator_->setGeometry(stateRect());
  content_->setGeometry(bubble_.x() + kPadding, bubble_.y() + kPadding, bubble_.width() - 2 * kPadding,
                        bubble_.height() - 2 * kPadding);
}

QRect QKLTextChatTableViewCell::nameRect(int width) {
  const int textLeft = kMargin + kAvatar + kMargin;
  // Keeps clear of an avatar's width on both sides, so one rectangle serves either alignment.
  return QRect(textLeft, kTop, std::max(0, width - 2 * textLeft), kNameHeight);
}

void QKLTextChatTableViewCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  QPainter painter(this);
  if (!bubble_.isEmpty()) {
    // As a view draws its rounded background and hairline border, within its bounds.
    painter.save();
    painter.setClipRect(bubble_);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = mine_ ? 0 : 0.5;
    QPainterPath path;
    // A stroke is centred on its path; moving the path in by half the border keeps the line inside
    // the clip. The user's own bubble has no border and fills the whole rectangle.
    path.addRoundedRect(QRectF(bubble_).adjusted(border / 2, border / 2, -border / 2, -border / 2), kBubbleRadius, kBubbleRadius);
    painter.fillPath(path, mine_ ? QColor(0x3c, 0xb4, 0x6e) : QColor(0xff, 0xff, 0xff));
    if (border > 0) {
      painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), border));
      painter.drawPath(path);
    }
    painter.restore();
  }
  if (!nameLabel_->text().isEmpty()) nameLabel_->draw(painter, nameRect(width()));
}

void QKLTextChatTableViewCell::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && bubble_.contains(event->position().toPoint())) longPress_->start();
  TableViewCell::mousePressEvent(event);
}

void QKLTextChatTableViewCell::mouseReleaseEvent(QMouseEvent* event) {
  // Released before the 500 ms are up, the press stays an ordinary click and no menu opens.
  longPress_->stop();
  TableViewCell::mouseReleaseEvent(event);
}

void QKLTextChatTableViewCell::contextMenuEvent(QContextMenuEvent* event) {
  if (!bubble_.contains(event->pos())) {
    TableViewCell::contextMenuEvent(event);
    return;
  }
  event->accept();
  showMenu();
}

QMenu* QKLTextChatTableViewCell::showMenu() {
  // deleteLater leaves the old menu alive until control returns to the event loop, in case it is
  // still handling an event. menu_ is a QPointer and turns null once its menu is gone.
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
  // Runs when the actions are in place but the menu is not yet open. popup() then returns without
  // waiting for a choice, unlike exec().
  if (longPressedBlock_) longPressedBlock_(this);
  menu_->popup(mapToGlobal(QPoint(bubble_.x() + bubble_.width() / 2, bubble_.y())));
  return menu_;
}

void QKLTextChatTableViewCell::copyText() {
  if (auto* clipboard = QApplication::clipboard()) clipboard->setText(content_->text());
}

bool QKLTextChatTableViewCell::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ContextMenu:
      showMenu();
      // Consumed here, so the label does not handle the click as well. Presses and releases only
      // drive the timer and go on to the label, which needs them for its links.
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
