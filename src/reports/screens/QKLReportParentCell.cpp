/*
 * Shows one subject in a report grid: a title with no, one or two icon-and-value pairs. The reuse
 * identifier picks the form; setting it decides which parts are visible and clears their contents,
 * and the layout then reads both the identifier and the visibility. Choose the identifier first,
 * then fill in texts and images.
 */
#include "reports/screens/QKLReportParentCell.h"

#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLReportParentCell::QKLReportParentCell(QWidget* parent) : View(parent) {
  setBackgroundColor(Qt::white);
  title_ = new Label(this);
  title_->setTextFont(systemFont(13));
  title_->setTextColor(QColor(0x33, 0x33, 0x33));
  title_->setTextAlignment(Qt::AlignCenter);
  leftSeparator_ = new View(this);
  leftSeparator_->setBackgroundColor(QColor(0xdd, 0xdd, 0xdd));
  icon1_ = new ImageView(this);
  icon2_ = new ImageView(this);
  for (Label* label : {label1_ = new Label(this), label2_ = new Label(this)}) {
    label->setTextFont(systemFont(12));
    label->setTextColor(QColor(0x99, 0x99, 0x99));
  }
  // Comes last because it touches every child view created above.
  setReuseIdentifier(kNoneIconCell);
}

// Ends by clearing the contents, so anything filled in before this call is lost.
void QKLReportParentCell::setReuseIdentifier(const std::string& identifier) {
  identifier_ = identifier;
  const bool one = identifier == kSingleIconCell || identifier == kDoubleIconCell;
  const bool two = identifier == kDoubleIconCell;
  // A subject without values shows the class's default icon alone, without a count; a screen
  // that shows a value in its place (a score entry) hides the icon and shows label1.
  icon1_->setVisible(true);
  label1_->setVisible(one);
  icon2_->setVisible(two);
  label2_->setVisible(two);
  // Without icons the value, when a screen shows one (a score entry), stands under its title.
  label1_->setTextFont(systemFont(one ? 12 : 16));
  label1_->setTextColor(one ? QColor(0x99, 0x99, 0x99) : QColor(0x33, 0x33, 0x33));
  label1_->setTextAlignment(one ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
  prepareForReuse();
  setNeedsLayout();
}

// Pending loads are cancelled before the images are cleared, so a late picture does not land in a
// cell already showing another subject. Visibility of icons and values is left alone here; only
// setReuseIdentifier resets it.
void QKLReportParentCell::prepareForReuse() {
  title_->setText(QString());
  label1_->setText(QString());
  label2_->setText(QString());
  icon1_->cancelImageLoad();
  icon2_->cancelImageLoad();
  icon1_->setImage(Image());
  icon2_->setImage(Image());
  leftSeparator_->setVisible(true);
}

void QKLReportParentCell::layoutSubviews() {
  const int w = width();
  const int h = height();
  leftSeparator_->setGeometry(0, 8, 1, std::max(0, h - 16));
  const bool icons = identifier_ != kNoneIconCell;
  const int iconSize = 18;
  if (!icons) {
    // isVisibleTo ignores whether the cell itself is on screen, so the layout is right before it
    // is first shown.
    if (label1_->isVisibleTo(this)) {
      title_->setGeometry(2, h / 2 - 21, std::max(0, w - 4), 20);
      label1_->setGeometry(2, h / 2 + 1, std::max(0, w - 4), 22);
    } else if (icon1_->isVisibleTo(this)) {
      title_->setGeometry(2, 8, std::max(0, w - 4), 20);
      icon1_->setGeometry((w - iconSize) / 2, h - iconSize - 10, iconSize, iconSize);
    } else {
      title_->setGeometry(2, 0, std::max(0, w - 4), h);
    }
    return;
  }
  title_->setGeometry(2, 8, std::max(0, w - 4), 20);
  const bool two = identifier_ == kDoubleIconCell;
  // Each pair is centred around the middle of its slot. At 100 by 60 with two pairs, a slot is 50:
  // the icons stand at 7 and 57, the values at 27 and 77, all at y 32. A single pair uses the full
  // width, with its icon at 32 and value at 52.
  const int slot = two ? w / 2 : w;
  auto place = [&](ImageView* icon, Label* label, int x) {
    icon->setGeometry(x + slot / 2 - iconSize, h - iconSize - 10, iconSize, iconSize);
    label->setGeometry(x + slot / 2 + 2, h - iconSize - 10, std::max(0, slot / 2 - 2), iconSize);
  };
  place(icon1_, label1_, 0);
  if (two) place(icon2_, label2_, slot);
}

}  // namespace qkl
