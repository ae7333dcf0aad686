#include "homework/screens/QKLTopIntroductionCell.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLTopIntroductionCell::QKLTopIntroductionCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  auto* picture = new ImageView(Image::named("homework_service_top"), contentView());
  picture->setContentMode(ContentMode::kScaleAspectFill);
  picture_ = picture;
  auto* text = new Label(std::string("专业老师帮孩子检查作业，错题语音讲解"), contentView());
  text->setTextFont(systemFont(14));
  text->setTextColor(Qt::white);
  text->setTextAlignment(Qt::AlignCenter);
  text->setBackgroundColor(QColor(0, 0, 0, 90));
  text_ = text;
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  setAccessibleName("作业批改服务介绍");
}

void QKLTopIntroductionCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  picture_->setGeometry(rect());
  text_->setGeometry(0, height() - 36, width(), 36);
}

}  // namespace qkl
