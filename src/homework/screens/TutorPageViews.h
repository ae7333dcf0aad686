#ifndef QKL_HOMEWORK_SCREENS_TUTORPAGEVIEWS_H_
#define QKL_HOMEWORK_SCREENS_TUTORPAGEVIEWS_H_

#include <functional>

#include "ui/TableViewCell.h"
#include "ui/View.h"

namespace qkl {

class Button;
class ImageView;
class Label;
class QKLAttributedLabel;

// The table header of a learning analysis: its title, the tutor's name (a link) and school, the
// time it was written and the tutor's avatar as a button. A tap on the avatar runs goToBlock.
// Main thread only.
class QKLDetailGradeAnalyzeView : public View {
  Q_OBJECT

 public:
  explicit QKLDetailGradeAnalyzeView(QWidget* parent = nullptr);

  // The header view of the page's table, made inside `host` (the table's header) on first use.
  static QKLDetailGradeAnalyzeView* in(QWidget* host);

  Label* title() const { return title_; }
  QKLAttributedLabel* name() const { return name_; }
  Label* college() const { return college_; }
  Label* time() const { return time_; }
  Button* avatarBtn() const { return avatarBtn_; }
  // The avatar's picture, drawn over the button and letting its taps through.
  ImageView* avatarImage() const { return avatarImage_; }

  void setGoToBlock(std::function<void()> block) { goToBlock_ = std::move(block); }
  void goToAction();

 private:
  Label* title_;
  QKLAttributedLabel* name_;
  Label* college_;
  Label* time_;
  Button* avatarBtn_;
  ImageView* avatarImage_;
  std::function<void()> goToBlock_;
};

// The table header of a tutor's information page: avatar, name, gender, years of teaching and
// school. Main thread only.
class QKLTeacherInformationView : public View {
  Q_OBJECT

 public:
  explicit QKLTeacherInformationView(QWidget* parent = nullptr);
  static QKLTeacherInformationView* in(QWidget* host);

  Label* name() const { return name_; }
  Label* gender() const { return gender_; }
  Label* educationAge() const { return educationAge_; }
  Label* college() const { return college_; }
  ImageView* avatar() const { return avatar_; }

 private:
  Label* name_;
  Label* gender_;
  Label* educationAge_;
  Label* college_;
  ImageView* avatar_;
};

// The table header of a tutor's profile: avatar, name, gender, years of teaching and school.
// Main thread only.
class QKLTeacherProfileHeaderView : public View {
  Q_OBJECT

 public:
  explicit QKLTeacherProfileHeaderView(QWidget* parent = nullptr);
  static QKLTeacherProfileHeaderView* in(QWidget* host);

  ImageView* avatar() const { return avatar_; }
  Label* name() const { return name_; }
  Label* gender() const { return gender_; }
  Label* age() const { return age_; }
  Label* school() const { return school_; }

 private:
  ImageView* avatar_;
  Label* name_;
  Label* gender_;
  Label* age_;
  Label* school_;
};

// The tutor's figures in the profile: subject taught, credit points, answers and reviews, each
// under its caption. Main thread only.
class QKLTecherInfoCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLTecherInfoCell";
  explicit QKLTecherInfoCell(const std::string& identifier = kIdentifier);

  Label* course() const { return course_; }
  Label* creditPoint() const { return creditPoint_; }
  Label* answerCount() const { return answerCount_; }
  Label* reviewCount() const { return reviewCount_; }

  QSizeF sizeThatFits(const QSizeF& size) const override;

 protected:
  void layoutSubviews() override;

 private:
  Label* course_;
  Label* creditPoint_;
  Label* answerCount_;
  Label* reviewCount_;
  Label* captions_[4];
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_TUTORPAGEVIEWS_H_
