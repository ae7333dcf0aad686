// The contact screens offscreen over a scripted message server: the contacts entry's "按班级"
// opens one class's contacts, whose rows open a contact's details; the title's popover switches
// classes; a pull while offline, a failed fetch and a failed album request; the person list's rows,
// which call from their icon.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>

#include "common/screens/QNTipView.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ViewTips.h"
#include "contacts/screens/ContactAlbumCell.h"
#include "contacts/screens/ContactAndCallViewController.h"
#include "contacts/screens/ContactGroupListController.h"
#include "contacts/screens/ContactPersonCell.h"
#include "contacts/screens/ContactPersonListController.h"
#include "contacts/screens/ContactSectionHeaderView.h"
#include "contacts/screens/ContactViewController.h"
#include "contacts/screens/ContactsServices.h"
#include "contacts/screens/PersonInfoViewController.h"
#include "common/LinkNavigator.h"
#include "foundation/Subject.h"
#include "foundation/VirtualMainQueue.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/FakeKeyValueStore.h"
#include "ui/Accessibility.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// The avatar's address is empty, and the role is left unset. An empty tel makes a person without a
// number.
std::shared_ptr<QKLPerson> person(int64_t userId, const char* name, const char* tel) {
  auto p = std::make_shared<QKLPerson>();
  p->setUserId(userId);
  p->setName(name);
  p->setTel(tel);
  p->setAvatarUrl("");
  p->setNote("三年级一班");
  return p;
}

std::shared_ptr<QKLGroup> group(const char* name, std::vector<std::shared_ptr<QKLPerson>> persons) {
  auto g = std::make_shared<QKLGroup>();
  g->setGroupName(name);
  g->setPersonList(std::make_shared<std::vector<std::shared_ptr<QKLPerson>>>(std::move(persons)));
  return g;
}

// What the screens open and record, in order.
class Journal : public LinkNavigator, public StatisticRecorder {
 public:
  void openURL(const std::string& url) override { entries.push_back("open " + url); }
  void event(const std::string& eventId, const std::map<std::string, std::string>&) override {
    entries.push_back("event " + eventId);
  }
  std::vector<std::string> entries;
};

// The offline server and the failed album request give this same error, so a difference in what is
// shown comes from the screen and not from the cause.
const Error kOffline{kURLErrorDomain, -1004, "Could not connect to the server.", {}};

// Runs the screens on a virtual main queue against a server that answers on the spot. A test sets
// offline_ or albumFails_, builds a screen from services(), calls show(), then moves clock_ for
// whatever waits on time and settles the rest.
class ContactScreensTest : public ::testing::Test {
 protected:
  // setCurrent() hands back the queue it replaces, which TearDown() puts back so that the next
  // test starts as this one did.
  void SetUp() override { previous_ = MainQueue::setCurrent(clock_); }
  void TearDown() override {
    // The screens leave the window and pending events run while the virtual queue is still the
    // current one. Restoring the old queue first would let that work reach the wrong queue.
    window_.setRootViewController(nullptr);
    test::settle();
    MainQueue::setCurrent(previous_);
  }

