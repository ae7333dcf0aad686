#include "chat/screens/QKLChatCells.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "common/screens/QKLAvatar.h"
#include "common/screens/QKLTextChatTableViewCell.h"
#include "common/screens/PhotoBrowser.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"

namespace qkl {
namespace {

constexpr int kAvatar = 40;
constexpr int kMargin = 10;
constexpr int kTop = 5;
constexpr int kNameHeight = 16;
constexpr int kStateSize = 22;
// The picture's height is the row's less this.
constexpr int kImageInset = 40;

}  // namespace

QKLChatImageView::QKLChatImageView(QWidget* parent) : QKLTouchedImageView(parent) {}

std::vector<QKLImageChatTableViewCell*> QKLChatImageView::findImageCells() const {
  std::vector<QKLImageChatTableViewCell*> cells;
  TableViewCell* own = nullptr;
  for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    if (!own) own = qobject_cast<TableViewCell*>(up);
    auto* table = qobject_cast<TableView*>(up);
    if (!table) continue;
    if (!own) break;
    std::optional<IndexPath> path = table->indexPathForCell(own);
    if (!path) break;
    const int rows = table->numberOfRows(path->section);
    for (int row = 0; row < rows; ++row) {
      if (auto* cell = qobject_cast<QKLImageChatTableViewCell*>(table->cellForRow(IndexPath{path->section, row}))) {
        cells.push_back(cell);
      }
    }
    break;
  }
  return cells;
}

void QKLChatImageView::showPhotoBrowser() {
  std::vector<PhotoBrowserPhoto> photos;
  int64_t start = 0;
  for (QKLImageChatTableViewCell* cell : findImageCells()) {
    if (cell->contentImageView() == this) start = static_cast<int64_t>(photos.size());
    photos.push_back(PhotoBrowserPhoto{cell->fullImageUrl(), cell->contentImageView()});
  }
  if (photos.empty()) return;
  auto browser = std::make_shared<PhotoBrowser>(std::move(photos));
  browser->setCurrentPhotoIndex(start);
  browser->show();
}

QKLImageChatTableViewCell::QKLImageChatTableViewCell(std::string reuseIdentifier, QWidget* parent)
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
  nameLabel_->setDrawnByOwner([this] { update(nameRect()); });
  nameLabel_->setTextFont(systemFont(12));
  nameLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  nameLabel_->setTextAlignment(mine_ ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  contentImageView_ = new QKLChatImageView(this);
  contentImageView_->setCornerRadius(6);
  contentImageView_->setBackgroundColor(QColor(0xe8, 0xe8, 0xe8));
  contentImageView_->setAccessibleName(QStringLiteral("图片"));
  contentImageView_->installEventFilter(this);
  longPress_->setSingleShot(true);
  longPress_->setInterval(500);
  connect(longPress_, &QTimer::timeout, this, [this] { showMenu(); });
}

Button* QKLImageChatTableViewCell::warningBtn() {
  if (!warningBtn_) {
    warningBtn_ = makeResendButton(this, stateRect(), [this] {
      if (auto run = warningAction_) run();  // a copy: the run may reuse the cell
    });
  }
  return warningBtn_;
}

ActivityIndicatorView* QKLImageChatTableViewCell::indicator() {
  if (!indicator_) {
    indicator_ = makeSendingIndicator(this, stateRect());
  }
  return indicator_;
}

void QKLImageChatTableViewCell::setContentWidth(double width) {
  contentWidth_ = std::max(0.0, width);
  layoutSubviews();
}

void QKLImageChatTableViewCell::updateUIWithState(int64_t state) {
  state_ = state;
  if (indicator_) indicator_->stopAnimating();
  if (warningBtn_ || state == 3) warningBtn()->setVisible(state == 3);
  if (state == 1) indicator()->startAnimating();
}

void QKLImageChatTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  canEditMenu_ = false;
  contentImageView_->cancelImageLoad();
  contentImageView_->setImage(Image());
  contentImageView_->setPhotoUrls({});
  avatarImageView_->setImage(Image::named("avatar_default"));
  nameLabel_->setText(QString());
  longPress_->stop();
  if (warningBtn_) warningBtn_->hide();
  if (indicator_) indicator_->stopAnimating();
  fullImageUrl_.clear();
  resendCommand_ = nullptr;
  deleteCommand_ = nullptr;
  warningAction_ = nullptr;
}

