/*
 * Keeps the client's bar and alert colours in one place, written into the shared appearance
 * defaults and applied directly to bars that already exist.
 */
#include "shell/screens/ShellAppearance.h"

#include "ui/AlertController.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"

namespace qkl {
namespace {

const QColor kBar(0xf8, 0xf8, 0xf8);
const QColor kGreen(0x39, 0xb5, 0x4a);
const QColor kTitle(0x22, 0x22, 0x22);
const QColor kShadow(0xdd, 0xdd, 0xdd);

}  // namespace

void initAppearance() {
  // Held by reference: the assignments must reach the shared defaults, not a copy.
  NavigationBar::Appearance& bar = NavigationBar::appearance();
  bar.barTint = kBar;
  bar.titleColor = kTitle;
  bar.tint = kGreen;
  bar.shadowColor = kShadow;
  bar.buttonFontSize = 16;
  bar.disabledButtonColor = QColor::fromRgbF(0.835f, 0.835f, 0.835f);
  bar.backImageName = "nav_back";
  TabBar::appearance().barTint = kBar;
  TabBar::appearance().tint = kGreen;
  AlertController::appearanceTintColor() = kGreen;
}

// Sets the two tints only; title colour, shadow and font stay as the bar has them.
void applyBarLook(NavigationController& navigation) {
  navigation.styleNavigationBar([](NavigationBar& bar) {
    bar.setBarTintColor(kBar);
    bar.setTintColor(kGreen);
  });
}

void applyBarLook(TabBar& bar) { bar.setTintColor(kGreen); }

}  // namespace qkl
