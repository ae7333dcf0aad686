#ifndef QKL_COURSE_SCREENS_COURSEHEADERVIEW_H_
#define QKL_COURSE_SCREENS_COURSEHEADERVIEW_H_

#include <memory>
#include <string>

#include "ui/View.h"

class QKLUserInfo;

namespace qkl {

class ImageView;
class QKLAttributedLabel;

// The introduction above a lesson list: a text in which the user's name links to the user's page,
// beside a picture, on green. Main thread only.
class CourseHeaderView : public View {
 public:
  static constexpr double kHeight = 137;

  static CourseHeaderView* instantiate(double screenWidth = 375);
  explicit CourseHeaderView(double screenWidth = 375, QWidget* parent = nullptr);

  // Fills in the introduction for `user` (the signed-in user); an empty text changes nothing.
  void setIntroduce(const std::string& introduce, const QKLUserInfo* user);

  QKLAttributedLabel* introLabel() const { return introLabel_; }
  ImageView* doctorImageView() const { return doctorImageView_; }

 protected:
  void layoutSubviews() override;

 private:
  const double screenWidth_;
  QKLAttributedLabel* introLabel_;
  ImageView* doctorImageView_;
};

}  // namespace qkl

#endif  // QKL_COURSE_SCREENS_COURSEHEADERVIEW_H_
