/*
 * A table row showing a caption on the left and its value right after it; refreshUIWithModel fills
 * both labels and requests a layout, and layoutSubviews then splits the width by the caption's
 * measured size.
 */
#include "homework/screens/QKLHomeworkCheckingResultCell.h"

#include <algorithm>

#include "homework/ReviewRowModels.h"
#include "homework/screens/StyledTextLabel.h"
#include "ui/Label.h"

namespace qkl {

QKLHomeworkCheckingResultCell::QKLHomeworkCheckingResultCell()
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier),
      titleLabel_(new Label(contentView())),
      detailLabel_(new Label(contentView())) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  detailLabel_->setNumberOfLines(0);
}

void QKLHomeworkCheckingResultCell::refreshUIWithModel(const std::any& model) {
  // The pointer form of any_cast gives null for another type instead of throwing, so a foreign
  // model leaves the row as it was.
  const auto* result = std::any_cast<QKLHomeworkCheckingResultModel>(&model);
  if (!result) return;
  setStyledText(titleLabel_, result->title);
  setStyledText(detailLabel_, result->detail);
  setAccessibleName(titleLabel_->text() + detailLabel_->text());
  setNeedsLayout();
}

void QKLHomeworkCheckingResultCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int titleWidth = static_cast<int>(titleLabel_->sizeThatFits(QSizeF(width(), height())).width()) + 1;
  titleLabel_->setGeometry(15, 0, titleWidth, height());
  // At width 320 with a 61-wide caption, the value starts at 76 and gets 229, ending 15 before the
  // edge.
  detailLabel_->setGeometry(15 + titleWidth, 0, std::max(0, width() - 30 - titleWidth), height());
}

}  // namespace qkl
