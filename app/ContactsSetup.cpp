/*
 * Fills the set of callbacks through which the contact screens reach the session, the profile and
 * the chat, and rewrites dial links for the desktop. The session and the profile are captured as
 * plain pointers into the core, so these callbacks must not run once the core is gone. Statistics
 * and navigator are looked up again on each call.
 */
#include "app/ContactsSetup.h"

#include "chat/screens/QKLSessionListViewController.h"
#include "common/LinkNavigator.h"
#include "core/AddressBookModule.h"
#include "core/ClientCore.h"
#include "core/ContactsModule.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

namespace qkl {

ContactsServices contactsServices(ClientCore& core) {
  ContactsServices services;
  QKLThriftSession* session = &core.session();
  services.sender = [session](std::shared_ptr<ProtocolStruct> request) { return session->sendHttpRequest(std::move(request)); };
  // A core without this module leaves the field at its default, and the calls below are treated
  // the same way.
  if (auto* book = core.module<AddressBookModule>()) services.addressBook = book->addressBook();
  if (auto* contacts = core.module<ContactsModule>()) services.calls = contacts->calls();
  QKLUserProfileManager* profile = &core.profile();
  services.loginUser = [profile] { return profile->loginUser(); };
  services.statistics = [] { return StatisticRecorder::shared(); };
  services.navigator = [] { return LinkNavigator::sharedNavigator(); };
  // A chat always lives in the messages tab.
  services.openChat = [](ViewController* from, const std::string& chatter, const std::string& title) {
    return QKLSessionListViewController::gotoChatViewControllerWithController(from, title, chatter, false);
  };
  return services;
}

std::string desktopLink(const std::string& url) {
  static constexpr std::string_view kDialPrompt = "telprompt://";
  if (url.starts_with(kDialPrompt)) return "tel:" + url.substr(kDialPrompt.size());
  return url;
}

}  // namespace qkl
