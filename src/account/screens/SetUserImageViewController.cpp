/*
 * Lets the user choose a picture, previews it and uploads it as the avatar. selectAction() offers
 * the sources, the album route reads the chosen file and hands it to picked(), and picked() starts
 * the upload. A completed upload and a skip both end in showMainInterface(), which has the login
 * manager rebuild the interface. A failed upload leaves the screen open, so that the user can
 * choose again or skip.
 */
#include "account/screens/SetUserImageViewController.h"

#include <QVBoxLayout>

#include "account/AccountSignIn.h"
#include "account/SetUserImageViewModel.h"
#include "account/screens/AccountForm.h"
#include "common/PhotoPicker.h"
#include "common/QNSystemLimitsHelper.h"
#include "common/screens/FileDialogPhotoPicker.h"
#include "common/screens/PickedPhoto.h"
#include "common/screens/RgbImages.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/ErrorReason.h"
#include "platform/LinuxDevicePermissions.h"
#include "session/QKLLoginManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace qkl {
namespace {

// Accepts a null login manager and then does nothing, so callers can pass the services' pointer
// without a test.
void showMainInterface(QKLLoginManager* login) {
  if (login) login->rebuildInterface();
}

}  // namespace

SetUserImageViewController::SetUserImageViewController(AccountServices services, std::shared_ptr<PhotoPicker> picker,
                                                       std::shared_ptr<const DevicePermissions> permissions)
    : services_(std::move(services)), imagePicker_(std::move(picker)), permissions_(std::move(permissions)) {}

SetUserImageViewController::~SetUserImageViewController() = default;

void SetUserImageViewController::loadView() {
  QVBoxLayout* column = nullptr;
  View* root = AccountForm::page(&column);
  column->addSpacing(40);
  picImg_ = new ImageView(Image::named("avatar_default"), root);
  picImg_->setFixedSize(120, 120);
  // The radius is half the fixed side of 120, which makes the square image a circle.
  picImg_->setCornerRadius(60);
  column->addWidget(picImg_, 0, Qt::AlignHCenter);
  auto* hint = new Label(std::string("上传一张头像，让老师和同学更快认出你"), root);
  hint->setTextFont(systemFont(14));
  hint->setTextColor(QColor(0x99, 0x99, 0x99));
  hint->setTextAlignment(Qt::AlignCenter);
  AccountForm::fitHeight(hint);
  column->addWidget(hint);
  selBtn_ = AccountForm::greenButton("选择头像", root);
  column->addSpacing(20);
  column->addWidget(selBtn_);
  column->addStretch();
  setView(root);
}

void SetUserImageViewController::viewDidLoad() {
  if (services_.hasSession()) {
    viewModel_ = std::make_shared<SetUserImageViewModel>(*services_.session, *services_.profile, *services_.login);
  }
  // The defaults are filled in only where the constructor received none. The file dialog picker
  // takes this screen's view, so it is created here, once the view exists, and not in the
  // constructor.
  if (!imagePicker_) imagePicker_ = std::make_shared<FileDialogPhotoPicker>(view());
  if (!permissions_) permissions_ = std::make_shared<LinuxDevicePermissions>();
  setTitle("设置头像");
  addNavigationRightBar();
  selBtn_->setTapAction([this] { selectAction(); });
}

void SetUserImageViewController::addNavigationRightBar() {
  // The bar item belongs to this controller's own navigation item. A strong pointer in its action
  // would keep the controller alive through itself, so the action holds a weak one.
  std::weak_ptr<ViewController> weak = weak_from_this();
  navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("跳过", [weak] {
    if (auto self = std::static_pointer_cast<SetUserImageViewController>(weak.lock())) self->skipAction();
  }));
}

void SetUserImageViewController::skipAction() {
  services_.record("10101_02");
  showMainInterface(services_.login);
}

void SetUserImageViewController::selectAction() {
  services_.record("10101_01");
  auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Each sheet action resolves the controller at the moment of the tap and does nothing if the
  // screen has gone by then.
  auto self = [weak] { return std::static_pointer_cast<SetUserImageViewController>(weak.lock()); };
  // Only a camera reported as not available removes the entry. With other statuses it stays, and
  // takePhoto() does the access check after the tap.
  if (permissions_->authorizationStatus(DeviceResource::kCamera) != AuthorizationStatus::kNotAvailable) {
    sheet->addAction({"拍照", AlertActionStyle::kDefault, [self] {
                        if (auto screen = self()) screen->takePhoto();
                      }});
  }
  sheet->addAction({"从相册选取", AlertActionStyle::kDefault, [self] {
                      if (auto screen = self()) screen->chooseFromAlbum();
                    }});
  sheet->addAction({"取消", AlertActionStyle::kCancel, nullptr});
  presentViewController(sheet, true);
}

void SetUserImageViewController::takePhoto() {
  // The camera entry asks about the camera itself (the photo library's answer says nothing about
  // it); on Linux there is none, and the helper says so.
  QNSystemLimitsHelper limits(permissions_, [this](const std::string& title, const std::string& button, std::function<void()> onTap) {
    auto alert = AlertController::alertController(title, "", AlertControllerStyle::kAlert);
    alert->addAction({button, AlertActionStyle::kCancel, std::move(onTap)});
    presentViewController(alert, true);
  });
  // Starts as false, so access counts as refused unless the helper grants it.
  bool allowed = false;
  limits.canAccessAssetCamera(&allowed);
  if (!allowed) return;
  // A camera would hand its picture to picked(); the desktop has no capture source to open.
}

void SetUserImageViewController::chooseFromAlbum() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  // At most one photo is requested and only the first path is read. An empty list means nothing
  // was chosen and ends here without a message.
  imagePicker_->pickPhotos(1, [weak](std::vector<std::filesystem::path> files) {
    auto self = std::static_pointer_cast<SetUserImageViewController>(weak.lock());
    if (!self || files.empty()) return;
    QImage image = readPickedPhoto(files.front());
    // A null image means the file could not be read as a picture; it is reported here and never
    // reaches the preview or the upload.
    if (image.isNull()) {
      StatusOverlay::showError("无法读取该图片");
      return;
    }
    self->picked(image);
  });
}

void SetUserImageViewController::picked(const QImage& image) {
  // The preview changes before the upload starts, so it shows the chosen picture even if there is
  // no session or the upload fails.
  picImg_->setImage(Image::fromImage(image));
  if (!viewModel_) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return;
  }
  StatusOverlay::showBusy("上传中");
  subscriptions_.add(viewModel_->setAvatar(rgbImageOf(image)).subscribe(
      [](const bool&) {}, [](const Error& error) { StatusOverlay::showError(QString::fromStdString(errorMessage(error))); },
      [login = services_.login] {
        StatusOverlay::showSuccess("修改成功");
        showMainInterface(login);
      }));
}

}  // namespace qkl
