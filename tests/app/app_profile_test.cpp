// The profile in the whole program against the development server in-process, driven through its
// screens: a teacher's new avatar goes from the file picker through the crop screen to the object
// storage, the avatar change and the stored address book; the class row lists her classes; a
// pupil's gender row cannot be tapped and the server refuses the change all the same; after a
// sign-out the next user has his own book and calls; school staff
// change the portal picture, which the banners of position 1 then answer, while a teacher's post
// is refused; the about row opens the about page in the browser as that page kind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <set>

#include "AccountService.h"
#include "MessageServer.h"
#include "account/screens/QKLLoginController.h"
#include "addressbook/AddressBookManager.h"
#include "app/AppDelegate.h"
#include "classinfo/QKLClassListViewModel.h"
#include "common/screens/CropViewController.h"
#include "common/screens/LayoutController.h"
#include "contacts/CallPerson.h"
#include "contacts/CallPersonsManager.h"
#include "core/AddressBookModule.h"
#include "core/ContactsModule.h"
#include "core/CoreTesting.h"
#include "devserver/account/ProfileService.h"
#include "devserver/contacts/ContactsService.h"
#include "devserver/counts/ShellService.h"
#include "devserver/profile/PortalService.h"
#include "devserver/storage/ObjectStorageService.h"
#include "foundation/ErrorReason.h"
#include "foundation/MainQueue.h"
#include "platform/AnalyticsClient.h"
#include "platform/Bundle.h"
#include "platform/CurlHttpClient.h"
#include "platform/FakePushClient.h"
#include "platform/ObjectStorageClient.h"
#include "platform/UserDefaults.h"
#include "profile/QKLSettingViewModel.h"
#include "profile/QKLUserDetailViewModel.h"
#include "profile/QKLUserProfileViewModel.h"
#include "profile/screens/QKLLogoutFooterView.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/news/NewsTypes.h"
#include "session/QKLLoginManager.h"
#include "shell/QKLGuideManager.h"
#include "shell/screens/MainTabBarController.h"
#include "shell/screens/ShellLinkPresenter.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/QtMainQueue.h"
#include "ui/UiTestSupport.h"  // from tests/
#include "ui/Window.h"

