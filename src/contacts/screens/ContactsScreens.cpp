/*
 * Enters the contact screens in the registry under the names by which they are later instantiated.
 */
#include "contacts/screens/ContactsScreens.h"

#include "contacts/screens/CallListController.h"
#include "contacts/screens/ContactAndCallViewController.h"
#include "contacts/screens/ContactGroupListController.h"
#include "contacts/screens/ContactViewController.h"
#include "contacts/screens/ContactsServices.h"
#include "contacts/screens/PersonInfoViewController.h"
#include "contacts/screens/PersonalParticularsController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerContactsScreens(ScreenRegistry& registry, const ContactsServices& services) {
  ContactsServices made = services;
  // Set on a copy, since services is const, and before the first add, so each screen is made with
  // a registry to look up further screens in.
  made.screens = &registry;
  registry.add<ContactAndCallViewController>("ContactAndCallViewController", made);
  registry.add<ContactViewController>("ContactViewController", made);
  // ContactPersonListController asks for this screen by the same string, so the two must change
  // together.
  registry.add<PersonalParticularsController>("PersonalParticularsController", made);
  registry.add<PersonInfoViewController>("PersonInfoViewController", made);
  registry.add<CallListController>("CallListController", made);
  registry.add<ContactGroupListController>("ContactGroupListController", made);
}

}  // namespace qkl
