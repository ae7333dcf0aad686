/*
 * Lets the user pick a date on three wheels and keeps the result in date_. Setters and wheel turns
 * all go through showDate, which limits the date and sets the wheels to match. The number of day
 * rows depends on date_, so the wheels are reloaded after it changes. A presenter made for each
 * showing puts the sheet on screen.
 */
#include "common/screens/QKLDatePickerView.h"

#include <algorithm>

#include "common/screens/PickerToolbar.h"
#include "common/screens/PickerView.h"
#include "common/screens/QKLDatePickerViewController.h"

namespace qkl {

// date_ starts as a copy of maximum_, so maximum_ must stay declared before date_ in the class.
QKLDatePickerView::QKLDatePickerView(QWidget* parent)
    : View(parent),
      actionToolBar_(new PickerToolbar([this] { pickerCancelClicked(); }, [this] { pickerDoneClicked(); }, this)),
      pickerView_(new PickerView(this)),
      minimum_(QDateTime::fromSecsSinceEpoch(0, Qt::UTC).date()),
      maximum_(QDate::currentDate()),
      date_(maximum_) {
  setBackgroundColor(Qt::white);
  pickerView_->setNumberOfComponents([] { return 3; });
  pickerView_->setNumberOfRows([this](int component) {
    switch (component) {
      case 0:
        // Both end years count: 1970 to 2024 gives 55 rows.
        return maximum_.year() - minimum_.year() + 1;
      case 1:
        // All twelve months are offered even in the first and last year; showDate pulls a choice
        // beyond the limits back.
        return 12;
      default:
        return date_.daysInMonth();
    }
  });
  pickerView_->setTitle([this](int row, int component) {
    switch (component) {
      case 0:
        return std::to_string(minimum_.year() + row) + "年";
      case 1:
        return std::to_string(row + 1) + "月";
      default:
        return std::to_string(row + 1) + "日";
    }
  });
  pickerView_->setDidSelect([this](int, int) { wheelTurned(); });
  resize(375, 160);
  showDate(date_);
}

void QKLDatePickerView::layoutSubviews() {
  actionToolBar_->setGeometry(0, 0, width(), static_cast<int>(PickerToolbar::kHeight));
  pickerView_->setGeometry(0, static_cast<int>(PickerToolbar::kHeight), width(), 116);
}

void QKLDatePickerView::showDate(QDate date) {
  // std::clamp needs minimum_ not to be after maximum_, which the two limit setters ensure by
  // ignoring a date that would cross the other limit.
  date_ = std::clamp(date, minimum_, maximum_);
  pickerView_->reloadAllComponents();
  // Rows count from 0. With a minimum in 1970, 2024-03-05 selects rows 54, 2 and 4.
  pickerView_->selectRow(date_.year() - minimum_.year(), 0, false);
  pickerView_->selectRow(date_.month() - 1, 1, false);
  pickerView_->selectRow(date_.day() - 1, 2, false);
}

void QKLDatePickerView::wheelTurned() {
  const int year = minimum_.year() + pickerView_->selectedRow(0);
  const int month = pickerView_->selectedRow(1) + 1;
  // Keeps the day within the new month: turning from 31 January to February 2023 gives min(31, 28)
  // = 28, where the 31st would be no valid date.
  const int day = std::min(pickerView_->selectedRow(2) + 1, QDate(year, month, 1).daysInMonth());
  showDate(QDate(year, month, day));
}

void QKLDatePickerView::setDate(const QDate& date) {
  if (!date.isValid()) return;
  showDate(date);
}

void QKLDatePickerView::setMinimumDate(const QDate& date) {
  if (!date.isValid() || date > maximum_) return;
  minimum_ = date;
  // Moves the shown date if the new limit excludes it: a minimum of 2000-01-01 turns a date in
  // 1990 into 2000-01-01.
  showDate(date_);
}

void QKLDatePickerView::setMaximumDate(const QDate& date) {
  if (!date.isValid() || date < minimum_) return;
  maximum_ = date;
  showDate(date_);
}

QDate QKLDatePickerView::date() const { return date_; }

void QKLDatePickerView::show() { showWithCompletion({}); }

void QKLDatePickerView::showWithDone(std::function<void(QDate)> done) {
  // Stays set after the showing, so a later plain show() reports to the same block until another
  // replaces it.
  done_ = std::move(done);
  showWithCompletion({});
}

void QKLDatePickerView::showWithCompletion(std::function<void()> completion) {
  presenter_ = std::make_shared<QKLDatePickerViewController>();
  presenter_->showPickerView(this, std::move(completion));
}

void QKLDatePickerView::dismiss() { dismissWithCompletion({}); }

void QKLDatePickerView::dismissWithCompletion(std::function<void()> completion) {
  if (presenter_) {
    presenter_->dismissWithCompletion(std::move(completion));
  } else if (completion) {
    completion();
  }
}

void QKLDatePickerView::pickerCancelClicked() { dismiss(); }

void QKLDatePickerView::pickerDoneClicked() {
  // The block gets the date while the sheet is still up, and must not destroy the sheet, since
  // dismiss() follows.
  if (done_) done_(date_);
  dismiss();
}

}  // namespace qkl
