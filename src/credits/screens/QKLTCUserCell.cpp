/*
 * Shows one ranking entry in a reusable table cell. The constructor creates the views once,
 * configCell() fills them from one entry of the list, and prepareForReuse() clears what differs in
 * number from one user to the next. layoutSubviews() places everything by fixed offsets from the
 * left and right edges, and sizes the title marks by their text, so it has to run again after the
 * texts change.
 */
#include "credits/screens/QKLTCUserCell.h"

#include <algorithm>

#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/UIColorHexColors.h"
#include "protocol/config/ConfigTypes.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace qkl {

QKLTCUserCell::QKLTCUserCell(std::string identifier) : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  badge_ = new ImageView(contentView());
  badgeNumer_ = new Label(badge_);
  badgeNumer_->setTextFont(boldSystemFont(12));
  badgeNumer_->setTextColor(Qt::white);
  badgeNumer_->setTextAlignment(Qt::AlignCenter);
  icon_ = new ImageView(contentView());
  icon_->setContentMode(ContentMode::kScaleAspectFill);
  icon_->setBackgroundColor(colorWithRGB(0xEEEEEE));
  title_ = new Label(contentView());
  title_->setTextFont(systemFont(15));
  title_->setTextColor(colorWithRGB(0x333333));
  creditPoint_ = new Label(contentView());
  creditPoint_->setTextFont(systemFont(15));
  creditPoint_->setTextColor(colorWithRGB(0xEAAF20));
  creditPoint_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A border and the mark of the same index get the same frame in layoutSubviews(). The border is
  // created first, which puts the text above it.
  for (int i = 0; i < kMarks; ++i) {
    auto* border = new View(contentView());
    border->setBorder(1, colorWithRGB(0x39B54A));
    border->setCornerRadius(2);
    border->hide();
    auto* mark = new Label(contentView());
    mark->setTextFont(systemFont(10));
    mark->setTextColor(colorWithRGB(0x39B54A));
    mark->setTextAlignment(Qt::AlignCenter);
    markBorders_.push_back(border);
    marks_.push_back(mark);
  }
}

void QKLTCUserCell::configCell(const QKLTopCreditsViewModel::TopList& list, size_t row) {
  // A row past the end or a null entry leaves the cell's present content untouched.
  if (row >= list.size() || !list[row]) return;
  const QKLCreditRankTuple& tuple = *list[row];
  const QKLTopCreditsViewModel::Medal medal = QKLTopCreditsViewModel::medalForRow(list, row);
  badge_->setImage(medal.image.empty() ? Image() : Image::named(medal.image));
  badgeNumer_->setText(medal.number);
  contentView()->setBackgroundColor(QKLTopCreditsViewModel::isWhiteRow(tuple.rank()) ? QColor(Qt::white)
                                                                                     : QColor::fromRgbF(0.9647, 0.9647, 0.9647));
  // Gives the icon its geometry before it is passed to thumbnailUrlWithOriginUrl().
  layoutSubviews();
  const std::string avatar = tuple.avatar().value_or("");
  oss_setURLString(*icon_, avatar.empty() ? avatar : thumbnailUrlWithOriginUrl(*icon_, avatar).value_or(avatar));
  creditPoint_->setText(std::to_string(tuple.point()));
  title_->setText(tuple.name().value_or(""));
  for (Label* mark : marks_) mark->setText(QString());
  const std::vector<std::string> titles = tuple.title() ? *tuple.title() : std::vector<std::string>();
  // Five titles with three marks show the first three; no titles show no border.
  const size_t shown = std::min(titles.size(), marks_.size());
  for (size_t i = 0; i < shown; ++i) {
    marks_[i]->setText(titles[i]);
    markBorders_[i]->show();
  }
  // The mark widths depend on the texts set just above.
  layoutSubviews();
}

void QKLTCUserCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  icon_->setImage(Image());
  for (Label* mark : marks_) mark->setText(QString());
  // configCell() shows borders but does not hide them, so this is where a reused cell loses its
  // previous user's frames.
  for (View* border : markBorders_) border->hide();
}

void QKLTCUserCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int height = contentView()->height();
  const int width = contentView()->width();
  badge_->setGeometry(12, (height - 36) / 2, 30, 36);
  // Relative to the badge, which is the label's parent.
  badgeNumer_->setGeometry(0, 10, 30, 22);
  icon_->setGeometry(52, (height - 40) / 2, 40, 40);
  creditPoint_->setGeometry(width - 92, 0, 80, height);
  int x = 102;
  // At width 320 the title spans 102 to 220, and the credits start at 228.
  title_->setGeometry(x, 8, width - 102 - 100, 22);
  for (size_t i = 0; i < marks_.size(); ++i) {
    // A text 30 wide gives a 38 wide mark at 102, and the next starts at 144; an empty mark takes
    // neither width nor gap.
    const int markWidth = marks_[i]->text().isEmpty() ? 0 : static_cast<int>(marks_[i]->sizeThatFits(QSizeF(200, 16)).width()) + 8;
    marks_[i]->setGeometry(x, 34, markWidth, 16);
    markBorders_[i]->setGeometry(x, 34, markWidth, 16);
    x += markWidth + (markWidth > 0 ? 4 : 0);
  }
}

}  // namespace qkl
