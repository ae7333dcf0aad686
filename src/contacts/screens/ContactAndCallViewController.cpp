/*
 * Puts the group list and the recent calls side by side under a segment bar and adds a button that
 * pushes the contact screen. The base class handles the pages; this class makes the bar's items
 * and colours their titles. The colours depend on the selected index, so they are set again at
 * load, after layout and when a page is shown.
 */
#include "contacts/screens/ContactAndCallViewController.h"

#include "common/screens/QNSegmentBarItem.h"
#include "common/screens/UIColorHexColors.h"
#include "contacts/screens/CallListController.h"
#include "contacts/screens/ContactGroupListController.h"
#include "contacts/screens/ContactViewController.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

// The order of the pages fixes the indices: 0 is the group list and 1 the recent calls, and
// makeBarItem() and colourTitles() count the same way.
ContactAndCallViewController::ContactAndCallViewController(const ContactsServices& services)
    : QNSegmentController({std::make_shared<ContactGroupListController>(services), std::make_shared<CallListController>(services)}),
      services_(services) {
  setTitle("通讯录");
}

void ContactAndCallViewController::viewDidLoad() {
  QNSegmentController::viewDidLoad();
  colourTitles();
  auto byClass = BarButtonItem::withTitle("按班级", [this] { openContactScreen(); });
  navigationItem()->setRightBarButtonItems({byClass});
}

void ContactAndCallViewController::openContactScreen() {
  NavigationController* navigation = navigationController();
  // Without a navigation controller there is nothing to push onto, so the tap does nothing.
  if (!navigation) return;
  auto contacts = std::make_shared<ContactViewController>(services_);
  contacts->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(contacts, true);
}

void ContactAndCallViewController::viewDidLayoutSubviews() {
  QNSegmentController::viewDidLayoutSubviews();
  colourTitles();
}

CollectionViewCell* ContactAndCallViewController::makeBarItem(int index) {
  auto* item = new QNSegmentBarItem();
  item->setBackgroundColor(Qt::white);
  // Read once, when the item is made, so a page needs its title by then; CallListController sets
  // its own in the constructor.
  item->titleLabel()->setText(viewControllers()[static_cast<size_t>(index)]->title());
  item->redDot()->hide();
  return item;
}

void ContactAndCallViewController::colourTitles() {
  for (int i = 0; i < static_cast<int>(viewControllers().size()); ++i) {
    // An index without an item of this type is skipped and gets its colour on a later call.
    if (auto* item = dynamic_cast<QNSegmentBarItem*>(barItem(i))) {
      item->titleLabel()->setTextColor(colorWithRGB(i == selectedIndex() ? 0x39B54A : 0x333333));
    }
  }
}

}  // namespace qkl
