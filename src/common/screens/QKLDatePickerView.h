#ifndef QKL_COMMON_SCREENS_QKLDATEPICKERVIEW_H_
#define QKL_COMMON_SCREENS_QKLDATEPICKERVIEW_H_

#include <QDate>
#include <QDateTime>
#include <functional>
#include <memory>

#include "ui/View.h"

namespace qkl {

class PickerToolbar;
class PickerView;
class QKLDatePickerViewController;

// A bottom sheet for a date: "取消" and "完成" over a wheel of year, month and day limited to
// 1970-01-01 (UTC) up to the moment the sheet was built. "完成" hands the date to `done`.
// The owner keeps the sheet; it is 160 points high.
// Main thread only.
class QKLDatePickerView : public View {
  Q_OBJECT

 public:
  explicit QKLDatePickerView(QWidget* parent = nullptr);

  // Not animated; an invalid date is ignored; a date out of range shows the nearest end.
  void setDate(const QDate& date);
  QDate date() const;
  // Limits the wheel (by default 1970-01-01 up to the day the sheet was built); the date shown is
  // kept within the limits. An invalid date or one past the other limit is ignored.
  void setMinimumDate(const QDate& date);
  void setMaximumDate(const QDate& date);
  QDate minimumDate() const { return minimum_; }
  QDate maximumDate() const { return maximum_; }

  void show();
  void showWithCompletion(std::function<void()> completion);
  void showWithDone(std::function<void(QDate)> done);
  void dismiss();
  void dismissWithCompletion(std::function<void()> completion);

  void pickerCancelClicked();
  void pickerDoneClicked();

  PickerView* pickerView() const { return pickerView_; }
  PickerToolbar* actionToolBar() const { return actionToolBar_; }
  QKLDatePickerViewController* datePickerViewController() const { return presenter_.get(); }

 protected:
  void layoutSubviews() override;

 private:
  void showDate(QDate date);
  void wheelTurned();

  PickerToolbar* actionToolBar_;
  PickerView* pickerView_;
  std::shared_ptr<QKLDatePickerViewController> presenter_;
  std::function<void(QDate)> done_;
  QDate minimum_;
  QDate maximum_;
  QDate date_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLDATEPICKERVIEW_H_
