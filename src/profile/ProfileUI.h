#ifndef QKL_PROFILE_PROFILEUI_H_
#define QKL_PROFILE_PROFILEUI_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "platform/JpegScaler.h"
#include "profile/ProfileTable.h"

class QWidget;

namespace qkl {

class LayoutViewModel;
class TableViewCell;
class ViewController;

// The invitation that the profile tabs share.
struct ProfileShare {
  std::string title;
  std::string summary;
  std::string shareURL;
  std::optional<std::string> coverURL;
};

// Everything the profile's view models show or open, so that they stay free of Qt: the screens
// library implements it over the window, tests record what is asked. `from` is the controller a
// row was tapped on (nullptr in tests).
// Main thread only.
class ProfileUI {
 public:
  struct SheetButton {
    std::string title;
    bool destructive = false;
  };
  using Done = std::function<void(const std::optional<Error>& error)>;

  virtual ~ProfileUI() = default;

  virtual void fillCell(TableViewCell* cell, const ProfileRowContent& content) = 0;
  // Gives the table footer view its sign-out button; a tap hands over the screen that owns it.
  virtual void fillLogoutFooter(QWidget* footer, std::function<void(ViewController* owner)> tapped) = 0;

  // Pushes a new screen of `className` with the bottom bar hidden, its properties set by name
  // (the update page when this build has no such screen).
  virtual void pushScreen(ViewController* from, const std::string& className,
                          const std::map<std::string, std::string>& properties = {}) = 0;
  // Pushes a declarative table over `viewModel` titled `title`; `emptyRightButton` replaces any
  // right button of the screen by an empty one.
  virtual void pushLayout(ViewController* from, std::shared_ptr<LayoutViewModel> viewModel, const std::string& title,
                          bool emptyRightButton = false) = 0;
  // The in-app browser on `url`, titled, the address not shown while loading, navigation buttons
  // and bottom bar hidden. `webType` 2 is the about page.
  virtual void pushWeb(ViewController* from, const std::string& url, const std::string& title, int webType) = 0;
  // An action sheet without title: the buttons, then "取消", which does nothing. `chosen` gets
  // the index of the button tapped.
  virtual void actionSheet(ViewController* from, std::vector<SheetButton> buttons, std::function<void(int)> chosen) = 0;

  // The progress overlay: busy with a text (may be empty), a success or an error text, hidden.
  virtual void showProgress(const std::string& text) = 0;
  virtual void showSuccess(const std::string& text) = 0;
  virtual void showError(const std::string& text) = 0;
  virtual void dismissProgress() = 0;

  // The share sheet with the invitation, over the tab bar.
  virtual void presentShare(ViewController* from, const ProfileShare& share) = 0;
  // "拍照" / "从相册选取" / "取消", then the picture chosen: cropped at width to height `whRatio`
  // (0: an avatar, cropped square). `picked` runs only with a picture.
  virtual void pickPhoto(ViewController* from, double whRatio, std::function<void(const RgbImage& image)> picked) = 0;
  // The date picker from the bottom, on `date` ("yyyy-MM-dd"; none or unreadable: today); `done`
  // gets the chosen date as "yyyy-MM-dd".
  virtual void pickDate(ViewController* from, const std::optional<std::string>& date,
                        std::function<void(const std::string& date)> done) = 0;
  // Empties the image loader's disk cache; `done` runs on the main thread when it is done.
  virtual void clearImageCache(Done done) = 0;
};

}  // namespace qkl

#endif  // QKL_PROFILE_PROFILEUI_H_
