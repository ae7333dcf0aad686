#ifndef QKL_COURSE_SCREENS_LESSONCELL_H_
#define QKL_COURSE_SCREENS_LESSONCELL_H_

#include <memory>
#include <string>

#include "foundation/Disposable.h"
#include "ui/TableViewCell.h"

class VQCount;

namespace qkl {

class CourseCountSource;
class ImageView;
class Label;
class QKLBadgeView;

// One lesson of a lesson list: icon, title, description and the unread mark of its count key (a
// dot or a number badge at the right), following the course counts while it lives. A count that
// brings a content shows it as the description. Main thread only.
class LessonCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "LessonCell";
  static constexpr double kRowHeight = 72;

  explicit LessonCell(std::string identifier = kIdentifier);
  ~LessonCell() override;

  void listenBadgeWithPushKey(const std::string& key, std::weak_ptr<CourseCountSource> counts);
  // Shows the counts the source holds for the key, in order; none: nothing changes.
  void updateBadge();
  void updateBadgeWithCount(const std::shared_ptr<VQCount>& count);
  void setBadgeText(const std::string& text);
  void prepareForReuse() override;

  ImageView* icon() const { return icon_; }
  Label* titleLabel() const { return titleLabel_; }
  Label* descLabel() const { return descLabel_; }
  QWidget* badgeViewBack() const { return badgeViewBack_; }
  ImageView* dotImage() const { return dotImage_; }
  QKLBadgeView* bageView() const { return bageView_; }
  const std::string& pushKey() const { return pushKey_; }

 protected:
  void layoutSubviews() override;

 private:
  ImageView* icon_;
  Label* titleLabel_;
  Label* descLabel_;
  QWidget* badgeViewBack_;
  ImageView* dotImage_;
  QKLBadgeView* bageView_;
  std::string pushKey_;
  std::weak_ptr<CourseCountSource> counts_;
  Disposable listening_;
};

}  // namespace qkl

#endif  // QKL_COURSE_SCREENS_LESSONCELL_H_
