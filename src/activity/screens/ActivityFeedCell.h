#ifndef QKL_ACTIVITY_SCREENS_ACTIVITYFEEDCELL_H_
#define QKL_ACTIVITY_SCREENS_ACTIVITYFEEDCELL_H_

#include <functional>
#include <vector>

#include "activity/QKLActivityViewModel.h"
#include "ui/DrawnText.h"
#include "ui/TableViewCell.h"

namespace qkl {

class Button;
class Label;
class QKLTouchedImageView;

// One post of an activity: the author and time, the text, the photos in the activity's own rows
// (one full-width photo, rows of two or three), and the like, comment and collect line. The
// texts are painted by the cell (read out as the row's name); the photos and buttons are views,
// one per photo shown, and a tap on a photo opens the browser over the post's photos at it.
class ActivityFeedCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "ActivityFeedCell";
  static constexpr double kPadding = 10;
  ActivityFeedCell();

  // `rowHeight`, when known (heightForRow at this width), spares measuring the text again.
  void configCell(const ActivityFeedRow& row, double width, double rowHeight = -1);
  static double heightForRow(const ActivityFeedRow& row, double width);

  void setLikeAction(std::function<void()> action);
  void setCollectAction(std::function<void()> action);
  void setCommentAction(std::function<void()> action);
  Button* commentButton() const { return comments_; }
  Button* likeButton() const { return like_; }
  Button* collectButton() const { return collect_; }
  const DrawnText& text() const { return text_; }
  // Where the post's text is drawn.
  QRect textFrame() const { return textFrame_; }
  const std::vector<QKLTouchedImageView*>& photos() const { return photos_; }
  QStringList drawnTexts() const override { return {author_.text(), time_.text(), state_.text(), text_.text()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DrawnText author_;
  DrawnText time_;
  DrawnText state_;
  DrawnText text_;
  QRect authorFrame_;
  QRect timeFrame_;
  QRect stateFrame_;
  QRect textFrame_;
  std::vector<QKLTouchedImageView*> photos_;
  Button* like_;
  Button* collect_;
  Button* comments_;
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_ACTIVITYFEEDCELL_H_
