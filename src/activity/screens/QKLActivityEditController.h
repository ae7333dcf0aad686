#ifndef QKL_ACTIVITY_SCREENS_QKLACTIVITYEDITCONTROLLER_H_
#define QKL_ACTIVITY_SCREENS_QKLACTIVITYEDITCONTROLLER_H_

#include <cstdint>
#include <memory>
#include <optional>

#include <QImage>
#include <QPointer>

#include "activity/QKLActivityEditModel.h"
#include "activity/screens/ActivityScreenServices.h"
#include "common/screens/QKLDatePickerView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "foundation/Disposable.h"
#include "ui/View.h"
#include "ui/ViewController.h"

class QKLAmusementInfo;

namespace qkl {

class Button;
class ImageView;
class PhotoPicker;
class Label;
class TextField;
class TextView;

// The cover area under the form: an add button and its tip while there is no cover, the cover
// and its delete button once there is one. width / 2.7 + 30 points high.
class QKLInviteFooterView : public View {
 public:
  explicit QKLInviteFooterView(QWidget* parent = nullptr);
  static double heightWithWidth(double width) { return width / 2.7 + 30; }
  // Shows `image` (none: the add button and tip).
  void setCover(const QImage& image);
  // Shows the picture loading from `url` as the cover.
  void setCoverURL(const std::string& url);
  bool hasCover() const { return hasCover_; }
  bool isLoading() const;

  Button* iconAddBtn() const { return iconAddBtn_; }
  Button* deleteButton() const { return deleteButton_; }
  ImageView* coverImage() const { return coverImage_; }
  Label* tips() const { return tips_; }

 protected:
  void layoutSubviews() override;

 private:
  void showCover(bool shown);

  Button* iconAddBtn_;
  ImageView* coverImage_;
  Button* deleteButton_;
  Label* tips_;
  bool hasCover_ = false;
};

// The form that publishes a new activity or edits one: theme, start and end day, classes, text
// and cover. After publishing it opens the invitation page; after editing it returns.
// Main thread only.
class QKLActivityEditController : public ViewController, public ActivityRecordHolder {
 public:
  explicit QKLActivityEditController(ActivityScreenServices services) : services_(std::move(services)) {}
  ~QKLActivityEditController() override;

  void setActivity(std::shared_ptr<QKLAmusement> activity) override { amusement_ = std::move(activity); }
  bool isEditing() const;

  void loadView() override;
  void viewDidLoad() override;

  // The actions of the form.
  void submit();
  void backAction();
  void chooseClasses();
  // The cover's source sheet: "拍照" (only with a camera), "从相册选取", "取消".
  void chooseCoverBtn();
  // Picks one picture and crops it at 2.7 on this screen's navigation stack.
  void pickCover();
  void deleteButtonTouched();
  // The date wheel of the start day (today up to 31 December) and of the end day (from today on).
  void beginStart();
  void beginEnd();
  QKLDatePickerView* datePicker() const { return datePicker_; }
  // A day picked into the start or end field is confirmed.
  void confirmStart();
  void confirmEnd();
  void clearEnd();
  // A cropped cover (the crop screen's result).
  void setCroppedCover(const QImage& image);

  TextField* theme() const { return theme_; }
  TextField* startTime() const { return startTime_; }
  TextField* endTime() const { return endTime_; }
  Label* range() const { return range_; }
  TextView* textView() const { return textView_; }
  QKLInviteFooterView* inviteFooterView() const { return footer_; }
  Button* submitButton() const { return submitButton_; }
  Button* clearButton() const { return clearButton_; }
  const std::shared_ptr<QKLActivityEditModel>& viewModel() const { return viewModel_; }
  bool endStruck() const { return endStruck_; }
  std::optional<int64_t> startDate() const { return startDate_; }
  std::optional<int64_t> endDate() const { return endDate_; }
  bool coverIsChanged() const { return coverIsChanged_; }

 private:
  void layoutCells();
  void updateSubmitButton();
  void updateRange();
  void drawEnd();
  std::shared_ptr<QKLAmusementInfo> buildInfo(bool startFromConfirmedOnly) const;
  void alert(const std::string& message);
  void close();

  ActivityScreenServices services_;
  std::shared_ptr<QKLAmusement> amusement_;
  std::shared_ptr<QKLActivityEditModel> viewModel_;
  QPointer<TextField> theme_;
  QPointer<TextField> startTime_;
  QPointer<TextField> endTime_;
  QPointer<Button> clearButton_;
  QPointer<Label> range_;
  QPointer<Button> rangeRow_;
  QPointer<Label> rightIconBtn_;
  QPointer<TextView> textView_;
  QPointer<QKLInviteFooterView> footer_;
  QPointer<Button> submitButton_;
  std::optional<int64_t> startDate_;
  std::optional<int64_t> endDate_;
  bool endStruck_ = false;
  bool coverIsChanged_ = false;
  QImage cover_;
  std::shared_ptr<PhotoPicker> picker_;
  // Shown in a dimmed sheet over the window; the sheet's host may outlive this screen or go first.
  QPointer<QKLDatePickerView> datePicker_;
  void dropDatePicker();
  ScopedDisposable following_;
  ScopedDisposable requests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_QKLACTIVITYEDITCONTROLLER_H_
