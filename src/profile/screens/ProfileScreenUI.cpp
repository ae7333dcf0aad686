/*
 * Carries out on Qt screens what the profile's view models request through ProfileUI. Actions that
 * open a screen, sheet or picker on a tapping screen go through presenter(), and most stop when it
 * finds no base screen; pushScreen, pushLayout and pushWeb each build a screen and leave the
 * choice between navigation stack and modal display to push(). pickPhoto is the longest path:
 * action sheet, permission helper, picker, crop screen, then the caller's callback, with the base
 * screen held weakly because it may close in between. The optional entries of services_ are tested
 * at each use, and an absent one means either no action or a default.
 */
#include "profile/screens/ProfileScreenUI.h"

#include <QDate>

#include "common/LayoutViewModel.h"
#include "common/QNSystemLimitsHelper.h"
#include "common/screens/CropViewController.h"
#include "common/screens/FileDialogPhotoPicker.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/LayoutController.h"
#include "common/screens/ParentController.h"
#include "common/screens/PickedPhoto.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLBaseImage1Cell.h"
#include "common/screens/QKLBaseImage2Cell.h"
#include "common/screens/QKLBaseImage3Cell.h"
#include "common/screens/QKLBaseImage4Cell.h"
#include "common/screens/QKLBaseValue1Cell.h"
#include "common/screens/QKLBaseValue2Cell.h"
#include "common/screens/RgbImages.h"
#include "common/screens/QKLDatePickerView.h"
#include "common/screens/QKLIconValue1Cell.h"
#include "common/screens/UIColorHexColors.h"
#include "platform/LinuxDevicePermissions.h"
#include "profile/screens/QKLIcon2Value1Cell.h"
#include "profile/screens/QKLLogoutFooterView.h"
#include "protocol/vq/VqTypes.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/ImageLoader.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ScreenRegistry.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Text that QColor can't parse becomes mid grey (0x99 in each channel) instead of an invalid
// colour.
QColor hexColor(const std::string& hex) {
  QColor color(QString::fromStdString(hex));
  return color.isValid() ? color : QColor(0x99, 0x99, 0x99);
}

// The sources have a fixed precedence: iconUrl, then iconName, then placeholder. With a URL set,
// the placeholder is only what shows until the picture loads, and iconName is ignored. The last
// branch sets a blank image so that a cell which showed another row's picture doesn't keep it.
void setIcon(ImageView* icon, const ProfileRowContent& content) {
  if (!icon) return;
  if (content.iconUrl) {
    const Image placeholder = content.placeholder.empty() ? Image() : Image::named(content.placeholder);
    qkl_setImageWithURL(*icon, *content.iconUrl, placeholder);
  } else if (!content.iconName.empty()) {
    icon->setImage(Image::named(content.iconName));
  } else if (!content.placeholder.empty()) {
    icon->setImage(Image::named(content.placeholder));
  } else {
    icon->setImage(Image());
  }
}

// A missing detail clears the label's text, but an empty detailColor leaves the label's present
// colour untouched.
void setDetail(Label* label, const ProfileRowContent& content) {
  if (!label) return;
  label->setText(content.detail.value_or(""));
  if (!content.detailColor.empty()) label->setTextColor(hexColor(content.detailColor));
}

}  // namespace

ProfileScreenUI::ProfileScreenUI(ProfileScreenServices services) : services_(std::move(services)) {}

ProfileScreenUI::~ProfileScreenUI() = default;

// The result can be null when `from` is null and there is no key window or it has no top screen,
// so callers must check it before use.
ViewController* ProfileScreenUI::presenter(ViewController* from) {
  if (from) return from;
  Window* window = Window::keyWindow();
  return window ? window->topViewController() : nullptr;
}