QRect QKLImageChatTableViewCell::nameRect() const {
  const int textLeft = kMargin + kAvatar + kMargin;
  return QRect(textLeft, kTop, std::max(0, width() - 2 * textLeft), kNameHeight);
}

QRect QKLImageChatTableViewCell::stateRect() const {
  const QRect image = contentImageView_->geometry();
  const int stateX = mine_ ? image.x() - kStateSize - 4 : image.x() + image.width() + 4;
  return QRect(stateX, image.y() + (image.height() - kStateSize) / 2, kStateSize, kStateSize);
}

void QKLImageChatTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = width();
  const int avatarX = mine_ ? w - kMargin - kAvatar : kMargin;
  avatarImageView_->setGeometry(avatarX, kTop + 3, kAvatar, kAvatar);
  const int textLeft = kMargin + kAvatar + kMargin;
  const int imageWidth = static_cast<int>(contentWidth_);
  const int imageHeight = std::max(0, height() - kImageInset);
  const int imageX = mine_ ? w - textLeft - imageWidth : textLeft;
  contentImageView_->setGeometry(imageX, kTop + kNameHeight + 1, imageWidth, imageHeight);
  if (warningBtn_) warningBtn_->setGeometry(stateRect());
  if (indicator_) indicator_->setGeometry(stateRect());
}

void QKLImageChatTableViewCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  if (nameLabel_->text().isEmpty()) return;
  QPainter painter(this);
  nameLabel_->draw(painter, nameRect());
}

QMenu* QKLImageChatTableViewCell::showMenu() {
  if (!canEditMenu_ || state_ != 3) return nullptr;
  setFocus(Qt::OtherFocusReason);
  if (menu_) menu_->deleteLater();
  menu_ = new QMenu(this);
  menu_->addAction(QStringLiteral("重新发送"), this, [this] {
    if (auto run = resendCommand_) run();
  });
  menu_->addAction(QStringLiteral("删除"), this, [this] {
    if (auto run = deleteCommand_) run();
  });
  if (auto run = longPressedBlock_) run(this);
  menu_->popup(contentImageView_->mapToGlobal(QPoint(contentImageView_->width() / 2, 0)));
  return menu_;
}

bool QKLImageChatTableViewCell::eventFilter(QObject* watched, QEvent* event) {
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

QKLChatTimeTableViewCell::QKLChatTimeTableViewCell(std::string reuseIdentifier, QWidget* parent)
    : TableViewCell(TableViewCellStyle::kDefault, reuseIdentifier, parent) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  setBackgroundColor(QColor());  // the conversation's background shows between the bubbles
  setSeparator(false, QColor());
  timeLabel_ = new Label(this);
  timeLabel_->setDrawnByOwner([this] { update(); });
  timeLabel_->setTextFont(systemFont(12));
  timeLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  timeLabel_->setTextAlignment(Qt::AlignCenter);
}

void QKLChatTimeTableViewCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  if (timeLabel_->text().isEmpty()) return;
  QPainter painter(this);
  timeLabel_->draw(painter, rect());
}

QKLChatUnsupportedTableViewCell::QKLChatUnsupportedTableViewCell(std::string reuseIdentifier, QWidget* parent)
    : TableViewCell(TableViewCellStyle::kDefault, reuseIdentifier, parent) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  setBackgroundColor(QColor());  // the conversation's background shows between the bubbles
  setSeparator(false, QColor());
  label_ = new Label(this);
  label_->setDrawnByOwner([this] { update(); });
  label_->setTextFont(systemFont(13));
  label_->setTextColor(QColor(0x99, 0x99, 0x99));
  label_->setTextAlignment(Qt::AlignCenter);
  label_->setText(QString::fromUtf8(kText));
}

void QKLChatUnsupportedTableViewCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  QPainter painter(this);
  label_->draw(painter, rect());
}

}  // namespace qkl
