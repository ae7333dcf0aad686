#ifndef QKL_CONTACTS_SCREENS_CONTACTSSCREENS_H_
#define QKL_CONTACTS_SCREENS_CONTACTSSCREENS_H_

namespace qkl {

class ScreenRegistry;
struct ContactsServices;

// Registers the contact screens by class name: the contacts-and-calls container, the contact
// screen, the person particulars and the contact details, each made with `services` (whose
// `screens` becomes `registry`).
void registerContactsScreens(ScreenRegistry& registry, const ContactsServices& services);

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTSSCREENS_H_