namespace qkl {
namespace {

using devserver::PortalService;

// One account name stands behind two of these ids, so signIn takes the name and the user id apart
// and switches the role when the login answers with the other id.
constexpr int64_t kProfileTeacher = 20001;  // teacher_wang as a teacher of classes 301 and 302
constexpr int64_t kStaff = 20003;    // teacher_wang as school staff
constexpr int64_t kPupil = 20021;    // pupil_zhang

// Keeps the ids of plain events in the order they arrive and drops their attributes, timed events
// and page views, so a test can compare the whole list with the ids it expects.
class RecordingAnalytics : public AnalyticsClient {
 public:
  void start(const std::string&, const std::string&, const std::string&) override {}
  void event(const std::string& id, const std::optional<Attributes>&, std::optional<int64_t>,
             std::optional<int64_t>) override {
    events.push_back(id);
  }
  void beginEvent(const std::string&, const std::optional<std::string>&) override {}
  void endEvent(const std::string&, const std::optional<std::string>&) override {}
  void beginLogPageView(const std::string&) override {}
  void endLogPageView(const std::string&) override {}
  std::vector<std::string> events;
};

// Each test gets a folder, servers and a client of its own. Messages and uploads travel over real
// HTTP to the services of this process; the push client is a fake and there is no account library,
// which is why signIn sends the login over the session instead of filling in the login screen.
class AppProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs in parallel out of each other's folder; the
    // removal that follows clears what an earlier run may have left under the same name.
    dir_ = std::filesystem::temp_directory_path() / ("qkl_app_profile_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The queue that was current before is kept so that TearDown can put it back.
    previousMain_ = MainQueue::setCurrent(main_);
    Bundle::resetMainBundle();
    defaults_ = std::make_shared<UserDefaults>(dir_ / "defaults.json");
    // The guide counts as seen for this version, the same string that fullVersion gets below;
    // change the two together.
    defaults_->setString("1.0.1", QKLGuideManager::kVersionKey);

    devserver::ObjectStorageService::Options storageOptions;
    storageOptions.accessKeyId = "AKIDPROFILETEST01";
    storageOptions.accessKeySecret = "profileTestSecret0123456789ab";
    storageOptions.buckets = {"qkl-images", "qkl-avatars"};
    storage_ = std::make_unique<devserver::ObjectStorageService>(storageOptions);
    const int storagePort = storage_->listen();
    ASSERT_GT(storagePort, 0);
    // A host name and not a numeric address, because the picture URLs carry the bucket in front of
    // the host, as in qkl-avatars.localhost, which the tests check. The port is known only once
    // the storage listens, so this must follow listen().
    storageConfig_.endpoint = "http://localhost:" + std::to_string(storagePort);
    storageConfig_.accessKeyId = storageOptions.accessKeyId;
    storageConfig_.accessKeySecret = storageOptions.accessKeySecret;
    storageConfig_.imageBucket = "qkl-images";
    storageConfig_.avatarBucket = "qkl-avatars";

    devserver::AccountService::Options accountOptions;
    accountOptions.appKey = "app-profile-test-key";
    accounts_ = std::make_shared<devserver::AccountService>(accountOptions);
    devserver::MessageServer::Options options;
    options.bodyKey = devserver::MessageServer::bodyKeyFromBundle().value_or("");
    server_ = std::make_unique<devserver::MessageServer>(options);
    // Built from references to the account service and the message server, so both must exist by
    // now.
    profileService_ = std::make_shared<devserver::ProfileService>(*accounts_, *server_);
    devserver::ProfileService::install(profileService_);
    contacts_ = std::make_unique<devserver::ContactsService>(*server_);
    server_->addService(contacts_->asService());
    // The portal looks a user up through server_ at the time of the call, so it sees the user data
    // as it is then. Its bucket bases derive from the endpoint, port included, so the storage has
    // to be listening already.
    portal_ = std::make_unique<PortalService>([this](int64_t userId) { return server_->userInfo(userId); },
                                              PortalService::bucketBases(storageConfig_.endpoint, "qkl-images"));
    server_->addService(portal_->asService());
    server_->addService(shell_.asService());
    ASSERT_GT(server_->listen(), 0);

    AppDelegate::Options app;
    ::qkl::test::useTestFolder(app.environment, dir_, defaults_);
    // The address needs the port that listen() settled, so the client is set up only after the
    // server runs with its services added.
    app.environment.serverAddresses = std::vector<std::string>{"http://127.0.0.1:" + std::to_string(server_->port())};
    app.environment.makeAccountLibrary = [] { return nullptr; };
    app.environment.makePushClient = [] { return std::make_shared<FakePushClient>(); };
    // The factory holds its own copy of the configuration, taken here, so the endpoint and keys
    // must be filled in before this line; later changes to storageConfig_ would not reach the
    // client.
    app.environment.makeObjectStorageClient = [config = storageConfig_] {
      return std::make_shared<ObjectStorageClient>(config, std::make_shared<CurlHttpClient>());
    };
    app.dataFolder = dir_;
    app.userDefaults = defaults_;
    app.analytics = analytics_;
    app.openExternal = [](const std::string&) {};
    app.fullVersion = "1.0.1";
    // The options are moved into the client, so app must not be read after this.
    delegate_ = std::make_unique<AppDelegate>(std::move(app));
    ASSERT_TRUE(delegate_->didFinishLaunching());
    test::settle();

    picture_ = dir_ / "picked.png";
    // The picture is 4:3, a ratio of about 1.33, well away from the 2.7 the portal test expects,
    // so that test can tell a cropped upload from the picked file itself.
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(0x39, 0xb5, 0x4a));
    ASSERT_TRUE(image.save(QString::fromStdString(picture_.string())));
  }