  ContactsServices services() {
    ContactsServices s;
    // The sender holds the fixture itself and reads offline_ and albumFails_ at each request. A
    // test can therefore change the server's behaviour under a screen that is already shown, but
    // the services must not be used after the fixture is gone.
    s.sender = [this](std::shared_ptr<ProtocolStruct> request) {
      requests_.push_back(request->command());
      if (offline_) return Signal<std::shared_ptr<ProtocolStruct>>::error(kOffline);
      // The scripted book has two classes. The first has a person with a number and one without,
      // under two different letters; the second has one person. The section and row counts in the
      // tests rest on this.
      if (std::dynamic_pointer_cast<QKLGetAddressBookReq>(request)) {
        auto reply = std::make_shared<QKLGetAddressBookRsp>();
        auto book = std::make_shared<QKLAddressBook>();
        book->setGroupList(std::make_shared<std::vector<std::shared_ptr<QKLGroup>>>(std::vector<std::shared_ptr<QKLGroup>>{
            group("三年级一班家长", {person(30001, "张妈妈", "13800000001"), person(30002, "Amy", "")}),
            group("三年级二班家长", {person(30003, "李爸爸", "13800000003")})}));
        reply->setAddressBook(book);
        return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
      }
      // Only the album request looks at albumFails_, so it can fail while the address book still
      // arrives.
      if (std::dynamic_pointer_cast<QKLGetUserLatestAlbumReq>(request)) {
        if (albumFails_) return Signal<std::shared_ptr<ProtocolStruct>>::error(kOffline);
        auto reply = std::make_shared<QKLGetUserLatestAlbumRsp>();
        // One photo, at a loopback address, so no outside server is needed. The tests ask which
        // image views are shown and not what picture they hold.
        reply->setPhotoUrls(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"http://127.0.0.1:1/p.jpg"}));
        return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
      }
      // A request without a branch above fails as if offline. A screen that starts to send another
      // kind needs a branch here before a test can see it succeed.
      return Signal<std::shared_ptr<ProtocolStruct>>::error(kOffline);
    };
    auto store = store_;
    // Each call of services() makes a new manager, while the store beneath is the fixture's one
    // store_.
    s.addressBook = AddressBookManager::create(s.sender, [store] { return store; });
    // The signed-in user has role 1, the teacher of these tests, and an id that none of the
    // scripted contacts has.
    auto me = std::make_shared<QKLUserInfo>();
    me->setUserId(20001);
    me->setRole(1);
    me->setMobilePhone("13900000000");
    s.loginUser = [me] { return me; };
    return s;
  }
  // Puts the screen at the root of a new navigation controller in a window of fixed size, so that
  // layout and tap positions are the same on each run. A second call in one test replaces the
  // first screen.
  void show(std::shared_ptr<ViewController> screen) {
    navigation_ = std::make_shared<NavigationController>(screen);
    window_.setRootViewController(navigation_);
    window_.resize(375, 667);
    window_.show();
    test::settle();
  }
  // Null when the screen on top is of another type, so a test asserts the result before using it.
  template <typename T>
  std::shared_ptr<T> top() const {
    return std::dynamic_pointer_cast<T>(navigation_->topViewController());
  }
  // True only for a visible tip with exactly this text. A host without a tip, or a tip without a
  // label, gives false instead of a crash.
  static bool tipSays(QWidget* host, const QString& text) {
    QNTipView* tip = tipView(host);
    return tip && tip->isVisible() && tip->tipLabel() && tip->tipLabel()->text() == text;
  }

  // Declared before the window because members are built in this order and destroyed in reverse:
  // Qt widgets need the application for as long as they exist.
  test::ApplicationScope app_;
  std::shared_ptr<VirtualMainQueue> clock_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::shared_ptr<FakeKeyValueStore> store_ = FakeKeyValueStore::create("user");
  Window window_;
  std::shared_ptr<NavigationController> navigation_;
  std::vector<std::string> requests_;
  bool offline_ = false;
  bool albumFails_ = false;
};

TEST_F(ContactScreensTest, ATeacherOpensOneClassesContactsAndAContactsDetailsByTaps) {
  show(std::make_shared<ContactAndCallViewController>(services()));
  // Time on this queue moves only when a test moves it, so a second passes here without a wait.
  clock_->advance(std::chrono::seconds(1));
  test::settle();
  auto items = navigation_->topViewController()->navigationItem()->rightBarButtonItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->title, "按班级");
  // The button's action is called directly; how a bar button takes a tap is not what this test is
  // about.
  items[0]->action();
  test::settle();

  auto contacts = top<ContactViewController>();
  ASSERT_TRUE(contacts) << "按班级 opens the contact screen";
  ASSERT_TRUE(contacts->titleView()) << "two classes: a title with their popover";
  EXPECT_EQ(contacts->titleView()->titleLabel()->text(), QStringLiteral("三年级一班家长"));
  TableView* table = contacts->tableView();
  ASSERT_EQ(table->numberOfSections(), 2) << "A and Z";
  // The second class has 李爸爸 alone, hence one section. Going back to the first class restores the
  // two sections the row below is picked from.
  contacts->showGroup("三年级二班家长");
  EXPECT_EQ(table->numberOfSections(), 1);
  contacts->showGroup("三年级一班家长");

  // Section 1 is Z, after A, and its row 0 is 张妈妈, the person with id 30001.
  contacts->didSelectRow(*table, {1, 0});
  test::settle();
  auto details = top<PersonInfoViewController>();
  ASSERT_TRUE(details) << "a row opens the contact's details";
  EXPECT_EQ(details->title(), "详细资料");
  ASSERT_TRUE(details->person());
  EXPECT_EQ(details->person()->userId(), 30001);
  EXPECT_EQ(details->tableView()->rectForRow({0, 0}).height(), 44) << "a teacher sees the number";
  EXPECT_TRUE(details->callPhoneBtn()->isVisibleTo(details->tableView()));
  EXPECT_TRUE(details->sendMsgBtn()->isVisibleTo(details->tableView()));
  // The cast gives null both for a missing cell and for a cell of another type, and the assertion
  // stops the test in either case.
  auto* album = dynamic_cast<ContactAlbumCell*>(details->tableView()->cellForRow({0, 1}));
  ASSERT_TRUE(album);
  int shown = 0;
  // isVisibleTo() asks whether the view would show if the cell did, so the count does not depend
  // on the window really being on a display.
  for (ImageView* view : album->imageViews()) shown += view->isVisibleTo(album) ? 1 : 0;
  EXPECT_EQ(shown, 1) << "the latest photo fills the album row";
}

