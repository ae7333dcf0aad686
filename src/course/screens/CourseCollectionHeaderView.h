#ifndef QKL_COURSE_SCREENS_COURSECOLLECTIONHEADERVIEW_H_
#define QKL_COURSE_SCREENS_COURSECOLLECTIONHEADERVIEW_H_

#include "ui/View.h"

namespace qkl {

class Label;

// The title of one course module over its entries, 30 points high.
// Main thread only.
class CourseCollectionHeaderView : public View {
 public:
  static constexpr const char* kIdentifier = "CourseCollectionHeaderView";
  static constexpr double kHeight = 30;

  explicit CourseCollectionHeaderView(QWidget* parent = nullptr);
  Label* titleLabel() const { return titleLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* titleLabel_;
};

}  // namespace qkl

#endif  // QKL_COURSE_SCREENS_COURSECOLLECTIONHEADERVIEW_H_
