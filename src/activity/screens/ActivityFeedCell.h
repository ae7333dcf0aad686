#ifndef QKL_ACTIVITY_SCREENS_ACTIVITYFEEDCELL_H_
#define QKL_ACTIVITY_SCREENS_ACTIVITYFEEDCELL_H_

#include <functional>
#include <vector>

#include "activity/QKLActivityViewModel.h"
#include "ui/DrawnText.h"
#include "ui/TableViewCell.h"

namespace qkl {

class Button;
class ImageView;
class Label;
class QKLAvatar;
class QKLControl;
class QKLTouchedImageView;

// One post of an activity: the author's avatar, name and time, the text, the photos in the
// activity's own rows (one full-width photo, rows of two or three), the shared link of a link
// post, the action line (like, comment, and collect, or delete on the user's own post; resend on
// a post whose sending was given up) and the like line (up to three names, then "等N人"). The
// texts are painted by the cell (read out as the row's name); the avatar, photos, link and
// buttons are views, one per photo shown, and a tap on a photo opens the browser over the post's
// photos at it.
class ActivityFeedCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "ActivityFeedCell";
  static constexpr double kPadding = 10;
  // The most liker names the like line shows.
  static constexpr int64_t kMaxShowlikeCount = 3;
  ActivityFeedCell();

  // `rowHeight`, when known (heightForRow at this width), spares measuring the text again.
  void configCell(const ActivityFeedRow& row, double width, double rowHeight = -1);
  static double heightForRow(const ActivityFeedRow& row, double width);
  // The like line of a post ("" when nobody likes it), and its box's height in a row `width`
  // wide (0 for no line).
  static std::string likeLineOf(const QKLFeed& feed);
  static double likeLineHeight(const std::string& line, double width);
  // Where the avatar and the author's name stand, and the like line's text inside its box.
  static constexpr double kAvatarSide = 34;
  static constexpr double kNameLeft = 12 + kAvatarSide + 8;
  static constexpr double kLikeInset = 5;
  static constexpr double kShareHeight = 56;

  void setLikeAction(std::function<void()> action);
  void setCollectAction(std::function<void()> action);
  void setCommentAction(std::function<void()> action);
  void setDeleteAction(std::function<void()> action);
  void setResendAction(std::function<void()> action);
  void setShareAction(std::function<void()> action);
  Button* commentButton() const { return comments_; }
  Button* likeButton() const { return like_; }
  Button* collectButton() const { return collect_; }
  Button* deleteButton() const { return delete_; }
  Button* resendButton() const { return resend_; }
  QKLAvatar* avatar() const { return avatar_; }
  // The shared link's tappable area (hidden unless the post shares a link).
  QKLControl* shareControl() const { return share_; }
  Label* shareTitle() const { return shareTitle_; }
  const DrawnText& text() const { return text_; }
  const DrawnText& likeLine() const { return likes_; }
  // Where the post's text is drawn.
  QRect textFrame() const { return textFrame_; }
  const std::vector<QKLTouchedImageView*>& photos() const { return photos_; }
  QStringList drawnTexts() const override {
    return {author_.text(), time_.text(), state_.text(), text_.text(), likes_.text()};
  }
  void prepareForReuse() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QKLAvatar* avatar_;
  DrawnText author_;
  DrawnText time_;
  DrawnText state_;
  DrawnText text_;
  DrawnText likes_;
  QRect authorFrame_;
  QRect timeFrame_;
  QRect stateFrame_;
  QRect textFrame_;
  QRect likesFrame_;
  std::vector<QKLTouchedImageView*> photos_;
  QKLControl* share_;
  ImageView* shareCover_;
  Label* shareTitle_;
  Button* like_;
  Button* collect_;
  Button* comments_;
  Button* delete_;
  Button* resend_;
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_ACTIVITYFEEDCELL_H_
