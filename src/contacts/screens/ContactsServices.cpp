/*
 * Carries out the actions the contact screens share, doing nothing or returning null when the
 * service needed is absent.
 */
#include "contacts/screens/ContactsServices.h"

#include "common/LinkNavigator.h"
#include "contacts/ContactRows.h"
#include "foundation/Clock.h"
#include "ui/ScreenRegistry.h"
#include "ui/ViewController.h"

namespace qkl {

void ContactsServices::record(const std::string& eventId, const std::map<std::string, std::string>& attributes) const {
  // Both the provider function and the recorder it returns may be empty.
  if (auto recorder = statistics ? statistics() : nullptr) recorder->event(eventId, attributes);
}

void ContactsServices::openURL(const std::string& url) const {
  if (auto live = navigator ? navigator() : nullptr) live->openURL(url);
}

void ContactsServices::dial(const std::shared_ptr<QKLPerson>& person, bool recordCall) const {
  if (!person) return;
  std::optional<std::string> link = telpromptLink(person->tel());
  if (!link) return;
  // The call is noted before the link is opened, so the entry does not depend on how the opening
  // goes.
  if (recordCall && calls) calls->addCallPerson(std::make_shared<CallPerson>(person, Clock::current().now()));
  openURL(*link);
}

std::shared_ptr<ViewController> ContactsServices::instantiate(const std::string& className) const {
  if (!screens) return nullptr;
  if (screens->contains(className)) return screens->instantiate(className);
  // An unknown name falls back to this placeholder screen; if that is not registered either, the
  // result is null and callers must check for it.
  return screens->contains("QKLEmptyPluginController") ? screens->instantiate("QKLEmptyPluginController") : nullptr;
}

}  // namespace qkl
