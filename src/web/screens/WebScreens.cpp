/*
 * Adds a factory under the browser's class name; every run makes a new browser with the bottom bar
 * hidden and its own file-dialog picker.
 */
#include "web/screens/WebScreens.h"

#include "common/screens/FileDialogPhotoPicker.h"
#include "ui/ScreenRegistry.h"
#include "web/screens/QKLWebBrowser.h"

namespace qkl {

void registerWebScreens(ScreenRegistry& registry) {
  registry.add("QKLWebBrowser", [] {
    auto browser = std::make_shared<QKLWebBrowser>();
    browser->setHidesBottomBarWhenPushed(true);
    browser->setPhotoPicker(std::make_shared<FileDialogPhotoPicker>());
    return browser;
  });
}

}  // namespace qkl
