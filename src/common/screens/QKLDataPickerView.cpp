/*
 * Joins a toolbar and text wheels in one sheet and keeps the choice in selection_. The wheels ask
 * selection_ for their counts and titles and report turns to it, and selection_ can turn a wheel
 * in its own right. A presenter made for each showing puts the sheet on screen, and both toolbar
 * buttons run their block before dismissing it.
 */
#include "common/screens/QKLDataPickerView.h"

#include "common/screens/PickerToolbar.h"
#include "common/screens/PickerView.h"
#include "common/screens/QKLDatePickerViewController.h"
#include "ui/View.h"

namespace qkl {

QKLDataPickerView::QKLDataPickerView(double height, std::vector<std::vector<std::string>> dataSource)
    : height_(height), selection_(std::move(dataSource)), containerView_(new View()) {
  toolbar_ = new PickerToolbar([this] { pickerCancelClicked(); }, [this] { pickerDoneClicked(); }, containerView_);
  pickerView_ = new PickerView(containerView_);
  containerView_->setBackgroundColor(Qt::white);
  containerView_->resize(375, static_cast<int>(height_));
  containerView_->setLayoutBlock([this](View& view) {
    toolbar_->setGeometry(0, 0, view.width(), static_cast<int>(PickerToolbar::kHeight));
    pickerView_->setGeometry(0, static_cast<int>(PickerToolbar::kHeight), view.width(),
                             static_cast<int>(height_ - PickerToolbar::kHeight));
  });
  // Gives the wheels a size before the first layout; the block above takes over from then on.
  pickerView_->setGeometry(0, static_cast<int>(PickerToolbar::kHeight), 375, static_cast<int>(height_ - PickerToolbar::kHeight));
  pickerView_->setNumberOfComponents([this] { return selection_.numberOfComponents(); });
  pickerView_->setNumberOfRows([this](int c) { return selection_.numberOfRows(c); });
  pickerView_->setTitle([this](int r, int c) { return selection_.title(r, c); });
  pickerView_->setDidSelect([this](int r, int c) { selection_.didSelect(r, c); });
  // The argument order changes here: selection_ passes component then row, while the wheel takes
  // row then component.
  selection_.setTurnWheel([this](int c, int r) { pickerView_->selectRow(r, c, true); });
  pickerView_->reloadAllComponents();
}

QKLDataPickerView::~QKLDataPickerView() {
  // Dismissing detaches the sheet from the screen's views before it is deleted below. If a window
  // has already deleted it, the QPointer is null and the delete does nothing.
  if (presenter_) presenter_->dismissWithCompletion({});
  delete containerView_.data();
}

void QKLDataPickerView::setDataSource(std::vector<std::vector<std::string>> dataSource) {
  // The new rows must be in selection_ before the reload, because the wheels read their counts and
  // titles from there.
  selection_.setDataSource(std::move(dataSource));
  pickerView_->reloadAllComponents();
}

void QKLDataPickerView::show() { showWithcompletion({}); }

void QKLDataPickerView::showWithcompletion(std::function<void()> completion) {
  isShow_ = true;
  presenter_ = std::make_shared<QKLDatePickerViewController>();
  presenter_->showPickerView(containerView_.data(), std::move(completion));
}

void QKLDataPickerView::dissmiss() { dissmissWithCompletion({}); }

void QKLDataPickerView::dissmissWithCompletion(std::function<void()> completion) {
  isShow_ = false;
  if (presenter_) {
    presenter_->dismissWithCompletion(std::move(completion));
  } else if (completion) {
    // With no showing so far there is nothing to take away, so the completion runs at once.
    completion();
  }
}

void QKLDataPickerView::pickerDoneClicked() {
  // Runs ahead of the block, so the block reads the selection as this call leaves it. The block
  // must not destroy the picker, which is still used for the dismissal.
  selection_.prepareDone();
  if (touchedDoneButton_) touchedDoneButton_();
  dissmiss();
}

void QKLDataPickerView::pickerCancelClicked() {
  if (touchedCancelButton_) touchedCancelButton_();
  dissmiss();
}

}  // namespace qkl