TEST_F(ContactScreensTest, AFailedAlbumLeavesTheRowEmptyAndSaysNothing) {
  albumFails_ = true;
  ContactsServices s = services();
  auto details = std::make_shared<PersonInfoViewController>(s);
  // The person is set before show(), so the screen already knows whose details to load when it
  // appears.
  details->setPerson(person(30001, "张妈妈", "13800000001"));
  show(details);
  auto* album = dynamic_cast<ContactAlbumCell*>(details->tableView()->cellForRow({0, 1}));
  ASSERT_TRUE(album);
  for (ImageView* view : album->imageViews()) EXPECT_FALSE(view->isVisibleTo(album));
  // Either no tip was made or it is hidden; both count as saying nothing.
  EXPECT_FALSE(tipView(details->tableView()) && tipView(details->tableView())->isVisible());
}

TEST_F(ContactScreensTest, AContactScreenThatCannotFetchTheBookSaysTheServerFailed) {
  offline_ = true;
  auto contacts = std::make_shared<ContactViewController>(services());
  show(contacts);
  EXPECT_TRUE(tipSays(contacts->tableView(), QString::fromUtf8(ContactViewController::kServerError)));
  EXPECT_FALSE(contacts->titleView()) << "no groups: no title view";
  EXPECT_EQ(contacts->tableView()->numberOfSections(), 0);
}

TEST_F(ContactScreensTest, APullWhileOfflineStopsAfterASecondAndTipsOnlyWithoutGroups) {
  offline_ = true;
  auto empty = std::make_shared<ContactGroupListController>(services());
  show(empty);
  ScrollAttachment* pull = ScrollAttachment::of(empty->tableView(), ScrollAttachment::Kind::kPullToRefresh);
  // The request has failed at once, yet the spinner is kept turning: it stops on the clock and not
  // on the answer.
  EXPECT_NE(pull->state(), ScrollAttachment::State::kStopped) << "the first load spins";
  clock_->advance(std::chrono::milliseconds(999));
  test::settle();
  EXPECT_NE(pull->state(), ScrollAttachment::State::kStopped);
  // 999 ms leave it spinning and one more, 1000 ms in all, stops it, which pins the limit to the
  // millisecond. The tip is checked after the stop.
  clock_->advance(std::chrono::milliseconds(1));
  test::settle();
  EXPECT_EQ(pull->state(), ScrollAttachment::State::kStopped);
  EXPECT_TRUE(tipSays(empty->tableView(), QString::fromUtf8(ContactGroupListController::kServerError)));

  // With the groups of an earlier fetch shown, the same failure only stops the spinner.
  offline_ = false;
  // A new screen with its own manager, now that the server answers. Its two rows are the two
  // classes of the scripted book.
  auto list = std::make_shared<ContactGroupListController>(services());
  show(list);
  clock_->advance(std::chrono::seconds(1));
  test::settle();
  ASSERT_EQ(list->tableView()->numberOfRows(0), 2);
  offline_ = true;
  ScrollAttachment* again = ScrollAttachment::of(list->tableView(), ScrollAttachment::Kind::kPullToRefresh);
  // Starts the refresh as a pull would, with the server now offline, through the same sender that
  // served the first load.
  again->trigger();
  test::settle();
  clock_->advance(std::chrono::seconds(1));
  test::settle();
  EXPECT_EQ(again->state(), ScrollAttachment::State::kStopped);
  EXPECT_EQ(list->tableView()->numberOfRows(0), 2) << "the groups stay";
  EXPECT_FALSE(tipView(list->tableView()) && tipView(list->tableView())->isVisible());
}

// A row of the person list is one widget that draws its texts and call icon: the icon, tapped or
// pressed as the row's "打电话" link, dials the person without opening the row; a tap beside it
// opens the row; a person without a number shows "未留电话" and has no call. A reused row keeps
// nothing of the person before.
TEST_F(ContactScreensTest, APersonRowCallsFromItsIconAndOpensFromTheRest) {
  // Comes before the screen is built. The row has no child widget for its call, so the link can be
  // found only through the accessible tree.
  installAccessibility();
  auto journal = std::make_shared<Journal>();
  ContactsServices s = services();
  // One journal takes both the links opened and the events recorded, so a single list shows what
  // each tap did and in what order.
  s.navigator = [journal] { return journal; };
  s.statistics = [journal] { return journal; };
  auto list = std::make_shared<ContactPersonListController>(s);
  list->setGroup(group("三年级一班家长", {person(30001, "张妈妈", "13800000001"), person(30002, "Amy", "")}));
  show(list);
  TableView* table = list->tableView();
  ASSERT_EQ(table->numberOfSections(), 2) << "A and Z";
  auto* amy = dynamic_cast<ContactPersonCell*>(table->cellForRow({0, 0}));
  auto* zhang = dynamic_cast<ContactPersonCell*>(table->cellForRow({1, 0}));
  ASSERT_TRUE(amy && zhang);
  EXPECT_TRUE(amy->findChildren<QWidget*>().empty()) << "a row is one widget";
  // The second text is the notice of a missing number. On a callable row it is empty, as the icon
  // is there instead.
  EXPECT_EQ(amy->drawnTexts(), (QStringList{"Amy", "未留电话"}));
  EXPECT_EQ(zhang->drawnTexts(), (QStringList{"张妈妈", ""}));
  EXPECT_FALSE(amy->isCallable());
  ASSERT_TRUE(zhang->isCallable());
  QStringList keys;
  for (auto* header : table->findChildren<ContactSectionHeaderView*>()) {
    // Headers that are not shown are passed over, and the names are sorted because findChildren()
    // does not promise the order of the screen.
    if (header->isVisibleTo(table)) keys.push_back(header->accessibleName());
  }
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"A", "Z"})) << "each header is named by its key";

  // A screen reader finds one call, on 张妈妈's row.
  const auto calls = test::findAccessible(&window_, QAccessible::Link, QStringLiteral("打电话"));
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_TRUE(calls[0]->parent());
  EXPECT_EQ(calls[0]->parent()->object(), zhang);
  test::pressAccessibly(calls[0]);
  // One entry means the call recorded no opening of the row besides.
  ASSERT_EQ(journal->entries.size(), 1u);
  // Part of the entry is enough here; the tap on the icon below is compared with the whole of it.
  EXPECT_NE(journal->entries[0].find("open tel"), std::string::npos) << journal->entries[0];

  // Taps as a person makes them: on the icon's edge, then beside it.
  QWindow* window = window_.windowHandle();
  const QPoint icon = zhang->mapTo(&window_, zhang->callHitRect().topLeft() + QPoint(2, 2));
  // The point lies two pixels inside the corner of the area that takes taps, in the window's
  // coordinates, because the click is sent to the window and has to find the row by itself.
  test::click(window, icon);
  ASSERT_EQ(journal->entries.size(), 2u) << "the icon calls and opens no row";
  EXPECT_EQ(journal->entries[1], journal->entries[0]);
  test::click(window, zhang->mapTo(&window_, QPoint(40, zhang->height() / 2)));
  ASSERT_EQ(journal->entries.size(), 3u);
  EXPECT_EQ(journal->entries[2], "event 80000_01") << "the rest of the row opens the person";
  // callRect() still gives the icon's place on a row that draws no icon, so this taps the same
  // spot as on a callable row.
  test::click(window, amy->mapTo(&window_, amy->callRect().center()));
  ASSERT_EQ(journal->entries.size(), 4u);
  EXPECT_EQ(journal->entries[3], "event 80000_01") << "no number: the place of the icon opens the row";

  zhang->prepareForReuse();
  EXPECT_TRUE(zhang->name().isEmpty());
  // With the call taken away the row must offer a screen reader no link either, or the link of the
  // person before would stay.
  zhang->setCallable(false);
  EXPECT_EQ(zhang->accessibleLinkCount(), 0);
}

// The navigation item keeps the title view: it goes once, with the screen, whether the bar shows
// it (the screen on top) or has given it back (another screen over it).
TEST_F(ContactScreensTest, TheClassTitleGoesOnceWithItsScreenShownOrCovered) {
  for (const bool covered : {false, true}) {
    SCOPED_TRACE(covered ? "covered" : "on top");
    // A QPointer turns null when its object is destroyed and does not keep it alive, so it can
    // tell whether the title is gone.
    QPointer<QKLNavigationTitleView> title;
    {
      auto contacts = std::make_shared<ContactViewController>(services());
      show(contacts);
      ASSERT_TRUE(contacts->titleView());
      title = contacts->titleView();
      EXPECT_TRUE(title->isVisibleTo(&window_));
      if (covered) {
        // Once covered, the title has no Qt parent that would delete it, so its end depends on the
        // navigation item that keeps it.
        navigation_->pushViewController(std::make_shared<ViewController>(), false);
        test::settle();
        EXPECT_FALSE(title->parent()) << "the bar gave the title back";
      }
      // The window, navigation_ and the local contacts each hold the screen, directly or through
      // the controller. All have to let go before the title can be expected to go, hence the inner
      // block.
      window_.setRootViewController(nullptr);
      navigation_.reset();
    }
    // Lets deletions that were put off to the event loop happen before the check.
    test::settle();
    EXPECT_FALSE(title);
  }
}

}  // namespace
}  // namespace qkl
