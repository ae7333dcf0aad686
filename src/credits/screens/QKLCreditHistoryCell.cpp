/*
 * Fills and lays out a table row of three labels. The constructor creates the labels and sets what
 * stays the same; configCell writes all that varies, so a reused cell keeps nothing of its former
 * row. layoutSubviews derives the positions from the content view's current size.
 */
#include "credits/screens/QKLCreditHistoryCell.h"

#include "common/screens/UIColorHexColors.h"
#include "credits/QKLCreditHistoryViewModel.h"
#include "protocol/config/ConfigTypes.h"
#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

QKLCreditHistoryCell::QKLCreditHistoryCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  operation_ = new Label(contentView());
  operation_->setTextFont(systemFont(14));
  operation_->setTextColor(colorWithRGB(0x333333));
  time_ = new Label(contentView());
  time_->setTextFont(systemFont(12));
  time_->setTextColor(colorWithRGB(0x999999));
  time_->setTextAlignment(Qt::AlignCenter);
  point_ = new Label(contentView());
  point_->setTextFont(systemFont(15));
  point_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void QKLCreditHistoryCell::configCell(const QKLCreditOperation& operation, int row) {
  // A missing text becomes an empty one, which also clears what the previous row left in the
  // label.
  operation_->setText(operation.cmdDesc().value_or(""));
  time_->setText(operation.time().value_or(""));
  point_->setText(QKLCreditHistoryViewModel::pointText(operation.nCredits()));
  // Both outcomes set a colour, since a reused cell may still have the other one.
  point_->setTextColor(QKLCreditHistoryViewModel::isEarned(operation.nCredits()) ? QColor::fromRgbF(0.0281, 0.6158, 0.3008)
                                                                                  : colorWithRGB(0xFF572F));
  contentView()->setBackgroundColor(row % 2 != 0 ? QColor::fromRgbF(0.9647, 0.9647, 0.9647)
                                                 : QColor::fromRgbF(0.9969, 0.9969, 0.9969));
}

void QKLCreditHistoryCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int width = contentView()->width();
  const int height = contentView()->height();
  operation_->setGeometry(15, 0, width / 2 - 15, height);
  // At a width of 320 the time is centred on x = 195, and the credits end at 305, 15 short of the
  // right edge.
  time_->setGeometry(width / 2 - 30, 0, 130, height);
  point_->setGeometry(width - 95, 0, 80, height);
}

}  // namespace qkl
