#include "shell/screens/ShellAppearance.h"

#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"

namespace qkl {
namespace {

const QColor kBar(0xf8, 0xf8, 0xf8);
const QColor kGreen(0x39, 0xb5, 0x4a);

}  // namespace

void applyBarLook(NavigationController& navigation) {
  NavigationBar* bar = navigation.navigationBar();
  bar->setBarTintColor(kBar);
  bar->setTintColor(kGreen);
}

void applyBarLook(TabBar& bar) { bar.setTintColor(kGreen); }

}  // namespace qkl
