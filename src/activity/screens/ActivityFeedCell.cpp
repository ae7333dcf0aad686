/*
 * Lays out and paints one activity post, and computes the height its row needs. Height and layout
 * add up the same parts from top to bottom: head, text, photos, shared link, buttons and like
 * line, so a change to one part must be made in both. The texts of the post are painted by the
 * cell itself from frames stored while it is filled, whereas the avatar, photos, link and buttons
 * are child views. Since a cell serves one post after another, filling it must also undo what the
 * previous post left behind.
 */
#include "activity/screens/ActivityFeedCell.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include <QPaintEvent>
#include <QPainter>

#include "common/FeedLikeLine.h"
#include "common/screens/QKLAvatar.h"
#include "common/screens/QKLControl.h"
#include "common/screens/QKLTouchedImageView.h"
#include "common/screens/UIColorHexColors.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/QtTextMeasurer.h"

namespace qkl {
namespace {

constexpr double kMargin = 12;
// Used both to style the drawn text and to measure it. If the two sizes differed, the row would be
// too high or would cut its text.
constexpr double kTextFont = 15;
constexpr double kHeadHeight = 44;
constexpr double kActionHeight = 36;
constexpr double kLikeFont = 13;

// Measured as the content label lays its text out, so the row is as high as what it draws.
double textHeight(const std::string& text, double width) {
  // An empty text takes no room at all, not even the extra 8 that is added to a measured one.
  if (text.empty() || width <= 0) return 0;
  static const QtTextMeasurer measurer;
  return measurer.sizeOfText(text, Font{{}, kTextFont, false, false}, width).height + 8;
}


// Both conditions are needed: configCell() dereferences share() on the strength of this test
// alone.
bool sharesLink(const QKLFeed& feed) { return feed.feedType() == 1 && feed.share(); }

std::vector<std::string> photosOf(const QKLFeed& feed) { return feed.photoList() ? *feed.photoList() : std::vector<std::string>{}; }

std::string contentOf(const QKLFeed& feed) { return feed.content() ? feed.content()->text().value_or("") : std::string(); }

void styleText(DrawnText& text, double fontSize, uint32_t color, Qt::Alignment alignment = Qt::AlignLeft) {
  text.setFont(systemFont(fontSize));
  text.setColor(colorWithRGB(color));
  text.setAlignment(alignment);
}

}  // namespace

ActivityFeedCell::ActivityFeedCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  styleText(author_, 15, 0x337FA6);
  styleText(time_, 12, 0x999999);
  styleText(state_, 12, 0xE64340, Qt::AlignRight);
  styleText(text_, kTextFont, 0x333333);
  text_.setNumberOfLines(0);
  // The child views created here are kept for the life of the cell; configCell() only fills,
  // places, shows or hides them. Photo views are the exception, as their number follows the post.
  like_ = new Button(this);
  like_->setTitleFont(systemFont(13));
  like_->setTitleColor(colorWithRGB(0x666666));
  like_->setTitleColor(colorWithRGB(0x39B54A), ControlState::kSelected);
  collect_ = new Button(this);
  collect_->setTitleFont(systemFont(13));
  collect_->setTitleColor(colorWithRGB(0x666666));
  collect_->setTitleColor(colorWithRGB(0x39B54A), ControlState::kSelected);
  comments_ = new Button(this);
  comments_->setTitleFont(systemFont(13));
  comments_->setTitleColor(colorWithRGB(0x666666));
  comments_->setAccessibleName("评论");
  delete_ = new Button(this);
  delete_->setTitleFont(systemFont(13));
  delete_->setTitleColor(colorWithRGB(0x42739A));
  delete_->setTitle("删除");
  delete_->setAccessibleName("删除");
  resend_ = new Button(this);
  resend_->setTitleFont(systemFont(13));
  resend_->setTitleColor(colorWithRGB(0xE64340));
  resend_->setTitle("重新发送");
  resend_->setAccessibleName("重新发送");
  avatar_ = new QKLAvatar(this);
  avatar_->setGeometry(static_cast<int>(kMargin), 5, static_cast<int>(kAvatarSide), static_cast<int>(kAvatarSide));
  styleText(likes_, kLikeFont, 0x42739A);
  likes_.setNumberOfLines(0);
  share_ = new QKLControl(this);
  share_->setBackgroundColor(colorWithRGB(0xF3F3F5));
  share_->setAccessibleName(QStringLiteral("分享链接"));
  // Cover and title are children of share_, so their positions are relative to it and hiding
  // share_ hides them too.
  shareCover_ = new ImageView(share_);
  shareCover_->setContentMode(ContentMode::kScaleAspectFill);
  shareCover_->setBackgroundColor(colorWithRGB(0xDDDDDD));
  shareCover_->setGeometry(3, 3, 44, 44);
  shareTitle_ = new Label(share_);
  shareTitle_->setTextFont(systemFont(14));
  shareTitle_->setNumberOfLines(2);
  share_->hide();
}

void ActivityFeedCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  // Pictures first: another post's avatar, photos or link cover never show here.
  avatar_->cancelImageLoad();
  avatar_->setImage(Image());
  shareCover_->cancelImageLoad();
  shareCover_->setImage(Image());
  shareTitle_->setText(std::string());
  share_->hide();
  for (QKLTouchedImageView* photo : photos_) {
    // The load is cancelled before the picture is cleared, so that a late answer cannot put the
    // old photo back. The views themselves stay for the next post.
    photo->cancelImageLoad();
    photo->setImage(Image());
  }
  // The actions were set for the previous post, and a tap must not reach it through a cell that
  // shows another.
  for (Button* button : {like_, collect_, comments_, delete_, resend_}) button->setTapAction({});
  share_->setTapAction({});
}

double ActivityFeedCell::likeLineHeight(const std::string& line, double width) {
  if (line.empty() || width <= 0) return 0;
  static const QtTextMeasurer measurer;
  // The text is measured in the width that paintEvent() leaves it: the row less a margin and an
  // inset on both sides. Rounding up matters because the frame is cut to whole points: 15.2
  // becomes 16, not 15.
  return std::ceil(measurer.sizeOfText(line, Font{{}, kLikeFont, false, false}, width - 2 * kMargin - 2 * kLikeInset).height) +
         2 * kLikeInset;
}

std::string ActivityFeedCell::likeLineOf(const QKLFeed& feed) {
  auto line = feedLikeLine(feed.likeList().get(), false, kMaxShowlikeCount, false);
  // Without a line the result is empty, which likeLineHeight() turns into a height of 0, and the
  // row then has no like box.
  return line && line->text() ? *line->text() : std::string();
}

void ActivityFeedCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  QPainter painter(this);
  // A text outside what is painted (a button's place after a like) is not laid out for nothing.
  const QRect painted = event->rect();
  if (!likesFrame_.isEmpty() && likesFrame_.intersects(painted)) {
    painter.fillRect(likesFrame_, colorWithRGB(0xF3F3F5));
  }
  // For a post without likes likesFrame_ is an empty rectangle. Shrinking it leaves it empty, so
  // the loop below skips the like text as well.
  const QRect likeText = likesFrame_.adjusted(static_cast<int>(kLikeInset), static_cast<int>(kLikeInset),
                                              -static_cast<int>(kLikeInset), -static_cast<int>(kLikeInset));
  for (const auto& [text, frame] : {std::pair{&author_, authorFrame_}, std::pair{&time_, timeFrame_},
                                    std::pair{&state_, stateFrame_}, std::pair{&text_, textFrame_},
                                    std::pair{&likes_, likeText}}) {
    if (!frame.isEmpty() && frame.intersects(painted)) text->draw(painter, frame);
  }
}

void ActivityFeedCell::setLikeAction(std::function<void()> action) { like_->setTapAction(std::move(action)); }
void ActivityFeedCell::setCollectAction(std::function<void()> action) { collect_->setTapAction(std::move(action)); }
void ActivityFeedCell::setCommentAction(std::function<void()> action) { comments_->setTapAction(std::move(action)); }
void ActivityFeedCell::setDeleteAction(std::function<void()> action) { delete_->setTapAction(std::move(action)); }
void ActivityFeedCell::setResendAction(std::function<void()> action) { resend_->setTapAction(std::move(action)); }
void ActivityFeedCell::setShareAction(std::function<void()> action) { share_->setTapAction(std::move(action)); }

// With no text, link or likes, a post with one photo at width 320 takes 44 for the head, 320 for
// the photo, 36 for the buttons and kPadding at the end. A row without a post has no height.
double ActivityFeedCell::heightForRow(const ActivityFeedRow& row, double width) {
  if (!row.feed) return 0;
  double height = kHeadHeight + textHeight(contentOf(*row.feed), width - 2 * kMargin);
  for (const auto& photos : activityPhotoRows(photosOf(*row.feed), width, kPadding)) height += photos.height;
  if (sharesLink(*row.feed)) height += kShareHeight;
  return height + kActionHeight + likeLineHeight(likeLineOf(*row.feed), width) + kPadding;
}

