/*
 * Shows a centred bold title with an arrow beside it and flips between two states on a tap. A
 * release inside the view goes through actionTitleTouched() to setArrowUp() or setArrowDown(),
 * which swap the image, store the state and then report it to the block. Calling either one
 * directly reports as well, unless the arrow already points that way.
 */
#include "common/screens/QKLNavigationTitleView.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <cmath>
#include <QTransform>

#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {
namespace {

// The arrow drawn after `turns` half turns.
Image arrowImage(int turns) {
  const Image arrow = Image::named("icon_title_arrow");
  // Only the parity counts: an even number gives the image as loaded, an odd one the image rotated
  // by 180 degrees.
  if (turns % 2 == 0) return arrow;
  const QImage up = arrow.toImage(arrow.size(), 3).transformed(QTransform().rotate(180));
  return Image::fromImage(up, 3);
}

}  // namespace

QKLNavigationTitleView* QKLNavigationTitleView::instantiate() { return new QKLNavigationTitleView(); }

QKLNavigationTitleView* QKLNavigationTitleView::instantiateWithTitle(const std::string& title,
                                                                     std::function<void(bool)> clickedBlock) {
  QKLNavigationTitleView* view = instantiate();
  view->titleLabel_->setText(title);
  view->clickedBlock_ = std::move(clickedBlock);
  // Sized after the text is set, because the fitted width is measured from the label.
  view->sizeToFit();
  return view;
}

QKLNavigationTitleView::QKLNavigationTitleView(QWidget* parent)
    : View(parent), titleLabel_(new Label(this)), titleArrowIcon_(new ImageView(arrowImage(0), this)) {
  titleLabel_->setTextFont(boldSystemFont(17));
  titleLabel_->setTextAlignment(Qt::AlignCenter);
  titleArrowIcon_->setContentMode(ContentMode::kCenter);
  resize(160, 44);
}

namespace {
double titleWidth(const Label& label) {
  // Room for the widest rendering of the bold title (the bar's own fonts may differ slightly).
  return std::ceil(std::max(QFontMetricsF(boldSystemFont(17)).horizontalAdvance(label.text()),
                            label.sizeThatFits(QSizeF(1000, 44)).width())) + 8;
}
}  // namespace

QSizeF QKLNavigationTitleView::sizeThatFits(const QSizeF& size) const {
  return QSizeF(titleWidth(*titleLabel_) + 6 + 12, 44);
}

void QKLNavigationTitleView::layoutSubviews() {
  // A long title is narrowed so that the 6-point gap and the 12-point arrow still fit: at width
  // 160, a title of 200 gets 142 and the arrow starts at 148.
  const double title = std::min(titleWidth(*titleLabel_), std::max(0.0, width() - 18.0));
  const double left = (width() - title - 18) / 2;
  titleLabel_->setGeometry(QRectF(left, 0, title, height()).toAlignedRect());
  titleArrowIcon_->setGeometry(QRectF(left + title + 6, (height() - 8) / 2.0, 12, 8).toAlignedRect());
}

void QKLNavigationTitleView::showEvent(QShowEvent* event) {
  View::showEvent(event);
  // Fonts resolve for good once the view is in a window: measure again and stay centred.
  const QPoint center = geometry().center();
  const QSize fitted = sizeThatFits(QSizeF(size())).toSize();
  // Only widens the view, never narrows it; moving by the difference of the two centres keeps its
  // middle in place.
  if (fitted.width() > width()) setGeometry(QRect(QPoint(0, 0), fitted).translated(center - QRect(QPoint(0, 0), fitted).center()));
}

void QKLNavigationTitleView::mouseReleaseEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint())) actionTitleTouched();
}

void QKLNavigationTitleView::actionTitleTouched() {
  if (isArrowUp_) {
    setArrowDown();
  } else {
    setArrowUp();
  }
}

void QKLNavigationTitleView::setArrowUp() {
  if (isArrowUp_) return;
  ++turns_;
  titleArrowIcon_->setImage(arrowImage(turns_));
  // Stored before the block runs, so a block that calls setArrowDown() at once finds the arrow up
  // and does turn it.
  isArrowUp_ = true;
  if (clickedBlock_) clickedBlock_(true);
}

void QKLNavigationTitleView::setArrowDown() {
  if (!isArrowUp_) return;
  // Undoes the turn of setArrowUp(), so turns_ alternates between 0 and 1.
  --turns_;
  titleArrowIcon_->setImage(arrowImage(turns_));
  isArrowUp_ = false;
  if (clickedBlock_) clickedBlock_(false);
}

}  // namespace qkl
