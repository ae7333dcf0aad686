#ifndef QKL_ACTIVITY_SCREENS_QKLACTIVITYINFOVIEW_H_
#define QKL_ACTIVITY_SCREENS_QKLACTIVITYINFOVIEW_H_

#include <functional>

#include "ui/View.h"

class QKLAmusement;

namespace qkl {

class Button;
class ImageView;
class Label;

// The header of the activity detail: the cover, the name, the text folded to three lines with
// its unfold button, the counts of posts, likes and comments, the interest count, the time and
// the tabs of the new and the hot posts.
class QKLActivityInfoView : public View {
 public:
  explicit QKLActivityInfoView(QWidget* parent = nullptr);

  // Fills the header from `activity` (its time by the server's clock it carries).
  void update(const QKLAmusement& activity);
  double heightFittingWidth(double width) const;

  bool unfolded() const;
  void unfoldBtnAction();
  void origionBtnAction();
  void hotBtnAction();
  void setArrowUp();
  void setArrowDown();

  void setUnflodStatusChanged(std::function<void(bool)> block) { unflodStatusChanged_ = std::move(block); }
  void setSwitchedToNewFeeds(std::function<void()> block) { switchedToNewFeeds_ = std::move(block); }
  void setSwitchedToHotFeeds(std::function<void()> block) { switchedToHotFeeds_ = std::move(block); }

  Label* title() const { return title_; }
  Label* summary() const { return summary_; }
  Label* joinInfo() const { return joinInfo_; }
  Label* likeInfo() const { return likeInfo_; }
  Label* commentInfo() const { return commentInfo_; }
  Label* firstLabel() const { return firstLabel_; }
  Label* secondLabel() const { return secondLabel_; }
  Button* unfoldBtn() const { return unfoldBtn_; }
  Button* originBtn() const { return originBtn_; }
  Button* hotBtn() const { return hotBtn_; }

 protected:
  void layoutSubviews() override;

 private:
  double summaryHeight(double width, bool all) const;
  bool needsUnfold(double width) const;

  ImageView* cover_;
  Label* title_;
  Label* summary_;
  Label* joinInfo_;
  Label* likeInfo_;
  Label* commentInfo_;
  Label* firstLabel_;
  Label* secondLabel_;
  Button* unfoldBtn_;
  Button* originBtn_;
  Button* hotBtn_;
  View* originBottomLine_;
  View* hotBottomLine_;
  std::function<void(bool)> unflodStatusChanged_;
  std::function<void()> switchedToNewFeeds_;
  std::function<void()> switchedToHotFeeds_;
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_QKLACTIVITYINFOVIEW_H_
