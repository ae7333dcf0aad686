#ifndef QKL_CONTACTS_SCREENS_CONTACTSSERVICES_H_
#define QKL_CONTACTS_SCREENS_CONTACTSSERVICES_H_

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "addressbook/AddressBookManager.h"
#include "contacts/CallPersonsManager.h"

namespace qkl {

class LinkNavigator;
class ScreenRegistry;
class StatisticRecorder;
class ViewController;

// What the contact screens use, handed to each when the registry makes it. The app fills it from
// the running core; the tour and tests fill what a screen needs. A missing service leaves the
// screen without that action, never crashes it. Main thread only.
struct ContactsServices {
  // Sends a request to the message server; none: every request fails.
  AddressBookManager::Sender sender;
  std::shared_ptr<AddressBookManager> addressBook;
  std::shared_ptr<CallPersonsManager> calls;
  // The signed-in user; none or nullptr: nobody.
  std::function<std::shared_ptr<QKLUserInfo>()> loginUser;
  std::function<std::shared_ptr<StatisticRecorder>()> statistics;
  std::function<std::shared_ptr<LinkNavigator>()> navigator;
  // Where the screens make one another and the screens of other features; the registration sets it.
  ScreenRegistry* screens = nullptr;

  // Opens a one-to-one chat (chatter, title) in the messages tab; false or none: the screen pushes
  // the chat on its own stack.
  std::function<bool(ViewController* from, const std::string& chatter, const std::string& title)> openChat;

  std::shared_ptr<QKLUserInfo> me() const { return loginUser ? loginUser() : nullptr; }
  void record(const std::string& eventId, const std::map<std::string, std::string>& attributes = {}) const;
  void openURL(const std::string& url) const;
  // Records the call when `calls` is set and the number dials, then opens the dial link, which the
  // navigator confirms before handing it to the desktop. Nothing for a number without digits.
  void dial(const std::shared_ptr<QKLPerson>& person, bool recordCall) const;
  // A new screen of `className`; a screen of a subsystem this build lacks is the update page.
  std::shared_ptr<ViewController> instantiate(const std::string& className) const;
  template <typename T>
  std::shared_ptr<T> instantiate(const std::string& className) const {
    return std::dynamic_pointer_cast<T>(instantiate(className));
  }
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTSSERVICES_H_
