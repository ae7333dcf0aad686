/*
 * Draws one comment row: avatar, name and school, the text, its time, a like button and a delete
 * button. The constructor makes the views once, configCell() fills them from a comment, and
 * layoutSubviews() places them from the resulting name width and the row's height. The cell sets
 * no tap actions itself and prepareForReuse() clears them, so its user must set them again for
 * each comment shown.
 */
#include "news/screens/QKLNewsCommentCell.h"

#include <chrono>

#include "common/QKLTimeAgo.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/UIColorHexColors.h"
#include "news/QKLNewsCommentViewModel.h"
#include "protocol/news/NewsTypes.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {
namespace {

constexpr int kMargin = 12;
constexpr int kAvatar = 40;

}  // namespace

QKLNewsCommentCell::QKLNewsCommentCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  avatar_ = new ImageView(contentView());
  avatar_->setContentMode(ContentMode::kScaleAspectFill);
  avatar_->setBackgroundColor(colorWithRGB(0xEEEEEE));
  nickname_ = new Label(contentView());
  nickname_->setTextFont(systemFont(14));
  nickname_->setTextColor(colorWithRGB(0x337FA6));
  // The school follows the name, smaller and grey (set on the name label's text as its tail).
  school_ = new Label(contentView());
  school_->setTextFont(systemFont(12));
  school_->setTextColor(colorWithRGB(0x555555));
  comment_ = new Label(contentView());
  // The font size, text position and fixed height come from QKLNewsCommentViewModel. A size
  // changed only here would no longer agree with that class's figures.
  comment_->setTextFont(systemFont(QKLNewsCommentViewModel::kTextFont));
  comment_->setTextColor(colorWithRGB(0x333333));
  // 0 lets the text wrap over as many lines as the row has room for.
  comment_->setNumberOfLines(0);
  time_ = new Label(contentView());
  time_->setTextFont(systemFont(12));
  time_->setTextColor(colorWithRGB(0x999999));
  like_ = new Button(contentView());
  like_->setTitleFont(systemFont(12));
  like_->setTitleColor(colorWithRGB(0x999999));
  like_->setTitleColor(colorWithRGB(0xF25A5A), ControlState::kSelected);
  like_->setAccessibleName(QStringLiteral("赞"));
  deleteButton_ = new Button(contentView());
  deleteButton_->setTitle("删除");
  deleteButton_->setTitleFont(systemFont(12));
  deleteButton_->setTitleColor(colorWithRGB(0x337FA6));
  deleteButton_->setAccessibleName(QStringLiteral("删除"));
}

void QKLNewsCommentCell::configCell(const std::shared_ptr<QKLNewsCommentDetail>& comment, int64_t myUserId, int32_t role) {
  // Without a comment the cell keeps what it shows. A comment without a creator is still drawn,
  // with an empty name and school, the default avatar and no delete button.
  if (!comment) return;
  const std::shared_ptr<QKLUserChip>& creator = comment->creator();
  const std::string name = creator ? creator->name().value_or("") : "";
  const std::string school = creator ? creator->school().value_or("") : "";
  nickname_->setText(name + "  ");
  school_->setText(school);
  comment_->setText(comment->content().value_or(""));
  like_->setSelected(comment->isLiked());
  // Visitors see the count but cannot like.
  like_->setEnabled(role != kNewsVisitorRole);
  time_->setText(qklTimeAgo(Clock::TimePoint(std::chrono::seconds(comment->commentTime()))));
  // No number on a count of 0; the heart shows the reader's own like.
  const std::string count = comment->praiseCount() == 0 ? std::string() : " " + std::to_string(comment->praiseCount());
  // Both states get the same count, so selecting the button swaps only the heart: 5 likes read "♡
  // 5" or "♥ 5", and none leave the heart alone.
  like_->setTitle("♡" + count);
  like_->setTitle("♥" + count, ControlState::kSelected);
  const std::string avatarURL = creator ? creator->avatarURL().value_or("") : "";
  if (!avatarURL.empty()) {
    // Asks for a thumbnail fitted to the avatar view, and for the original address when none can
    // be formed.
    qkl_setImageWithURL(*avatar_, thumbnailUrlWithOriginUrl(*avatar_, avatarURL).value_or(avatarURL), Image::named("avatar_default"));
  } else {
    avatar_->setImage(Image::named("avatar_default"));
  }
  // Only the comment's own author gets the delete button.
  deleteButton_->setVisible(creator && creator->userId() == myUserId);
  // A reused cell may come back with the button disabled for its previous comment.
  deleteButton_->setEnabled(true);
  // The school's position depends on the width of the name just set, so the row must be laid out
  // again.
  setNeedsLayout();
}

void QKLNewsCommentCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  avatar_->setImage(Image());
  nickname_->setText(QString());
  school_->setText(QString());
  comment_->setText(QString());
  // The old actions belong to the previous comment; left in place, a tap could like or delete the
  // wrong one.
  like_->setTapAction({});
  deleteButton_->setTapAction({});
}

void QKLNewsCommentCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int x = static_cast<int>(QKLNewsCommentViewModel::kTextX);
  avatar_->setGeometry(kMargin, 12, kAvatar, kAvatar);
  const int nameWidth = static_cast<int>(nickname_->sizeThatFits(QSizeF(w, 20)).width());
  nickname_->setGeometry(x, 12, nameWidth, 20);
  // The school starts where the measured name ends and stops at w - 80, which is 8 short of the
  // like button at w - 72. A long name shrinks it to 0 rather than to a negative width.
  school_->setGeometry(x + nameWidth, 14, std::max(0, w - x - nameWidth - 80), 20);
  like_->setGeometry(w - kMargin - 60, 8, 60, 28);
  // The text sits between the name line (45) and the time line (17), 10 apart from each.
  const int textHeight = std::max(0, contentView()->height() - static_cast<int>(QKLNewsCommentViewModel::kFixedHeight));
  comment_->setGeometry(x, 45, std::max(0, w - x - static_cast<int>(QKLNewsCommentViewModel::kRightMargin)), textHeight);
  const int timeTop = 45 + textHeight + 10;
  time_->setGeometry(x, timeTop, 160, 17);
  // Taller than the time label for an easier tap, yet centred on it: with a text height of 40 the
  // time spans 95 to 112 and the button 90 to 117.
  deleteButton_->setGeometry(w - kMargin - 40, timeTop - 5, 40, 27);
}

}  // namespace qkl
