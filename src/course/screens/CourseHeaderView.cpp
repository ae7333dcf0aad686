#include "course/screens/CourseHeaderView.h"

#include <cmath>

#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/UIColorHexColors.h"
#include "course/CourseIntroduce.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

namespace qkl {

CourseHeaderView* CourseHeaderView::instantiate(double screenWidth) { return new CourseHeaderView(screenWidth); }

CourseHeaderView::CourseHeaderView(double screenWidth, QWidget* parent) : View(parent), screenWidth_(screenWidth) {
  setBackgroundColor(colorWithRGB(0x678A6C));
  introLabel_ = new QKLAttributedLabel(this);
  introLabel_->setNumberOfLines(0);
  introLabel_->setLinkAttributes(colorWithRGB(0xF5E100), Qt::white, false);
  doctorImageView_ = new ImageView(Image::named("doctor_bird"), this);
  doctorImageView_->setContentMode(ContentMode::kScaleAspectFit);
}

void CourseHeaderView::setIntroduce(const std::string& introduce, const QKLUserInfo* user) {
  std::optional<CourseIntroduce> made = CourseIntroduce::make(introduce, user);
  if (!made) return;
  auto linkText = linkTextWithString(made->text);
  introLabel_->clearLinks();
  introLabel_->setAttributedText(courseIntroduceAttributeString(*linkText));
  if (made->link) {
    introLabel_->addLink(made->link->target, made->link->location, made->link->length);
    introLabel_->setAccessibleName(QString::fromStdString(made->text));
  }
  setNeedsLayout();
  layoutIfNeeded();
}

void CourseHeaderView::layoutSubviews() {
  const int width = static_cast<int>(screenWidth_);
  const int labelWidth = width - 130;
  const QSizeF fitted = introLabel_->sizeThatFits(QSizeF(labelWidth, 10000));
  introLabel_->setGeometry(15, 35, labelWidth, static_cast<int>(std::ceil(fitted.height())));
  doctorImageView_->setGeometry(width - 157, 15, 142, 122);
  if (this->width() != width || height() != static_cast<int>(kHeight)) resize(width, static_cast<int>(kHeight));
}

}  // namespace qkl
