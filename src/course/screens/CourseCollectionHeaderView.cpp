#include "course/screens/CourseCollectionHeaderView.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

CourseCollectionHeaderView::CourseCollectionHeaderView(QWidget* parent) : View(parent) {
  setBackgroundColor(colorWithRGB(0xF5F5F5));
  titleLabel_ = new Label(this);
  titleLabel_->setTextFont(systemFont(13));
  titleLabel_->setTextColor(colorWithRGB(0x666666));
}

void CourseCollectionHeaderView::layoutSubviews() { titleLabel_->setGeometry(12, 0, std::max(0, width() - 24), height()); }

}  // namespace qkl
