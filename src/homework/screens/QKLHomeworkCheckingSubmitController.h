#ifndef QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGSUBMITCONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGSUBMITCONTROLLER_H_

#include <QPointer>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/RouteValue.h"
#include "common/screens/AddImageView.h"
#include "common/screens/GrowingTextView.h"
#include "common/screens/QKLDataPickerView.h"
#include "foundation/Disposable.h"
#include "homework/QKLHomeworkCheckingSubmitModel.h"
#include "homework/screens/HomeworkScreenServices.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace qkl {

class PhotoPicker;

// Sends one subject's homework for review ("homeworkreviewposter"): up to 4 photos chosen from
// files (a desktop has no camera), a note of at most 24 characters and a subject from the
// service's list; "提交" is enabled with a photo and a subject. After a submission the review
// list takes the place of the analyses below, and this screen closes a second later. A linked
// subject counts only once it is in the loaded list.
// Main thread only.
class QKLHomeworkCheckingSubmitController : public ViewController,
                                           public AddImageViewDelegate,
                                           public GrowingTextViewDelegate,
                                           public RouteTarget {
 public:
  static constexpr const char* kTip =
      "请把需要检查的作业，拍照发给老师。\n每次提交只可拍单科作业，每张照片空题不能超过2道。\n请注意您的照片质量，恶意发图会举报，"
      "影响您的服务使用。";

  static std::shared_ptr<QKLHomeworkCheckingSubmitController> instantiate(HomeworkScreenServices services,
                                                                          std::shared_ptr<PhotoPicker> photos = nullptr);
  ~QKLHomeworkCheckingSubmitController() override;

  void setRouteValue(const std::string& name, const RouteValue& value) override;

  const std::shared_ptr<QKLHomeworkCheckingSubmitModel>& viewModel() const { return viewModel_; }
  const std::vector<std::filesystem::path>& assets() const { return assets_; }
  int64_t selectedSubjectId() const { return selectedSubjectId_; }
  GrowingTextView* textView() const { return textView_; }
  AddImageView* addImageView() const { return addImageView_; }
  Label* nameLabel() const { return nameLabel_; }
  bool isSubmitEnabled() const { return submitEnabled_; }
  QKLDataPickerView* dataPickerView() const { return dataPickerView_.get(); }

  void addPhotos(const std::vector<std::filesystem::path>& photos);
  void chooseSubject();
  void selectSubjectNamed(const std::string& name);
  void submit();

  void addImageViewSelected() override;
  void addImageView(AddImageView& view, int64_t deletedForIndex) override;
  void addImageViewBoundsChanged(AddImageView& view, QRectF bounds) override;
  bool shouldChangeText(GrowingTextView& view, int location, int length, const QString& replacement) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  QKLHomeworkCheckingSubmitController(HomeworkScreenServices services, std::shared_ptr<PhotoPicker> photos);
  void refillStrip();
  void updateSubmitButton();
  void applyLinkedSubject();
  void submitted();

  const HomeworkScreenServices services_;
  const std::shared_ptr<PhotoPicker> photos_;
  std::shared_ptr<QKLHomeworkCheckingSubmitModel> viewModel_;
  std::vector<std::filesystem::path> assets_;
  int64_t selectedSubjectId_ = 0;
  int64_t linkedSubjectId_ = 0;
  bool submitEnabled_ = false;
  bool submitting_ = false;
  QPointer<View> root_;
  QPointer<GrowingTextView> textView_;
  QPointer<AddImageView> addImageView_;
  QPointer<Label> tipLabel_;
  QPointer<Button> subjectRow_;
  QPointer<Label> nameLabel_;
  std::unique_ptr<QKLDataPickerView> dataPickerView_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ScopedDisposable subscriptions_;
  ScopedDisposable submission_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGSUBMITCONTROLLER_H_
