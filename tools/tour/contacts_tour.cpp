// Tour entries of the contact screens over the development server's demo contacts, asked in
// process: the contacts container, a class's person list, the contact screen ("按班级") and its
// group popover, a contact's details, another user's particulars with one and two buttons, and the
// call list with and without calls.

#include <memory>

#include "TourRegistry.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "contacts/screens/CallListController.h"
#include "contacts/screens/ContactAndCallViewController.h"
#include "contacts/screens/ContactPersonListController.h"
#include "contacts/screens/ContactViewController.h"
#include "contacts/screens/ContactsScreens.h"
#include "contacts/screens/PersonInfoViewController.h"
#include "contacts/screens/PersonalParticularsController.h"
#include "devserver/contacts/ContactsService.h"
#include "foundation/Clock.h"
#include "storage/FakeKeyValueStore.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"

namespace qkl::tour::contacts_tour {
namespace {

// The demo contacts of one signed-in user, each request answered at once from the demo data.
struct DemoContacts {
  // The order matters: the store and the sender come first because the address book is built from
  // them, and the book is fetched before any entry looks up a group or person. Server and service
  // are static and shared by all viewers, while store, address book and calls belong to one
  // viewer.
  explicit DemoContacts(int64_t viewer) {
    static devserver::MessageServer server{devserver::MessageServer::Options{}};
    // The user id is ignored, so every user has the same three photos.
    static devserver::ContactsService service(server, [](int64_t) {
      return std::vector<std::string>{"tour:photo1", "tour:photo2", "tour:photo3"};
    });
    store = FakeKeyValueStore::create(std::to_string(viewer));
    // The viewer is captured by value and passed with each request, so the shared service answers
    // for this user. A reply code other than 0 becomes an error carrying that code and message;
    // otherwise the body is delivered at once.
    services.sender = [viewer](std::shared_ptr<ProtocolStruct> request) {
      devserver::MessageServer::ServiceReply reply = service.handle(request->command(), request->encode(), viewer);
      if (reply.code != 0) {
        return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
      }
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
    };
    // The closures below hold their own shared pointer to the store, so they do not depend on this
    // struct to keep it alive.
    auto held = store;
    services.addressBook = AddressBookManager::create(services.sender, [held] { return held; });
    // Since the sender answers in process and without delay, the book is already filled when the
    // constructor ends. firstGroup and called rely on that.
    services.addressBook->fetch();
    services.calls = std::make_shared<CallPersonsManager>([held] { return held; });
    std::shared_ptr<QKLUserInfo> me = server.userInfo(viewer);
    services.loginUser = [me] { return me; };
    registerContactsScreens(registry, services);
    // This points into the object itself, so a DemoContacts must not be copied or moved. demo()
    // keeps each one behind a unique_ptr for its whole life.
    services.screens = &registry;
  }

  // Requires a fetched address book with at least one group, as neither is checked.
  std::shared_ptr<QKLGroup> firstGroup() const { return services.addressBook->addressBook()->groupList()->front(); }
  // An id that is not in the viewer's address book adds no call. The time is the clock's present
  // minus the given hours.
  void called(int64_t userId, std::chrono::hours ago) const {
    auto person = services.addressBook->personWithUID(userId);
    if (person) services.calls->addCallPerson(std::make_shared<CallPerson>(person, Clock::current().now() - ago));
  }

  std::shared_ptr<FakeKeyValueStore> store;
  ContactsServices services;
  ScreenRegistry registry;
};

constexpr int64_t kTeacher = 20001;
constexpr int64_t kParent = 20011;

// The demo's objects live as long as the tour.
DemoContacts& demo(int64_t viewer) {
  // One object per viewer is made on first use and returned again afterwards, so what an entry
  // changes, such as added calls, is still there for later entries with the same viewer.
  static std::map<int64_t, std::unique_ptr<DemoContacts>> made;
  auto& slot = made[viewer];
  if (!slot) slot = std::make_unique<DemoContacts>(viewer);
  return *slot;
}

// Without a second argument the scene's follow-up function stays empty.
TourScene contactsScene(std::shared_ptr<ViewController> screen, std::function<void(ViewController&)> after = nullptr) {
  return TourScene{std::make_shared<NavigationController>(std::move(screen)), std::move(after)};
}

QKL_TOUR_ENTRY("contacts_container", [] {
  return contactsScene(std::make_shared<ContactAndCallViewController>(demo(kTeacher).services));
});

QKL_TOUR_ENTRY("contacts_person_list", [] {
  auto screen = std::make_shared<ContactPersonListController>(demo(kTeacher).services);
  screen->setGroup(demo(kTeacher).firstGroup());
  return contactsScene(screen);
});

// The contact screen as "按班级" of the contacts container opens it, over the container.
QKL_TOUR_ENTRY("contacts_contact_screen", [] {
  auto navigation = std::make_shared<NavigationController>(std::make_shared<ContactAndCallViewController>(demo(kTeacher).services));
  // Pushed without animation on top of the container, so the contact screen is in place at once
  // and going back leads to the container.
  navigation->pushViewController(std::make_shared<ContactViewController>(demo(kTeacher).services), false);
  return TourScene{navigation, nullptr};
});

QKL_TOUR_ENTRY("contacts_contact_popover", [] {
  auto screen = std::make_shared<ContactViewController>(demo(kTeacher).services);
  // The popover is opened by acting as if the title had been tapped, after the scene is up. The
  // closure captures the screen by its own type, because the ViewController argument does not
  // offer titleView, which may also be null.
  return contactsScene(screen, [screen](ViewController&) {
    if (screen->titleView()) screen->titleView()->actionTitleTouched();
  });
});

QKL_TOUR_ENTRY("contacts_details", [] {
  auto screen = std::make_shared<PersonInfoViewController>(demo(kTeacher).services);
  screen->setPerson(demo(kTeacher).services.addressBook->personWithUID(20021));
  return contactsScene(screen);
});

QKL_TOUR_ENTRY("contacts_particulars_two_buttons", [] {
  auto screen = std::make_shared<PersonalParticularsController>(demo(kParent).services);
  screen->setUserId(kTeacher);
  return contactsScene(screen);
});

QKL_TOUR_ENTRY("contacts_particulars_one_button", [] {
  auto screen = std::make_shared<PersonalParticularsController>(demo(kTeacher).services);
  screen->setUserId(20021);
  return contactsScene(screen);
});

QKL_TOUR_ENTRY("contacts_call_list", [] {
  DemoContacts& teacher = demo(kTeacher);
  // Calls are added from oldest to newest, 30, 2 and 1 hours ago, so the last one added is also
  // the most recent.
  teacher.called(20021, std::chrono::hours(30));
  teacher.called(20101, std::chrono::hours(2));
  teacher.called(20011, std::chrono::hours(1));
  return contactsScene(std::make_shared<CallListController>(teacher.services));
});

QKL_TOUR_ENTRY("contacts_call_list_empty", [] {
  // The parent is used because the calls above are added for the teacher alone. This list
  // therefore stays empty in whatever order the entries run.
  return contactsScene(std::make_shared<CallListController>(demo(kParent).services));
});

}  // namespace
}  // namespace qkl::tour::contacts_tour
