/*
 * Turns the tip data (image, texts, loading flag) into child widgets and stacks them, centred
 * across the view. A layout pass calls layoutViews(), which fills and sizes a widget for each
 * piece of data that is set, then hands the heights to tipViewTops() and moves each widget to the
 * top it gets back. The accessors make their widget on first call, so a null pointer means "not
 * made yet", and prepareForReuse() has to null the pointers it deletes. The button has no such
 * accessor: it exists only after setActionTitle() has made it.
 */
#include "common/screens/QNTipView.h"

#include <cmath>
#include <limits>

#include "common/TipLayout.h"
#include "common/screens/UIImageSugar.h"
#include "ui/Fonts.h"

namespace qkl {

QNTipView::QNTipView(QWidget* parent) : View(parent) {}

SizeFitLabel* QNTipView::tipLabel() {
  if (!tipLabel_) {
    tipLabel_ = new SizeFitLabel(this);
    tipLabel_->setTextFont(systemFont(14));
    tipLabel_->setTextColor(Qt::gray);
    tipLabel_->setNumberOfLines(2);
    tipLabel_->setTextAlignment(Qt::AlignHCenter);
    tipLabel_->show();
  }
  return tipLabel_;
}

SizeFitLabel* QNTipView::subLabel() {
  if (!subLabel_) {
    subLabel_ = new SizeFitLabel(this);
    subLabel_->setTextFont(systemFont(13));
    subLabel_->setNumberOfLines(4);
    subLabel_->setTextAlignment(Qt::AlignHCenter);
    subLabel_->show();
  }
  return subLabel_;
}

ImageView* QNTipView::imageView() {
  if (!imageView_) {
    imageView_ = new ImageView(this);
    imageView_->show();
  }
  return imageView_;
}

QNLoadingLabel* QNTipView::loadingLabel() {
  if (!loadingLabel_) {
    loadingLabel_ = new QNLoadingLabel(this);
    loadingLabel_->setTextFont(systemFont(13));
    loadingLabel_->setTextColor(Qt::black);
    loadingLabel_->show();
  }
  return loadingLabel_;
}

void QNTipView::setActionTitle(const std::optional<QString>& title, std::function<void()> handler) {
  // The old button goes first, so a call replaces it, and a missing title or an empty handler
  // leaves none.
  delete actionButton_;
  actionButton_ = nullptr;
  if (!title || !handler) return;
  actionButton_ = new Button(this);
  actionButton_->setTitle(title->toStdString());
  actionButton_->setTitleFont(systemFont(15));
  actionButton_->setTitleColor(Qt::white);
  actionButton_->setBackgroundImage(stretchableImageNamed("btn_bg"));
  actionButton_->setContentEdgeInsets(EdgeInsets{10, 15, 10, 15});
  // Sized here, once title, font and insets are set, because the layout pass only reads the
  // button's size.
  actionButton_->sizeToFit();
  actionButton_->setTapAction(std::move(handler));
  actionButton_->show();
}

void QNTipView::prepareForReuse() {
  delete loadingLabel_;
  delete tipLabel_;
  delete subLabel_;
  delete imageView_;
  delete actionButton_;
  loadingLabel_ = nullptr;
  tipLabel_ = nullptr;
  subLabel_ = nullptr;
  imageView_ = nullptr;
  actionButton_ = nullptr;
}

// Widgets of data cleared since the last pass are left out of the result but not hidden;
// prepareForReuse() is what removes them.
std::vector<QWidget*> QNTipView::layoutViews() {
  std::vector<QWidget*> views;
  // Leaves 55 points free on each side of a centred text: a view 320 wide gives 210, and one
  // narrower than 110 gives 0, not a negative width. The height has no bound here.
  const QSizeF constraint(std::max(0, width() - 110), std::numeric_limits<double>::infinity());
  if (!image.isNull()) {
    imageView()->setImage(image);
    const QSizeF size = image.size();
    imageView()->resize(static_cast<int>(size.width()), static_cast<int>(size.height()));
    views.push_back(imageView());
  }
  if (tip) {
    tipLabel()->setText(*tip);
    tipLabel()->setConstrainedToSize(constraint);
    tipLabel()->sizeToFitConstraint();
    views.push_back(tipLabel());
  }
  if (subTip) {
    subLabel()->setText(*subTip);
    subLabel()->setConstrainedToSize(constraint);
    subLabel()->sizeToFitConstraint();
    views.push_back(subLabel());
  }
  if (loading) {
    loadingLabel()->setText(loadingText.value_or(QString()));
    loadingLabel()->setConstrainedToSize(constraint);
    loadingLabel()->sizeToFitConstraint();
    views.push_back(loadingLabel());
  }
  if (actionButton_) views.push_back(actionButton_);
  return views;
}

void QNTipView::layoutSubviews() {
  const std::vector<QWidget*> views = layoutViews();
  std::vector<double> heights;
  // Stays empty without a button: the list holds no null, so a null actionButton_ matches nothing.
  std::optional<size_t> button;
  for (size_t i = 0; i < views.size(); ++i) {
    heights.push_back(views[i]->height());
    if (views[i] == actionButton_) button = i;
  }
  const std::vector<double> tops = tipViewTops(height(), heights, button);
  for (size_t i = 0; i < views.size(); ++i) {
    views[i]->move((width() - views[i]->width()) / 2, static_cast<int>(std::lround(tops[i])));
  }
}

}  // namespace qkl
