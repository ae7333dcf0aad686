#include "chat/screens/QKLChatCellLayoutManager.h"

#include <QString>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "chat/screens/QKLChatCells.h"
#include "common/QKLLinkTextAddition.h"
#include "common/QKLTimeAgo.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/QKLAvatar.h"
#include "common/screens/QKLTextChatTableViewCell.h"
#include "im/QKLChatSendHelper.h"
#include "protocol/accounts/UserLink.h"
#include "ui/Image.h"
#include "common/AttributedTextSize.h"
#include "ui/QtTextMeasurer.h"

namespace qkl {
namespace {

std::string textOf(const std::optional<std::string>& value) { return value.value_or(""); }

std::string trimmed(const std::string& text) {
  return QString::fromStdString(text).trimmed().toStdString();
}

double measuredTextHeight(const std::string& text, double width) {
  static const QtTextMeasurer measurer;
  // Measured as the bubble's label lays it out, line spacing included.
  return sizeThatFitsAttributedString(measurer, chatBodyAttributeString(*linkTextWithString(text)), {width, 0}, 0)
      .height;
}

}  // namespace

QKLChatCellLayoutManager::QKLChatCellLayoutManager(ImMessagePtr message, bool isGroup, std::shared_ptr<const ChatRowContext> context)
    : message_(std::move(message)), isGroup_(isGroup), context_(std::move(context)) {}

bool QKLChatCellLayoutManager::isSelf() const {
  auto user = context_ && context_->loginUser ? context_->loginUser() : nullptr;
  return user && message_ && message_->from == std::to_string(user->userId());
}

std::string QKLChatCellLayoutManager::identifierForRow(int64_t row) const {
  if (row < 0 || row >= rowCount()) return "";
  return containers_[static_cast<size_t>(row)].identifer;
}

double QKLChatCellLayoutManager::heightForRow(int64_t row) const {
  if (row < 0 || row >= rowCount()) return 0;
  return containers_[static_cast<size_t>(row)].itemHeight;
}

void QKLChatCellLayoutManager::layoutWithContainer(QWidget* container) {
  layoutWithWidth(container ? container->width() : 0);
}

std::pair<double, double> QKLChatCellLayoutManager::imageLayout(double width, double w, double h) {
  if (!(w > 0 && h > 0)) return {0, kMinimumHeight};
  const double max = width / 3;
  if (w < h && h > max) {
    w = w * max / h;
    h = max;
  } else if (w >= h && w > max) {
    h = h * max / w;
    w = max;
  }
  const double ratio = h / w;
  if (ratio > 6) return {20, std::max(kMinimumHeight, ratio * 20 + kImageFrame)};
  return {w, std::max(kMinimumHeight, h + kImageFrame)};
}

void QKLChatCellLayoutManager::layoutWithWidth(double width) {
  // Laid out again when the width changes: rows measured before the screen had its size would
  // keep heights for another width.
  if (hasLayout_ && width == layoutWidth_) return;
  hasLayout_ = true;
  layoutWidth_ = width;
  containers_.clear();
  if (!message_) return;
  auto body = message_->firstBody();
  if (!body) {
    if (message_->messageId != "selfTime") return;
    LayoutContainer time;
    time.identifer = QKLChatTimeTableViewCell::kIdentifier;
    time.itemHeight = kTimeRowHeight;
    const auto seconds = std::chrono::seconds(message_->timestamp / 1000);
    time.content = qklLongDateString(Clock::TimePoint(seconds));
    containers_.push_back(std::move(time));
    return;
  }
  LayoutContainer row;
  if (body->kind == ImBodyKind::kText) {
    row.identifer = isSelf() ? QKLTextChatTableViewCell::kMineIdentifier : QKLTextChatTableViewCell::kOtherIdentifier;
    const std::string text = trimmed(body->text);
    if (!text.empty()) {
      row.content = linkTextWithString(text);
      row.itemHeight = measuredTextHeight(text, width - kTextInset) + kTextFrame;
    }
  } else if (body->kind == ImBodyKind::kImage) {
    row.identifer = isSelf() ? QKLImageChatTableViewCell::kMineIdentifier : QKLImageChatTableViewCell::kOtherIdentifier;
    row.content = body;
    std::tie(row.contentWidth, row.itemHeight) = imageLayout(width, body->width, body->height);
  } else {
    row.identifer = QKLChatUnsupportedTableViewCell::kIdentifier;
  }
  row.itemHeight = std::max(row.itemHeight, kMinimumHeight);
  containers_.push_back(std::move(row));
}

void QKLChatCellLayoutManager::configSender(QKLTextChatTableViewCell* text, QKLImageChatTableViewCell* image) {
  Label* name = text ? text->nameLabel() : image->nameLabel();
  ImageView* avatar = text ? text->avatarImageView() : image->avatarImageView();
  const Image placeholder = Image::named("avatar_default");
  auto* linked = qobject_cast<QKLAvatar*>(avatar);
  const bool singleChat = message_->messageType != kImGroupChat;
  if (linked) linked->setUserLink(std::nullopt);
  if (isSelf()) {
    auto user = context_->loginUser();
    if (linked && user) linked->setUserLink(userLink(user->userId(), user->avatarURL(), singleChat));
    const std::string nick = textOf(user->nickName());
    if (!nick.empty()) name->setText(QString::fromStdString(nick));
    const std::string avatarUrl = textOf(user->avatarURL());
    if (!avatarUrl.empty()) qkl_setImageWithURL(*avatar, avatarUrl, placeholder);
    const int64_t state = message_->deliveryState;
    std::weak_ptr<const ChatRowContext> weak = context_;
    ImMessagePtr message = message_;
    auto resend = [weak, message] {
      if (auto context = weak.lock(); context && context->resend) context->resend(message);
    };
    auto remove = [weak, message] {
      if (auto context = weak.lock(); context && context->remove) context->remove(message);
    };
    if (text) {
      text->updateUIWithState(state);
      text->setCanEditMenu(true);
      text->setResendCommand(resend);
      text->setDeleteCommand(remove);
      text->setWarningAction(resend);
    } else {
      image->updateUIWithState(state);
      image->setCanEditMenu(true);
      image->setResendCommand(resend);
      image->setDeleteCommand(remove);
      image->setWarningAction(resend);
    }
    return;
  }
  if (text) {
    text->updateUIWithState(2);
    text->setCanEditMenu(false);
  } else {
    image->updateUIWithState(2);
    image->setCanEditMenu(false);
  }
  auto person = personInfo(*message_, context_->personWithUID, context_->adminAvatarURL);
  if (person) {
    if (linked && person->userId() > 0) linked->setUserLink(userLink(person->userId(), person->avatarUrl(), singleChat));
    const std::string personName = textOf(person->name());
    if (!personName.empty()) name->setText(QString::fromStdString(personName));
    const std::string avatarUrl = textOf(person->avatarUrl());
    if (!avatarUrl.empty()) {
      qkl_setImageWithURL(*avatar, avatarUrl, placeholder);
    } else {
      avatar->setImage(placeholder);
    }
  } else {
    avatar->setImage(placeholder);
    const std::string& sender = message_->messageType == kImGroupChat ? message_->groupSenderName : message_->from;
    name->setText(QString::fromStdString(sender));
  }
}

void QKLChatCellLayoutManager::configCell(TableViewCell* cell, int64_t row, TableView*) {
  if (!cell || row < 0 || row >= rowCount()) return;
  const LayoutContainer& container = containers_[static_cast<size_t>(row)];
  if (auto* time = qobject_cast<QKLChatTimeTableViewCell*>(cell)) {
    if (const auto* text = std::any_cast<std::string>(&container.content)) time->timeLabel()->setText(QString::fromStdString(*text));
    return;
  }
  if (auto* text = qobject_cast<QKLTextChatTableViewCell*>(cell)) {
    QKLAttributedLabel* label = text->content();
    label->clearLinks();
    const auto* linkText = std::any_cast<std::shared_ptr<QKLLinkText>>(&container.content);
    if (isSelf()) {
      label->setWhiteLinkAttributes();
      label->setAttributedText(linkText ? chatWhiteBodyAttributeString(**linkText) : AttributedText{});
    } else {
      label->setBlackLinkAttributes();
      label->setAttributedText(linkText ? chatBodyAttributeString(**linkText) : AttributedText{});
    }
    configSender(text, nullptr);
    // Only the addresses and numbers found in the text become links; the message's own links
    // never do.
    if (linkText) {
      for (const LabelLink& link : labelLinks([&] {
             QKLLinkText found = **linkText;
             found.setLinks(detectLinks(**linkText));
             return found;
           }())) {
        label->addLink(link.target, link.location, link.length);
      }
    }
    // The bubble is sized to its text: a reused cell of the same height is not laid out again
    // by its size alone.
    text->setNeedsLayout();
    return;
  }
  if (auto* image = qobject_cast<QKLImageChatTableViewCell*>(cell)) {
    image->setContentWidth(container.contentWidth);
    configSender(nullptr, image);
    const auto* body = std::any_cast<std::shared_ptr<ImMessageBody>>(&container.content);
    if (!body || !*body) return;
    const ImMessageBody& picture = **body;
    QKLChatImageView* view = image->contentImageView();
    const std::string remoteThumbnail = picture.thumbnailRemotePath;
    if (!picture.thumbnailLocalPath.empty()) {
      QPointer<QKLChatImageView> guarded = view;
      auto allowed = context_->mayOpenImage;
      view->setImageURL(picture.thumbnailLocalPath, Image(), [guarded, remoteThumbnail, allowed](const std::optional<Error>& error) {
        if (error && guarded && !remoteThumbnail.empty() && allowed && allowed(remoteThumbnail)) {
          qkl_setImageWithURL(*guarded, remoteThumbnail);
        }
      });
    } else if (!remoteThumbnail.empty() && context_->mayOpenImage && context_->mayOpenImage(remoteThumbnail)) {
      qkl_setImageWithURL(*view, remoteThumbnail);
    }
    std::string full = !picture.remotePath.empty() ? picture.remotePath : picture.localPath;
    if (full.empty() || !context_->mayOpenImage || !context_->mayOpenImage(full)) full.clear();
    image->setFullImageUrl(full);
    view->setPhotoUrls(full.empty() ? std::vector<std::string>{} : std::vector<std::string>{full});
    return;
  }
}

}  // namespace qkl
