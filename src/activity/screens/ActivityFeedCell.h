#ifndef QKL_ACTIVITY_SCREENS_ACTIVITYFEEDCELL_H_
#define QKL_ACTIVITY_SCREENS_ACTIVITYFEEDCELL_H_

#include <functional>
#include <vector>

#include "activity/QKLActivityViewModel.h"
#include "ui/TableViewCell.h"

namespace qkl {

class Button;
class ImageView;
class Label;

// One post of an activity: the author and time, the text, the photos in the activity's own rows
// (one full-width photo, rows of two or three), and the like, comment and collect line.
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
  Label* text() const { return text_; }

 private:
  Label* author_;
  Label* time_;
  Label* text_;
  Label* state_;
  std::vector<ImageView*> photos_;
  Button* like_;
  Button* collect_;
  Button* comments_;
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_ACTIVITYFEEDCELL_H_