// The cell's class, found by the casts below, decides which parts of the content are used: the
// first cast that succeeds wins and the other fields are ignored. A title-and-icon cell, for
// instance, drops content.detail. A class matched by no branch gets only the accessory step at the
// end, so a new cell type needs its own branch here.
void ProfileScreenUI::fillCell(TableViewCell* cell, const ProfileRowContent& content) {
  if (!cell) return;
  if (auto* header = dynamic_cast<QKLBaseImage2Cell*>(cell)) {
    setIcon(header->icon(), content);
    header->title()->setText(content.title);
    setDetail(header->detail(), content);
    header->rightTitle()->setText(content.rightTitle);
    if (!content.rightTitleColor.empty()) header->rightTitle()->setTextColor(hexColor(content.rightTitleColor));
    header->rightIcon()->setImage(content.rightIcon.empty() ? Image() : Image::named(content.rightIcon));
    // A missing role and an empty one count alike: the label and its background are hidden
    // together, so no empty badge shape remains.
    const bool hasRole = !content.role.value_or("").empty();
    header->role()->setText(content.role.value_or(""));
    header->role()->setHidden(!hasRole);
    header->roleBackground()->setHidden(!hasRole);
  } else if (auto* plugin = dynamic_cast<QKLIconValue1Cell*>(cell)) {
    // The count sent with the row is applied first; listening for later changes needs both a badge
    // key and a count store that still exists, as `counts` is held weakly.
    if (content.count) plugin->updateBadgeWithCount(*content.count);
    if (auto counts = services_.profile.counts.lock(); counts && !content.badgeKey.empty()) {
      plugin->listenBadgeWithKey(content.badgeKey, *counts);
    }
    plugin->title()->setText(content.title);
    setIcon(plugin->icon(), content);
  } else if (auto* about = dynamic_cast<QKLIcon2Value1Cell*>(cell)) {
    about->title()->setText(content.title);
    setIcon(about->icon(), content);
  } else if (auto* image1 = dynamic_cast<QKLBaseImage1Cell*>(cell)) {
    image1->title()->setText(content.title);
    setIcon(image1->icon(), content);
  } else if (auto* image3 = dynamic_cast<QKLBaseImage3Cell*>(cell)) {
    image3->title()->setText(content.title);
    setIcon(image3->icon(), content);
  } else if (auto* image4 = dynamic_cast<QKLBaseImage4Cell*>(cell)) {
    image4->title()->setText(content.title);
    setDetail(image4->detail(), content);
    setIcon(image4->icon(), content);
  } else if (auto* value2 = dynamic_cast<QKLBaseValue2Cell*>(cell)) {
    value2->title()->setText(content.title);
    setDetail(value2->detail(), content);
    value2->icon()->setImage(content.iconName.empty() ? Image() : Image::named(content.iconName));
  } else if (auto* value1 = dynamic_cast<QKLBaseValue1Cell*>(cell)) {
    value1->title()->setText(content.title);
    setDetail(value1->detail(), content);
  }
  // The accessory is only ever removed here, never added; without hideAccessory the cell keeps the
  // one it has.
  if (content.hideAccessory) cell->setAccessoryType(TableViewCellAccessoryType::kNone);
}

// Can be called repeatedly for one footer: the direct-child search finds the view made earlier, so
// a second call resizes it and replaces the tap action instead of stacking another view on top.
// The footer owns the view as its Qt parent.
void ProfileScreenUI::fillLogoutFooter(QWidget* footer, std::function<void(ViewController* owner)> tapped) {
  if (!footer) return;
  auto* view = footer->findChild<QKLLogoutFooterView*>(QString(), Qt::FindDirectChildrenOnly);
  if (!view) {
    view = new QKLLogoutFooterView(footer);
    view->setGeometry(0, 0, footer->width(), footer->height());
    view->show();
  } else {
    view->setGeometry(0, 0, footer->width(), footer->height());
  }
  if (Button* button = view->logoutButton()) {
    // The owning controller is looked up at the moment of the tap, not when the footer is filled.
    button->setTapAction([view, tapped = std::move(tapped)] {
      if (tapped) tapped(parentController(view));
    });
  }
}

// A null screen is ignored, which lets callers pass on a factory's result unchecked. With a
// navigation controller the screen is pushed; without one it is wrapped in a new
// NavigationController and presented modally, so it still has a navigation bar.
void ProfileScreenUI::push(ViewController* from, std::shared_ptr<ViewController> screen) {
  ViewController* base = presenter(from);
  if (!screen || !base) return;
  screen->setHidesBottomBarWhenPushed(true);
  if (NavigationController* navigation = base->navigationController()) {
    navigation->pushViewController(std::move(screen), true);
  } else {
    base->presentViewController(std::make_shared<NavigationController>(std::move(screen)), true);
  }
}