  // The client goes first, while its servers still answer, and settle runs what its end left on
  // the queue. The queue is handed back and the folder removed last, since the client's data and
  // defaults live in that folder.
  void TearDown() override {
    delegate_.reset();
    test::settle();
    server_->stop();
    storage_->stop();
    MainQueue::setCurrent(previousMain_);
    std::filesystem::remove_all(dir_);
  }

  // Sends over the client's own session and turns the event loop until the request ends, so a test
  // can read the outcome in line. A failure gives a null reply and the error; a completion without
  // a value leaves both empty, so callers check the reply before using it.
  template <class Reply>
  std::pair<std::shared_ptr<Reply>, std::optional<Error>> send(std::shared_ptr<ProtocolStruct> request) {
    std::shared_ptr<Reply> reply;
    std::optional<Error> error;
    bool done = false;
    delegate_->core().session().send<Reply>(std::move(request)).subscribe(
        [&](const std::shared_ptr<Reply>& value) { reply = value; }, [&](const Error& e) {
          error = e;
          done = true;
        },
        [&] { done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    return {reply, error};
  }

  // Signs `name` in at the session level in the role `userId`, then shows the tabs as the sign-in
  // screen would.
  void signIn(const std::string& name, int64_t userId) {
    auto login = std::make_shared<QKLLoginReq>();
    login->setUserName(name);
    login->setPassword("demo123");
    auto [reply, error] = send<QKLLoginRsp>(login);
    ASSERT_TRUE(reply) << (error ? error->reason : "");
    // The login answers with one user id, while the tests ask for teacher_wang both as 20001 and
    // as 20003, so at least one of the two needs this switch. An account whose login already gives
    // the wanted id skips it.
    if (reply->loginUserId() != userId) {
      auto role = std::make_shared<QKLSwitchUserReq>();
      role->setUserId(userId);
      ASSERT_TRUE(send<QKLSwitchUserRsp>(role).first);
    }
    // The store and the login user are set before the signal below, so the tabs are built over
    // this user's data. The store is named after the account, not the role.
    delegate_->core().storage().setUserDB(FakeKeyValueStore::create(name));
    delegate_->core().profile().setLoginUser(server_->userInfo(userId));
    delegate_->core().login().exchangeUI().sendNext(true);
    test::settle();
  }

  // Looked up afresh at each call, so a wait that polls it notices when another screen comes to
  // the front.
  ViewController* top() { return delegate_->window().topViewController(); }

  // This overload reads the client's book and the next one the service's. Both reduce it to a set
  // of user ids, so the two can be compared whatever their groups and order; a person listed in
  // two groups counts once.
  static std::set<int64_t> idsOf(const AddressBookManager& book) {
    std::set<int64_t> ids;
    for (const auto& [id, person] : book.addressMap()) ids.insert(id);
    return ids;
  }
  static std::set<int64_t> idsOf(const QKLAddressBook& book) {
    std::set<int64_t> ids;
    // The group list and each group's person list must be set, as both are dereferenced without a
    // check.
    for (const auto& group : *book.groupList()) {
      for (const auto& person : *group->personList()) ids.insert(person->userId());
    }
    return ids;
  }

  // Fetches the signed-in user's address book and waits for it.
  std::shared_ptr<AddressBookManager> fetchedBook() {
    std::shared_ptr<AddressBookManager> book = delegate_->core().module<AddressBookModule>()->addressBook();
    bool fetched = false;
    // An error ends the wait just as a completion does, so the returned book may be unloaded;
    // callers check hasLoaded() or look for a person they need.
    book->asyncFetch().subscribe([](const bool&) {}, [&](const Error&) { fetched = true; }, [&] { fetched = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fetched; }, 20000));
    return book;
  }

  // Polls for up to ten seconds, as screens come up through the event loop. On a timeout the
  // failure is recorded and the result is null, so the caller has to assert it before use.
  template <class T>
  T* waitForTop() {
    T* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (found = dynamic_cast<T*>(top())) != nullptr; }, 10000))
        << "no " << typeid(T).name() << " on top";
    return found;
  }

  // The view model of the declarative table on top, once it is a T.
  template <class T>
  std::pair<LayoutController*, std::shared_ptr<T>> layoutOnTop() {
    // Several screens are a LayoutController, so the type of the view model tells them apart. The
    // model is set anew at each poll and is null unless the screen in front has a T; callers
    // therefore test the model and not the screen pointer, which may be another table's after a
    // timeout.
    std::shared_ptr<T> model;
    LayoutController* screen = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          screen = dynamic_cast<LayoutController*>(top());
          model = screen ? std::dynamic_pointer_cast<T>(screen->viewModel()) : nullptr;
          return model != nullptr;
        },
        10000))
        << "no table of " << typeid(T).name() << " on top";
    // As a person's next tap comes: after the event loop has turned (a push in the same turn as
    // the one that showed this screen is dropped).
    test::settle();
    return {screen, model};
  }

  // The profile tab, in front.
  std::pair<LayoutController*, std::shared_ptr<QKLUserProfileViewModel>> profileTab() {
    auto* tabs = dynamic_cast<MainTabBarController*>(delegate_->window().rootViewController().get());
    EXPECT_TRUE(tabs);
    // The empty pair has a null model, so the caller's own assertion on the model ends the test.
    if (!tabs) return {};
    // The profile is the last tab whatever the role's number of tabs: with four tabs this selects
    // index 3.
    tabs->setSelectedIndex(static_cast<int>(tabs->viewControllers().size()) - 1);
    test::settle();
    return layoutOnTop<QKLUserProfileViewModel>();
  }

  // Taps the action titled `title` of the action sheet in front.
  void choose(const std::string& title) {
    auto* sheet = waitForTop<AlertController>();
    ASSERT_TRUE(sheet);
    // Titles must match exactly. The loop is left as soon as the action has run, because the
    // action may close the sheet whose list it walks; FAIL is reached only when no title matched.
    for (size_t i = 0; i < sheet->actions().size(); ++i) {
      if (sheet->actions()[i].title == title) return sheet->performAction(i);
    }
    FAIL() << "no \"" << title << "\" on the sheet";
  }

  // Picks the test's picture in the next file dialog, as a person does, once it shows; then
  // confirms the crop screen that follows.
  void pickPictureAndCrop(const std::string& sheetButton = "从相册选取") {
    // The timer is started before the sheet's button is chosen, so the dialog is still answered if
    // it runs an event loop of its own and choose does not return until it closes.
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    // The timer and the path are captured by value, so the handler does not lean on this
    // function's locals.
    QObject::connect(poll, &QTimer::timeout, [poll, file = QString::fromStdString(picture_.string())] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        if (!dialog || !dialog->isVisible()) continue;
        // The dialog leaves a focused name field as it is, and the window may or may not have
        // taken the focus yet: without it, the file is written into the field.
        if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
        dialog->selectFile(file);
        // The path is compared in full, so the dialog is accepted only once it really holds the
        // test's picture and nothing else.
        if (dialog->selectedFiles() != QStringList{file}) return;  // again at the next tick
        // Stopped before the accept, so no further tick can act on the dialog while it closes;
        // deleted later, because the timer is still delivering its signal here.
        poll->stop();
        poll->deleteLater();
        // accept is protected in QFileDialog but public in QDialog. It is virtual, so the call
        // through the base still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();  // the dialog's own, as its button does
        return;
      }
    });
    poll->start();
    choose(sheetButton);
    auto* crop = waitForTop<CropViewController>();
    ASSERT_TRUE(crop);
    crop->done();
  }

  // Members are destroyed in reverse order, so app_ stays first to outlive the Qt objects the
  // others hold.
  test::ApplicationScope app_;
  std::shared_ptr<QtMainQueue> main_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previousMain_;
  std::filesystem::path dir_;
  std::filesystem::path picture_;
  std::shared_ptr<UserDefaults> defaults_;
  std::unique_ptr<devserver::ObjectStorageService> storage_;
  ObjectStorageConfig storageConfig_;
  // Declared ahead of the services built from them, so the account service and the message server
  // are destroyed after those; keep this order.
  std::shared_ptr<devserver::AccountService> accounts_;
  std::unique_ptr<devserver::MessageServer> server_;
  std::shared_ptr<devserver::ProfileService> profileService_;
  std::unique_ptr<devserver::ContactsService> contacts_;
  std::unique_ptr<PortalService> portal_;
  devserver::ShellService shell_;
  std::shared_ptr<RecordingAnalytics> analytics_ = std::make_shared<RecordingAnalytics>();
  std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(AppProfileTest, ANewAvatarReachesTheStorageTheServerAndTheStoredAddressBook) {
  signIn("teacher_wang", kProfileTeacher);
  std::shared_ptr<AddressBookManager> book = fetchedBook();
  ASSERT_TRUE(book->hasLoaded());
  // A book that lists its owner too, as a class's book on the service may.
  auto self = std::make_shared<QKLPerson>();
  self->setUserId(kProfileTeacher);
  self->setName("王老师");
  self->setTel("");
  // She starts without an avatar, so the URL found in the book later can only come from the
  // change.
  self->setAvatarUrl("");
  // The entry goes straight into the first group, past the book's lookup. The map has to be
  // generated again for personWithUID to find her, and the save puts her into the store that is
  // read back at the end.
  book->addressBook()->groupList()->front()->personList()->push_back(self);
  book->generateAddressMap();
  book->save();

  auto [tab, profile] = profileTab();
  ASSERT_TRUE(profile);
  ASSERT_TRUE(profile->select(0, 0, tab)) << "the header opens the own details";
  auto [details, model] = layoutOnTop<QKLUserDetailViewModel>();
  ASSERT_TRUE(model);
  ASSERT_TRUE(model->selectTitled("头像", details));
  pickPictureAndCrop();

  // The prefix stops before the port, which differs from run to run. The rfind from position 0
  // below is a test for starting with it, and a user without an avatar simply keeps the wait
  // going.
  const std::string prefix = "http://qkl-avatars.localhost:";
  // This is the one wait for the whole chain of crop, upload and change request. The checks after
  // it do not wait, so they rely on the client taking the new URL only when the rest is done.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return delegate_->core().profile().loginUser()->avatarURL().value_or("").rfind(prefix, 0) == 0; }, 30000));
  const std::string url = *delegate_->core().profile().loginUser()->avatarURL();
  // The object's key is what follows the last slash: a URL ending in /a.jpg is looked up as a.jpg.
  auto stored = storage_->object("qkl-avatars", url.substr(url.rfind('/') + 1));
  ASSERT_TRUE(stored) << url;
  EXPECT_FALSE(stored->body.empty());
  EXPECT_EQ(server_->userInfo(kProfileTeacher)->avatarURL(), url) << "ChangeUserInfoReq reached the server";
  EXPECT_EQ(book->personWithUID(kProfileTeacher)->avatarUrl(), url);
  // Reads the book back from the store, so the next check speaks for the saved copy and not for
  // the one changed in memory.
  book->loadAddressBook();
  ASSERT_TRUE(book->personWithUID(kProfileTeacher));
  EXPECT_EQ(book->personWithUID(kProfileTeacher)->avatarUrl(), url) << "the stored book has it too";

  // Two classes: the class row lists them on a screen of their own.
  auto [again, detailsModel] = layoutOnTop<QKLUserDetailViewModel>();
  // The details are waited for again above because the sheet, the file dialog and the crop screen
  // were in front in between.
  ASSERT_TRUE(detailsModel->selectTitled("班级", again));
  auto [classes, list] = layoutOnTop<QKLClassListViewModel>();
  ASSERT_TRUE(list);
  EXPECT_EQ(classes->title(), "班级");
  EXPECT_EQ(list->classList().size(), 2u);
  ASSERT_TRUE(list->storage());
  // The list alone would only show that the classes are known; the row count shows that both
  // reached the table.
  EXPECT_EQ(list->storage()->numberOfRowsInSection(0), 2);
}

