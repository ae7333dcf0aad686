#ifndef QKL_ACCOUNT_SCREENS_SETUSERIMAGEVIEWCONTROLLER_H_
#define QKL_ACCOUNT_SCREENS_SETUSERIMAGEVIEWCONTROLLER_H_

#include <QImage>
#include <QPointer>
#include <memory>
#include <string>

#include "foundation/Disposable.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/TextField.h"
#include "account/screens/AccountServices.h"
#include "ui/ViewController.h"

class SetUserImageViewModel;

namespace qkl {

class DevicePermissions;
class PhotoPicker;

// The avatar after a first sign-in: a photo from the camera (checked first: Linux has none) or the
// album is uploaded and becomes the avatar; a skip leads to the main interface as well.
// Main thread only.
class SetUserImageViewController : public ViewController {
 public:
  // `picker` and `permissions` nullptr: files chosen from disk, the system's permissions.
  explicit SetUserImageViewController(AccountServices services, std::shared_ptr<PhotoPicker> picker = nullptr,
                                      std::shared_ptr<const DevicePermissions> permissions = nullptr);
  ~SetUserImageViewController() override;

  void loadView() override;
  void viewDidLoad() override;

  void addNavigationRightBar();
  void selectAction();
  void skipAction();
  // The camera entry: nothing opens when the camera may not be used.
  void takePhoto();
  void chooseFromAlbum();
  // The picker finished with `image`.
  void picked(const QImage& image);

  ImageView* picImg() const { return picImg_; }
  Button* selBtn() const { return selBtn_; }

 private:
  AccountServices services_;
  std::shared_ptr<PhotoPicker> imagePicker_;
  std::shared_ptr<const DevicePermissions> permissions_;
  std::shared_ptr<SetUserImageViewModel> viewModel_;
  QPointer<ImageView> picImg_;
  QPointer<Button> selBtn_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_SETUSERIMAGEVIEWCONTROLLER_H_
