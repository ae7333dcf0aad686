/*
 * Shows one styled text that fills the row's height, with a margin of 15 on the left and right.
 */
#include "homework/screens/QKLHomeworkCheckingAdditionCell.h"

#include "homework/ReviewRowModels.h"
#include "homework/screens/StyledTextLabel.h"
#include "ui/Label.h"

namespace qkl {

QKLHomeworkCheckingAdditionCell::QKLHomeworkCheckingAdditionCell()
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier), contentLabel_(new Label(contentView())) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  contentLabel_->setNumberOfLines(0);
}

// The pointer form of any_cast yields null for another model type instead of throwing, so such a
// model leaves the row as it was.
void QKLHomeworkCheckingAdditionCell::refreshUIWithModel(const std::any& model) {
  const auto* addition = std::any_cast<QKLHomeworkCheckingAdditionModel>(&model);
  if (!addition) return;
  setStyledText(contentLabel_, addition->content);
  setAccessibleName(contentLabel_->text());
}

void QKLHomeworkCheckingAdditionCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // A row narrower than 30 gets a label of zero width, not a negative one.
  contentLabel_->setGeometry(15, 0, qMax(0, width() - 30), height());
}

}  // namespace qkl
