#ifndef QKL_ACTIVITY_SCREENS_QKLACTIVITYINFOVIEW_H_
#define QKL_ACTIVITY_SCREENS_QKLACTIVITYINFOVIEW_H_

#include <functional>
#include <memory>
#include <string>

#include <QStringList>

#include "common/QKLLinkTextAddition.h"
#include "ui/AccessibleLinks.h"
#include "ui/DrawnText.h"
#include "ui/Image.h"
#include "ui/View.h"

class QKLAmusement;

namespace qkl {

class Button;
class ImageLoad;

// The header of the activity detail: the cover, the name, the text folded to three lines with
// its unfold button, the counts of posts, likes and comments, the interest count, the time and
// the tabs of the new and the hot posts. The cover, the texts and the tabs' underlines are painted
// by the header itself (its texts are read out as its name); the unfold button and the two tabs
// are buttons.
class QKLActivityInfoView : public View, public AccessibleLinks {
 public:
  explicit QKLActivityInfoView(QWidget* parent = nullptr);
  ~QKLActivityInfoView() override;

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

  const DrawnText& title() const { return title_; }
  const DrawnText& summary() const { return summary_; }
  // The web addresses and phone numbers found in the text, each opening its target when tapped.
  const std::vector<LabelLink>& summaryLinks() const { return summaryLinks_; }
  // Opens the link under `point` (the view's coordinates); false when there is none.
  bool openSummaryLinkAt(const QPointF& point);

  int accessibleLinkCount() const override { return static_cast<int>(summaryLinks_.size()); }
  QString accessibleLinkText(int index) const override;
  void activateAccessibleLink(int index) override;
  const DrawnText& joinInfo() const { return joinInfo_; }
  const DrawnText& likeInfo() const { return likeInfo_; }
  const DrawnText& commentInfo() const { return commentInfo_; }
  const DrawnText& firstLabel() const { return firstLabel_; }
  // The time, drawn only while the activity shows one.
  const DrawnText& secondLabel() const { return secondLabel_; }
  const Image& cover() const { return cover_; }
  // What the header paints, in reading order: its accessible name.
  QStringList drawnTexts() const;
  Button* unfoldBtn() const { return unfoldBtn_; }
  Button* originBtn() const { return originBtn_; }
  Button* hotBtn() const { return hotBtn_; }

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double summaryHeight(double width, bool all) const;
  bool needsUnfold(double width) const;

  void loadCover(const std::string& url);

  Image cover_;
  std::string coverURL_;
  std::unique_ptr<ImageLoad> coverLoad_;
  DrawnText title_;
  DrawnText summary_;
  std::vector<LabelLink> summaryLinks_;
  std::optional<size_t> pressedLink_;
  DrawnText joinInfo_;
  DrawnText likeInfo_;
  DrawnText commentInfo_;
  DrawnText firstLabel_;
  DrawnText secondLabel_;
  bool showsTime_ = false;
  QRect coverFrame_;
  QRect titleFrame_;
  QRect summaryFrame_;
  QRect joinFrame_;
  QRect likeFrame_;
  QRect commentFrame_;
  QRect firstFrame_;
  QRect secondFrame_;
  QRect originLineFrame_;
  QRect hotLineFrame_;
  Button* unfoldBtn_;
  Button* originBtn_;
  Button* hotBtn_;
  std::function<void(bool)> unflodStatusChanged_;
  std::function<void()> switchedToNewFeeds_;
  std::function<void()> switchedToHotFeeds_;
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_QKLACTIVITYINFOVIEW_H_