TEST_F(AppProfileTest, APupilsGenderIsReadOnlyAndTheServerRefusesItsChange) {
  signIn("pupil_zhang", kPupil);
  auto [tab, profile] = profileTab();
  ASSERT_TRUE(profile);
  ASSERT_TRUE(profile->select(0, 0, tab));
  auto [details, model] = layoutOnTop<QKLUserDetailViewModel>();
  ASSERT_TRUE(model);
  const ProfileRow* gender = model->table().rowTitled("性别");
  ASSERT_TRUE(gender);
  EXPECT_FALSE(gender->action) << "the pupil's row takes no tap";

  // Noted before the attempt, so the checks at the end hold whatever gender the demo data gives
  // the pupil.
  const auto before = delegate_->core().profile().loginUser()->gender();
  std::optional<Error> refused;
  bool done = false;
  // Calls the model directly, past the row that takes no tap, so the request does go out and the
  // refusal is the server's.
  model->ModifyUserGender(1).subscribe([](const auto&) {}, [&](const Error& e) {
    refused = e;
    done = true;
  }, [&] { done = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
  ASSERT_TRUE(refused) << "mask 16 is not the pupil's";
  EXPECT_EQ(refused->code, devserver::ProfileService::kNotAllowed);
  EXPECT_EQ(errorMessage(*refused), "当前身份不能修改性别");
  // Both the client's user and the server's record must be as before; a client that changed its
  // copy ahead of the answer would fail here.
  EXPECT_EQ(delegate_->core().profile().loginUser()->gender(), before);
  EXPECT_EQ(server_->userInfo(kPupil)->gender(), before);
}

TEST_F(AppProfileTest, AfterTheFootersSignOutTheNextUserHasHisOwnBookAndCalls) {
  signIn("teacher_wang", kProfileTeacher);
  std::shared_ptr<AddressBookManager> book = fetchedBook();
  ASSERT_TRUE(book->personWithUID(kPupil));
  // Copied now, because the same book object is emptied by the sign-out and filled again for the
  // next user.
  const std::set<int64_t> teachers = idsOf(*book);
  std::shared_ptr<CallPersonsManager> calls = delegate_->core().module<ContactsModule>()->calls();
  calls->addCallPerson(std::make_shared<CallPerson>(book->personWithUID(kPupil), Clock::current().now()));
  // Without a call on record here, the empty list after the next sign-in would prove nothing.
  ASSERT_EQ(calls->getLatestCallPersons().size(), 1u);

  auto [tab, profile] = profileTab();
  ASSERT_TRUE(profile);
  ASSERT_TRUE(profile->select(0, 0, tab));
  auto [detailsOnTop, model] = layoutOnTop<QKLUserDetailViewModel>();
  ASSERT_TRUE(model);
  LayoutController* details = detailsOnTop;  // clang 14 cannot capture a structured binding
  QKLLogoutFooterView* footer = nullptr;
  // findChild searches the whole tree below the view, and the wait allows for a footer that is
  // added after the screen has come up.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (footer = details->view()->findChild<QKLLogoutFooterView*>()) != nullptr; }, 20000));
  QTest::mouseClick(footer->logoutButton(), Qt::LeftButton);
  choose("退出登录");
  ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<QKLLoginController*>(top()) != nullptr; }, 10000))
      << "the sign-out ends at the sign-in screen";
  EXPECT_FALSE(book->hasLoaded()) << "the teacher's book went with her";

  signIn("parent_li", 20011);
  // Asked of the same manager the teacher's call was added to, so it has to follow the change of
  // user.
  EXPECT_TRUE(calls->getLatestCallPersons().empty()) << "the teacher's calls are not the parent's";
  // The result is dropped on purpose: the checks go on with the teacher's pointer and so also
  // require the module to keep one manager for all users.
  fetchedBook();
  ASSERT_TRUE(book->hasLoaded());
  EXPECT_EQ(idsOf(*book), idsOf(*contacts_->addressBook(20011))) << "the parent's own book";
  // Shows that the two books differ, so the equality above cannot be met by the teacher's people
  // left in place.
  EXPECT_NE(idsOf(*book), teachers);
}