// Fills the cell from top to bottom, with y running along the lower edge of what has been placed.
// The row must have a post, which is dereferenced untested here. A rowHeight of 0 or more is taken
// as the final height and the text gets what the other parts leave; a negative one has the text
// measured.
void ActivityFeedCell::configCell(const ActivityFeedRow& row, double width, double rowHeight) {
  const QKLFeed& feed = *row.feed;
  const std::string name = feed.user() ? feed.user()->nickName().value_or("") + feed.user()->tag().value_or("") : "";
  // The cell repaints its texts only when one of them or its place changed: the same post
  // filled again after a like repaints the like button alone.
  bool changed = author_.setText(QString::fromStdString(name));
  // Stores the new frame for paintEvent() and notes whether it moved. The frame has to be compared
  // before it is overwritten.
  auto place = [&changed](QRect& frame, const QRect& now) {
    changed |= frame != now;
    frame = now;
  };
  place(authorFrame_, QRect(static_cast<int>(kNameLeft), 4, static_cast<int>(width / 2), 20));
  // The |= operator does not short-circuit, so setText() runs even when an earlier text has
  // already changed.
  changed |= time_.setText(QString::fromStdString(row.timeString));
  place(timeFrame_, QRect(static_cast<int>(kNameLeft), 24, static_cast<int>(width / 2), 16));
  changed |= state_.setText(row.placeholder ? QString::fromUtf8(row.sendFailed ? "发送失败" : "发送中...") : QString());
  place(stateFrame_, QRect(static_cast<int>(width / 2), 6, static_cast<int>(width / 2 - kMargin), 20));
  const std::string content = contentOf(feed);
  const std::vector<ActivityPhotoRow> photoRows = activityPhotoRows(photosOf(feed), width, kPadding);
  double textH = 0;
  if (rowHeight >= 0) {
    // The row is the text's height (whole points) and the fixed parts.
    textH = rowHeight - kHeadHeight - kActionHeight - kPadding - likeLineHeight(likeLineOf(feed), width);
    if (sharesLink(feed)) textH -= kShareHeight;
    for (const auto& photoRow : photoRows) textH -= photoRow.height;
    textH = std::max(0.0, std::round(textH));
  } else {
    textH = textHeight(content, width - 2 * kMargin);
  }
  changed |= text_.setText(QString::fromStdString(content));
  place(textFrame_, QRect(static_cast<int>(kMargin), static_cast<int>(kHeadHeight), static_cast<int>(width - 2 * kMargin),
                          static_cast<int>(textH)));
  if (changed) update();
  double y = kHeadHeight + textH;
  size_t shown = 0;
  for (const auto& photoRow : photoRows) shown += photoRow.urls.size();
  // A view per photo this post shows: those a post with more photos made go.
  while (photos_.size() > shown) {
    delete photos_.back();
    photos_.pop_back();
  }
  size_t used = 0;
  for (const auto& photoRow : photoRows) {
    // The gaps between the photos come off before the width is divided, as in activityPhotoRows().
    // At width 320 and a padding of 6, three photos are 102.67 wide; their row of 109 less the 6
    // below makes them 103 high, so they are nearly square.
    const double cellWidth = (width - (photoRow.identifier == "QKLSinglePhotoCell" ? 0 : (photoRow.identifier == "QKLDoublePhotoCell" ? 1 : 2) * kPadding)) /
                             (photoRow.identifier == "QKLSinglePhotoCell" ? 1 : (photoRow.identifier == "QKLDoublePhotoCell" ? 2 : 3));
    double x = 0;
    for (const std::string& url : photoRow.urls) {
      // Views left from an earlier post are used first, and one is created only when they run out.
      if (used == photos_.size()) {
        auto* view = new QKLTouchedImageView(this);
        view->setContentMode(ContentMode::kScaleAspectFill);
        view->setBackgroundColor(colorWithRGB(0xEEEEEE));
        photos_.push_back(view);
      }
      QKLTouchedImageView* view = photos_[used++];
      // A tap opens the browser over the post's photos at this one.
      view->setPhotoUrls(photosOf(feed));
      // A single photo fills its row; in the other rows kPadding is left free below, since the row
      // height includes that gap.
      view->setGeometry(static_cast<int>(x), static_cast<int>(y), static_cast<int>(cellWidth), static_cast<int>(photoRow.height - (photoRow.urls.size() == 1 && photoRow.identifier == "QKLSinglePhotoCell" ? 0 : kPadding)));
      // Filling the cell again for the same post does not restart a load for a photo it already
      // has.
      if (view->imageURL() != url) view->setImageURL(url);
      view->show();
      x += cellWidth + kPadding;
    }
    y += photoRow.height;
  }
  // The author's avatar (a post of the activity names its author but does not open the user).
  const auto avatarURL = feed.user() ? feed.user()->avatarURL() : std::nullopt;
  if (avatarURL && !avatarURL->empty()) {
    if (avatar_->imageURL() != *avatarURL) avatar_->setImageURL(*avatarURL, Image::named("avatar_default"));
  } else {
    // A load still running for an earlier author is stopped first, or its picture could replace
    // the default one.
    avatar_->cancelImageLoad();
    avatar_->setImage(Image::named("avatar_default"));
  }
  avatar_->setUserLink(std::nullopt);
  // The shared link of a link post.
  if (sharesLink(feed)) {
    const QKLShare& share = *feed.share();
    share_->setGeometry(static_cast<int>(kMargin), static_cast<int>(y + 3), static_cast<int>(width - 2 * kMargin), 50);
    // The width is kept from going negative in a narrow cell: at width 80 it would be 80 - 24 - 60
    // = -4 and becomes 0.
    shareTitle_->setGeometry(55, 3, std::max(0, static_cast<int>(width - 2 * kMargin) - 60), 44);
    shareTitle_->setText(share.title().value_or(""));
    const std::string cover = share.coverURL().value_or("");
    if (cover.empty()) {
      shareCover_->cancelImageLoad();
      shareCover_->setImage(Image());
    } else if (shareCover_->imageURL() != cover) {
      shareCover_->setImageURL(cover);
    }
    share_->show();
    y += kShareHeight;
  } else {
    share_->hide();
  }
  like_->setSelected(feed.isLiked());
  like_->setTitle((feed.isLiked() ? "已赞 " : "赞 ") + std::to_string(feed.likeCount()));
  like_->setAccessibleName(feed.isLiked() ? "取消赞" : "赞");
  like_->setGeometry(static_cast<int>(kMargin), static_cast<int>(y + 4), 80, 28);
  comments_->setTitle("评论 " + std::to_string(feed.commentCount()));
  comments_->setGeometry(static_cast<int>(kMargin + 90), static_cast<int>(y + 4), 80, 28);
  collect_->setSelected(feed.isCollected());
  collect_->setTitle(feed.isCollected() ? "已收藏" : "收藏");
  collect_->setAccessibleName(feed.isCollected() ? "取消收藏" : "收藏");
  collect_->setGeometry(static_cast<int>(width - kMargin - 70), static_cast<int>(y + 4), 70, 28);
  // Shares the right edge with collect_, just as resend_ shares the left one with like_. The
  // visibility rules below must never show both of a pair.
  delete_->setGeometry(static_cast<int>(width - kMargin - 50), static_cast<int>(y + 4), 50, 28);
  resend_->setGeometry(static_cast<int>(kMargin), static_cast<int>(y + 4), 80, 28);
  // Only a stored post can be liked, commented on or collected, since those requests name it by
  // its id.
  const bool acts = !row.placeholder && feed.feedId() > 0;
  like_->setVisible(acts);
  comments_->setVisible(acts);
  // One's own post is deleted where another's is collected; a placeholder is deleted too
  // (its waiting post with it).
  collect_->setVisible(acts && !row.isMine);
  delete_->setVisible(row.isMine && (acts || row.placeholder));
  resend_->setVisible(row.placeholder && row.sendFailed);
  y += kActionHeight;
  const std::string likeLine = likeLineOf(feed);
  // The flag starts afresh here, because the repaint for the texts above has already been
  // requested.
  changed = likes_.setText(QString::fromStdString(likeLine));
  const double likesHeight = likeLineHeight(likeLine, width);
  const QRect likesFrame = likesHeight > 0 ? QRect(static_cast<int>(kMargin), static_cast<int>(y), static_cast<int>(width - 2 * kMargin),
                                                   static_cast<int>(likesHeight))
                                           : QRect();
  // Compared with the stored frame before that is replaced. update() only schedules the painting,
  // so paintEvent() already sees the frame stored on the next line.
  if (changed || likesFrame != likesFrame_) update();
  likesFrame_ = likesFrame;
}

}  // namespace qkl
