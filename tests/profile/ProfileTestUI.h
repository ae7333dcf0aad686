/*
 * Implements the profile's window for tests without showing anything. Each request is noted in
 * public fields that a test reads afterwards, while the callbacks of sheets, pickers and the
 * sign-out button are kept until the test calls them, which plays the user's answer. Clearing the
 * image cache is the exception: it is answered within the call, with the error the test has set
 * beforehand.
 */
#ifndef QKL_TESTS_PROFILE_PROFILETESTUI_H_
#define QKL_TESTS_PROFILE_PROFILETESTUI_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "profile/ProfileUI.h"

namespace qkl::testing {

// Records what the profile's view models ask of the window, and lets a test answer sheets,
// pickers and the cache clearing.
class RecordingProfileUI : public ProfileUI {
 public:
  // Nothing is drawn; the tests read a row's content from the model's table instead.
  void fillCell(TableViewCell*, const ProfileRowContent&) override {}
  void fillLogoutFooter(QWidget*, std::function<void(ViewController*)> tapped) override { logoutTap = std::move(tapped); }
  void pushScreen(ViewController*, const std::string& className, const std::map<std::string, std::string>& properties) override {
    // Screens, layouts and web pages share one list, so the order between them can be checked; the
    // last two carry a prefix, and a screen is its bare class name.
    opened.push_back(className);
    lastProperties = properties;
  }
  void pushLayout(ViewController*, std::shared_ptr<LayoutViewModel> viewModel, const std::string& title, bool) override {
    opened.push_back("layout:" + title);
    lastLayout = std::move(viewModel);
  }
  void pushWeb(ViewController*, const std::string& url, const std::string& title, int webType) override {
    opened.push_back("web:" + url);
    lastWebTitle = title;
    lastWebType = webType;
  }
  void actionSheet(ViewController*, std::vector<SheetButton> buttons, std::function<void(int)> chosen) override {
    sheets.push_back(std::move(buttons));
    // `sheets` keeps every sheet, but this holds the newest callback alone, so calling it answers
    // the sheet shown last.
    sheetChosen = std::move(chosen);
  }
  void showProgress(const std::string& text) override { overlay.push_back("busy:" + text); }
  void showSuccess(const std::string& text) override { overlay.push_back("success:" + text); }
  void showError(const std::string& text) override { overlay.push_back("error:" + text); }
  void dismissProgress() override { overlay.push_back("dismiss"); }
  void presentShare(ViewController*, const ProfileShare& share) override { shared.push_back(share); }
  void pickPhoto(ViewController*, double whRatio, std::function<void(const RgbImage&)> picked) override {
    photoRatio = whRatio;
    photoPicked = std::move(picked);
  }
  void pickDate(ViewController*, const std::optional<std::string>& date, std::function<void(const std::string&)> done) override {
    dateShown = date;
    datePicked = std::move(done);
  }
  void clearImageCache(Done done) override {
    ++imageCacheClears;
    if (done) done(imageCacheError);
  }

  std::vector<std::string> opened;
  std::map<std::string, std::string> lastProperties;
  std::shared_ptr<LayoutViewModel> lastLayout;
  std::string lastWebTitle;
  // Stays at -1 until a web page is opened.
  int lastWebType = -1;
  std::vector<std::vector<SheetButton>> sheets;
  std::function<void(int)> sheetChosen;
  std::vector<std::string> overlay;
  std::vector<ProfileShare> shared;
  double photoRatio = -1;
  std::function<void(const RgbImage&)> photoPicked;
  std::optional<std::string> dateShown;
  std::function<void(const std::string&)> datePicked;
  std::function<void(ViewController*)> logoutTap;
  int imageCacheClears = 0;
  // Set before the tap under test; nullopt makes the clearing succeed.
  std::optional<Error> imageCacheError;
};

}  // namespace qkl::testing

#endif  // QKL_TESTS_PROFILE_PROFILETESTUI_H_