TEST_F(AppProfileTest, StaffChangeThePortalPictureWhichThePortalBannersThenShow) {
  signIn("teacher_wang", kStaff);
  auto [tab, profile] = profileTab();
  ASSERT_TRUE(profile);
  ASSERT_TRUE(profile->selectTitled("设置", tab));
  auto [settings, model] = layoutOnTop<QKLSettingViewModel>();
  ASSERT_TRUE(model);
  ASSERT_TRUE(model->selectTitled("学校微门户主页", settings));
  pickPictureAndCrop();

  const int64_t school = server_->userInfo(kStaff)->schoolId();
  // Waits on the portal's own list, which fills when the post arrives; the URL in it then leads to
  // the uploaded object.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !portal_->pictures(school).empty(); }, 30000));
  const std::string url = portal_->pictures(school).front();
  EXPECT_EQ(url.rfind("http://qkl-images.localhost:", 0), 0u) << url;
  auto stored = storage_->object("qkl-images", url.substr(url.rfind('/') + 1));
  ASSERT_TRUE(stored);
  const QImage uploaded = QImage::fromData(QByteArray::fromStdString(stored->body));
  ASSERT_FALSE(uploaded.isNull());
  // The tolerance leaves room for whole pixels: at a width of 320, a height of 118 gives 2.71 and
  // 119 gives 2.69, while the uncropped picture would give 1.33.
  EXPECT_NEAR(static_cast<double>(uploaded.width()) / uploaded.height(), 2.7, 0.05) << "the cropped picture itself";

  auto banners = std::make_shared<QKLGetBannerListReq>();
  banners->setType(1);
  auto [answer, error] = send<QKLGetBannerListRsp>(banners);
  ASSERT_TRUE(answer && answer->bannerList()) << (error ? error->reason : "");
  // Just one banner is expected, the picture posted above, with nothing else beside it.
  ASSERT_EQ(answer->bannerList()->size(), 1u);
  EXPECT_EQ(answer->bannerList()->front()->picUrl(), url);

  // The same post in the teacher's role is refused with the server's text.
  signIn("teacher_wang", kProfileTeacher);
  std::optional<Error> refused;
  bool done = false;
  // The model is the one from the staff's settings screen, held by the test across the second
  // sign-in. The post travels over the session, which is the teacher's by now, so the server
  // judges it by her role.
  model->postPortalBannersWithPhotoUrls({url}).subscribe([](const auto&) {}, [&](const Error& e) {
    refused = e;
    done = true;
  }, [&] { done = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
  ASSERT_TRUE(refused);
  EXPECT_EQ(errorMessage(*refused), "只有学校管理员可以更换门户主页");
}

TEST_F(AppProfileTest, TheAboutRowOpensTheAboutPageInTheBrowser) {
  signIn("parent_li", 20011);
  auto [tab, profile] = profileTab();
  ASSERT_TRUE(profile);
  ASSERT_TRUE(profile->selectTitled("设置", tab));
  auto [settings, model] = layoutOnTop<QKLSettingViewModel>();
  ASSERT_TRUE(model);
  // Drops the events recorded while signing in and opening the settings, so the comparison at the
  // end sees only what the tap brings about.
  analytics_->events.clear();
  ASSERT_TRUE(model->selectTitled("关于QKL", settings));
  // The screen is told by its class name, and top() is tested first because it is dereferenced for
  // that.
  ASSERT_TRUE(QTest::qWaitFor([&] { return top() && ShellLinkPresenter::classNameOf(*top()) == "QKLWebBrowser"; }, 30000))
      << (top() ? ShellLinkPresenter::classNameOf(*top()) : "nothing") << " on top";
  EXPECT_EQ(top()->title(), "关于QKL");
  EXPECT_TRUE(top()->hidesBottomBarWhenPushed());
  ASSERT_TRUE(QTest::qWaitFor([&] { return analytics_->events.size() >= 2; }, 10000));
  // The whole list is compared, so the order counts and an extra event recorded by then fails the
  // test too.
  EXPECT_EQ(analytics_->events, (std::vector<std::string>{"40000_05", "40500_01"}))
      << "the row's event, then the about page's own";
}

}  // namespace
}  // namespace qkl
