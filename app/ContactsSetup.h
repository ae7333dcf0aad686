#ifndef QKL_APP_CONTACTSSETUP_H_
#define QKL_APP_CONTACTSSETUP_H_

#include <string>

#include "contacts/screens/ContactsServices.h"

class ClientCore;

namespace qkl {

// What the contact screens use, from the running `core` and the program's statistics and link
// navigator. `core` outlives the screens.
ContactsServices contactsServices(ClientCore& core);

// The link the desktop understands for one the client opens outside itself: a dial prompt
// ("telprompt://N") becomes "tel:N"; anything else stays as it is.
std::string desktopLink(const std::string& url);

}  // namespace qkl

#endif  // QKL_APP_CONTACTSSETUP_H_
