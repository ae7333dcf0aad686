#ifndef QKL_PROFILE_SCREENS_PROFILESCREENUI_H_
#define QKL_PROFILE_SCREENS_PROFILESCREENUI_H_

#include <memory>

#include "profile/ProfileUI.h"
#include "profile/screens/ProfileScreenServices.h"

namespace qkl {

class QKLDatePickerView;

// The profile's view models' window: cells filled from row contents, screens pushed on the
// tapping screen's navigation controller, sheets and overlays, pictures from the picker through
// the crop screen, dates from the bottom sheet.
// Main thread only.
class ProfileScreenUI : public ProfileUI {
 public:
  explicit ProfileScreenUI(ProfileScreenServices services);
  ~ProfileScreenUI() override;

  void fillCell(TableViewCell* cell, const ProfileRowContent& content) override;
  void fillLogoutFooter(QWidget* footer, std::function<void(ViewController* owner)> tapped) override;
  void pushScreen(ViewController* from, const std::string& className,
                  const std::map<std::string, std::string>& properties) override;
  void pushLayout(ViewController* from, std::shared_ptr<LayoutViewModel> viewModel, const std::string& title,
                  bool emptyRightButton) override;
  void pushWeb(ViewController* from, const std::string& url, const std::string& title, int webType) override;
  void actionSheet(ViewController* from, std::vector<SheetButton> buttons, std::function<void(int)> chosen) override;
  void showProgress(const std::string& text) override;
  void showSuccess(const std::string& text) override;
  void showError(const std::string& text) override;
  void dismissProgress() override;
  void presentShare(ViewController* from, const ProfileShare& share) override;
  void pickPhoto(ViewController* from, double whRatio, std::function<void(const RgbImage& image)> picked) override;
  void pickDate(ViewController* from, const std::optional<std::string>& date,
                std::function<void(const std::string& date)> done) override;
  void clearImageCache(Done done) override;


  // The screen a row's action works from: `from`, else the window's top screen.
  static ViewController* presenter(ViewController* from);

 private:
  void push(ViewController* from, std::shared_ptr<ViewController> screen);

  ProfileScreenServices services_;
  std::unique_ptr<QKLDatePickerView> datePicker_;
};

}  // namespace qkl

#endif  // QKL_PROFILE_SCREENS_PROFILESCREENUI_H_