void ProfileScreenUI::pushScreen(ViewController* from, const std::string& className,
                                 const std::map<std::string, std::string>& properties) {
  if (!services_.screens) return;
  // The update page stands in for a screen this build lacks.
  std::shared_ptr<ViewController> screen = services_.screens->contains(className)
                                               ? services_.screens->instantiate(className)
                                               : services_.screens->instantiate("QKLEmptyPluginController");
  if (!screen) return;
  // The title is set before setProperties runs, so a "title" handled there has the last word. Both
  // happen before the push, so the screen is configured by the time it is shown.
  if (auto title = properties.find("title"); title != properties.end()) screen->setTitle(title->second);
  if (services_.setProperties) services_.setProperties(*screen, properties);
  push(from, std::move(screen));
}

void ProfileScreenUI::pushLayout(ViewController* from, std::shared_ptr<LayoutViewModel> viewModel,
                                 const std::string& title, bool emptyRightButton) {
  auto screen = LayoutController::instantiateWithStoryboardName("Table", std::move(viewModel));
  if (!screen) return;
  screen->setTitle(title);
  // Puts an untitled button without an action in the right-hand slot of the navigation bar.
  if (emptyRightButton) screen->navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("", {}));
  push(from, std::move(screen));
}

void ProfileScreenUI::pushWeb(ViewController* from, const std::string& url, const std::string& title, int webType) {
  if (!services_.makeWebBrowser) return;
  push(from, services_.makeWebBrowser(url, title, webType));
}

// `chosen` receives the position in `buttons`, starting at 0. The cancel button is added here and
// has no action, so callers should not list one themselves and get no call when the user cancels.
void ProfileScreenUI::actionSheet(ViewController* from, std::vector<SheetButton> buttons, std::function<void(int)> chosen) {
  ViewController* base = presenter(from);
  if (!base) return;
  auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
  for (size_t i = 0; i < buttons.size(); ++i) {
    sheet->addAction({buttons[i].title, buttons[i].destructive ? AlertActionStyle::kDestructive : AlertActionStyle::kDefault,
                      [chosen, index = static_cast<int>(i)] {
                        if (chosen) chosen(index);
                      }});
  }
  sheet->addAction({"取消", AlertActionStyle::kCancel, nullptr});
  base->presentViewController(sheet, true);
}

void ProfileScreenUI::showProgress(const std::string& text) {
  text.empty() ? ProgressOverlay::showLoading() : ProgressOverlay::showLoadingWithTip(QString::fromStdString(text));
}

void ProfileScreenUI::showSuccess(const std::string& text) {
  ProgressOverlay::showWithImage("hud_success", QString::fromStdString(text));
}

void ProfileScreenUI::showError(const std::string& text) {
  ProgressOverlay::showWithImage("hud_error", QString::fromStdString(text));
}

void ProfileScreenUI::dismissProgress() { ProgressOverlay::hide(); }

// The presenter is passed on unchecked, so the share callback must cope with a null controller.
void ProfileScreenUI::presentShare(ViewController* from, const ProfileShare& share) {
  if (services_.presentShare) services_.presentShare(presenter(from), share);
}

