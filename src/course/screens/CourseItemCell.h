#ifndef QKL_COURSE_SCREENS_COURSEITEMCELL_H_
#define QKL_COURSE_SCREENS_COURSEITEMCELL_H_

#include <functional>
#include <memory>
#include <string>

#include "foundation/Disposable.h"
#include "ui/CollectionViewCell.h"

class VQCount;

namespace qkl {

class CourseCountSource;
class ImageView;
class Label;
class QKLBadgeView;
class QKLControl;

// One entry of the course grid: icon, title, subtitle and the unread mark of its count key (a
// dot, a number or a text), following the push manager's course counts while it lives.
// Main thread only.
class CourseItemCell : public CollectionViewCell {
 public:
  static constexpr const char* kIdentifier = "CourseItemCell";

  explicit CourseItemCell(std::string identifier = kIdentifier);
  ~CourseItemCell() override;

  // Remembers `key` and follows the counts of `counts` for it.
  void listenBadgeWithPushKey(const std::string& key, std::weak_ptr<CourseCountSource> counts);
  // Shows the counts the source holds for the key (the last one wins); none: no mark.
  void updateBadge();
  void updateBadgeWithCount(const std::shared_ptr<VQCount>& count);
  void setDidSelect(std::function<void()> action) { didSelect_ = std::move(action); }
  void prepareForReuse() override;

  QKLControl* touchControl() const { return touchControl_; }
  ImageView* itemIcon() const { return itemIcon_; }
  Label* titleLabel() const { return titleLabel_; }
  Label* subTitleLabel() const { return subTitleLabel_; }
  ImageView* redDot() const { return redDot_; }
  QWidget* badgeWrapView() const { return badgeWrapView_; }
  QKLBadgeView* bageView() const { return bageView_; }
  const std::string& pushKey() const { return pushKey_; }
  double badgeShift() const { return badgeShift_; }

 protected:
  void layoutSubviews() override;

 private:
  void resetBadge();

  QKLControl* touchControl_;
  ImageView* itemIcon_;
  Label* titleLabel_;
  Label* subTitleLabel_;
  ImageView* redDot_;
  QWidget* badgeWrapView_;
  QKLBadgeView* bageView_;
  std::string pushKey_;
  std::weak_ptr<CourseCountSource> counts_;
  double badgeShift_ = 8;
  std::function<void()> didSelect_;
  Disposable listening_;  // the count listener, ended with the cell
};

}  // namespace qkl

#endif  // QKL_COURSE_SCREENS_COURSEITEMCELL_H_
