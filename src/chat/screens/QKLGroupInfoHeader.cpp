/*
 * Builds both faces of the header, group info and section title, and shows the one the
 * constructor's flag picks, so the label accessors return real labels in either mode.
 */
#include "chat/screens/QKLGroupInfoHeader.h"

#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

QKLGroupInfoHeader::QKLGroupInfoHeader(bool info, QWidget* parent) : View(parent) {
  setBackgroundColor(QColor(0xf2, 0xf2, 0xf2));
  infoView_ = new View(this);
  infoView_->setBackgroundColor(Qt::white);
  sectionView_ = new View(this);
  classNameLabel_ = new Label(infoView_);
  classNameLabel_->setTextFont(systemFont(18));
  stuNumberLabel_ = new Label(infoView_);
  stuNumberLabel_->setTextFont(systemFont(14));
  stuNumberLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  sectionNameLabel_ = new Label(sectionView_);
  sectionNameLabel_->setTextFont(systemFont(15));
  sectionNameLabel_->setTextColor(QColor(0x66, 0x66, 0x66));
  infoView_->setVisible(info);
  sectionView_->setVisible(!info);
}

void QKLGroupInfoHeader::layoutSubviews() {
  // Leaves a 10-pixel grey band above and below the white block: at kInfoHeight 98 the block is 78
  // high.
  infoView_->setGeometry(0, 10, width(), height() - 20);
  sectionView_->setGeometry(0, 0, width(), height());
  classNameLabel_->setGeometry(16, 12, width() - 32, 26);
  stuNumberLabel_->setGeometry(16, 42, width() - 32, 20);
  // Measured from the bottom edge: at kSectionHeight 54 the title starts at y = 24 and ends 6
  // above the header's end.
  sectionNameLabel_->setGeometry(16, height() - 30, width() - 32, 24);
}

}  // namespace qkl