// Nothing below blocks: the function returns once the sheet is presented, and `picked` runs only
// after a photo has been chosen, read and cropped. Stopping at any of these steps leaves `picked`
// uncalled, so callers must not wait for an answer.
void ProfileScreenUI::pickPhoto(ViewController* from, double whRatio, std::function<void(const RgbImage& image)> picked) {
  ViewController* base = presenter(from);
  if (!base) return;
  std::shared_ptr<const DevicePermissions> permissions =
      services_.permissions ? services_.permissions : std::make_shared<LinuxDevicePermissions>();
  std::shared_ptr<PhotoPicker> picker = services_.picker ? services_.picker
                                                         : std::make_shared<FileDialogPhotoPicker>(base->view());
  // The sheet, the picker and the crop screen finish later, when the base screen may be gone. The
  // alert and crop steps therefore lock this pointer and quietly end if that fails.
  std::weak_ptr<ViewController> weakBase = base->weak_from_this();
  auto alert = [weakBase](const std::string& title, const std::string& button, std::function<void()> onTap) {
    auto screen = weakBase.lock();
    if (!screen) return;
    auto box = AlertController::alertController(title, "", AlertControllerStyle::kAlert);
    box->addAction({button, AlertActionStyle::kCancel, std::move(onTap)});
    screen->presentViewController(box, true);
  };
  auto crop = [weakBase, whRatio, picked](const QImage& image) {
    auto screen = weakBase.lock();
    if (!screen || image.isNull()) return;
    auto cropper = std::make_shared<CropViewController>();
    cropper->setEditImage(Image::fromImage(image));
    // A zero or negative ratio falls back to 1.0, a square crop.
    cropper->setWhRatio(whRatio > 0 ? whRatio : 1.0);
    // The cropper stores the callback set next; a strong pointer inside it would make the cropper
    // own itself and never be released.
    std::weak_ptr<ViewController> weakCropper = cropper;
    cropper->setCropImage([weakCropper, picked](Image cropped) {
      if (auto live = weakCropper.lock(); live && live->navigationController()) {
        live->navigationController()->popViewController(true);
      }
      const QImage pixels = cropped.toImage(cropped.size(), 2);
      // An image without pixels is dropped here, so `picked` gets only real pictures.
      if (!pixels.isNull() && picked) picked(rgbImageOf(pixels));
    });
    cropper->setHidesBottomBarWhenPushed(true);
    if (NavigationController* navigation = screen->navigationController()) navigation->pushViewController(cropper, true);
  };
  std::vector<SheetButton> buttons;
  // Decides both the sheet's content and the meaning of its indexes. With a camera, index 0 is the
  // camera and 1 the album; without one, the album is the only entry and has index 0. That is why
  // the handler tests `camera` together with `index == 0`.
  const bool camera = permissions->authorizationStatus(DeviceResource::kCamera) != AuthorizationStatus::kNotAvailable;
  if (camera) buttons.push_back({"拍照"});
  buttons.push_back({"从相册选取"});
  // The permissions and the picker may be locals made above, so the handler captures them by value
  // to keep them alive until a button is tapped.
  actionSheet(base, buttons, [camera, permissions, picker, alert, crop](int index) {
    QNSystemLimitsHelper limits(permissions, alert);
    if (camera && index == 0) {
      // No capture source opens on this desktop: the helper says what stands in the way.
      bool allowed = false;
      limits.canAccessAssetLibrary(&allowed);
      // The camera is asked about only after the library check has set `allowed`, so the two
      // checks run in sequence and the second is skipped when the first fails.
      if (allowed) limits.canAccessAssetCamera(&allowed);
      return;
    }
    limits.canAccessAssetLibrary(nullptr);
    picker->pickPhotos(1, [crop](std::vector<std::filesystem::path> files) {
      // An empty list means there is nothing to crop. A file that can't be read as a picture is
      // stopped one step later, by the null check in `crop`.
      if (files.empty()) return;
      crop(readPickedPhoto(files.front()));
    });
  });
}

// The first parameter is unused, as the picker is shown without a base screen. The picker lives in
// datePicker_ because it must outlast this call; a new request destroys the previous one.
void ProfileScreenUI::pickDate(ViewController*, const std::optional<std::string>& date,
                               std::function<void(const std::string& date)> done) {
  datePicker_ = std::make_unique<QKLDatePickerView>();
  if (date) {
    QDate parsed = QDate::fromString(QString::fromStdString(*date), QStringLiteral("yyyy-MM-dd"));
    // A missing or malformed date leaves the picker at its own starting date. Dates go in and out
    // in the same yyyy-MM-dd form, so a result can be passed back in later.
    if (parsed.isValid()) datePicker_->setDate(parsed);
  }
  datePicker_->showWithDone([done](QDate chosen) {
    if (done && chosen.isValid()) done(chosen.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
  });
}

// `done` receives an empty optional on success; having no loader at all is reported the same way,
// since there is no cache to clear.
void ProfileScreenUI::clearImageCache(Done done) {
  std::shared_ptr<ImageLoader> loader = services_.imageLoader ? services_.imageLoader : ImageLoader::shared();
  if (!loader) {
    if (done) done(std::nullopt);
    return;
  }
  loader->clearDisk([done](const std::optional<Error>& error) {
    if (done) done(error);
  });
}

}  // namespace qkl
