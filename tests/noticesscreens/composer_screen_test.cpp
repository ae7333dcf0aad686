// The composer on screen over the development server's notices: each kind published with photo
// files (uploads in order, the new row on top of the open list, the count record), the school
// notice's scope from the receiver chooser, drafts, the text limit, the homework bullet, a
// failed upload and an author whose classes have all graduated; offscreen.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "channels/QKLChannelCenter.h"
#include "common/PhotoPicker.h"
#include "devserver/notices/NoticesService.h"
#include "foundation/ErrorReason.h"
#include "foundation/MainQueue.h"
#include "notices/screens/NoticeScreenServices.h"
#include "notices/screens/NoticeScreens.h"
#include "notices/screens/QKLReceiverListViewController.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/QNSegmentBarItem.h"
#include "notices/screens/QKLSchoolNoticeController.h"
#include "notices/screens/QKLSendNotificationController.h"
#include "platform/FixedTextMeasurer.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "protocol/vq/VqTypes.h"
#include "storage/DraftManager.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "taskqueue/QKLTask.h"
#include "ui/AlertController.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ScreenRegistry.h"
#include "ui/Switch.h"
#include "ui/TextView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Answers at once with an address of the object storage named after the file, or fails for a
// file named "bad*"; logs each upload.
class ComposerUpload : public QKLTask {
 public:
  // The log belongs to the fixture and is only pointed to, so it must outlive the task.
  ComposerUpload(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  const char* archiveClassName() const override { return "ComposerUpload"; }
  QKLTaskSignal resume() override {
    // Logged before the outcome is decided, so a failing upload leaves its line too and the order
    // of attempts can be read from the log.
    log_->push_back("upload " + name_);
    // rfind with position 0 can match only at the start of the name, which makes it a prefix test.
    if (name_.rfind("bad", 0) == 0) return QKLTaskSignal::error(::errorWithCode(-1, std::string("上传失败")));
    // The address has the prefix that options() accepts as a stored photo; with another one the
    // notices service would not recognise the uploaded pictures as its own.
    return QKLTaskSignal::just(std::any(std::string("http://images.localhost:1/") + name_));
  }
  bool clean() override {
    log_->push_back("clean " + name_);
    return true;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class ScriptedPicker : public PhotoPicker {
 public:
  // Hands over the prepared files before returning and does not cut them to maxCount, which is how
  // a test can deliver more photos than were asked for. Set next before the picker is opened.
  void pickPhotos(int64_t maxCount, Completion completion) override {
    asked.push_back(maxCount);
    completion(next);
  }
  std::vector<std::filesystem::path> next;
  std::vector<int64_t> asked;
};

// A person-picker page that the test ticks by hand.
struct FakePage {
  std::shared_ptr<ViewController> screen = std::make_shared<ViewController>();
  // Filled by the chooser through setGroupList; these are the objects it passed, so tests can
  // compare them with the reply by pointer.
  std::shared_ptr<NoticeScreenServices::Groups> groups;
  // What the chooser asked to have ticked, kept apart from chosen, which the test sets and the
  // chooser reads back.
  NoticeScreenServices::Members marked;
  NoticeScreenServices::Members chosen;
  // The chooser's callback for a changed count. A test sets chosen and all itself and then calls
  // this, since nothing here derives one from the other.
  std::function<void(size_t)> changed;
  bool all = false;
};

std::shared_ptr<QKLMember> member(int64_t id, std::string name, bool isGroup) {
  auto m = std::make_shared<QKLMember>();
  m->setUserId(id);
  m->setName(std::move(name));
  m->setIsGroup(isGroup);
  return m;
}

std::shared_ptr<QKLGroupV2> group(std::string name, std::vector<std::shared_ptr<QKLMember>> members) {
  auto g = std::make_shared<QKLGroupV2>();
  g->setGroupName(std::move(name));
  g->setMemberList(std::make_shared<std::vector<std::shared_ptr<QKLMember>>>(std::move(members)));
  return g;
}

class ComposerScreenTest : public ::testing::Test {
 protected:
  // The service is built on the server, so server_ has to stay declared before it.
  ComposerScreenTest() : server_(devserver::MessageServer::Options{}), service_(server_, options()) {
    QKLStorageManager::Environment environment;
    environment.libraryFolder = std::filesystem::path(dir_.path().toStdString()) / "library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    // The user store is an in-memory one set directly, so drafts and receiver lists live as long
    // as storage_ and a test can reopen a composer over them.
    storage_->setUserDB(FakeKeyValueStore::create("user"));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "bad.jpg"}) photo(name);
    // The default receiver list has one staff group and one class group, two members each, with
    // the ids that options() names as valid receivers.
    auto reply = std::make_shared<QKLGetReceiverListRsp>();
    reply->setOrganizations(std::make_shared<NoticeScreenServices::Groups>(NoticeScreenServices::Groups{
        group("教务处", {member(30001, "赵老师", false), member(30002, "钱老师", false)})}));
    reply->setClasses(std::make_shared<NoticeScreenServices::Groups>(NoticeScreenServices::Groups{
        group("三年级", {member(301, "三年级一班", true), member(302, "三年级二班", true)})}));
    receiverReply_ = reply;
  }
  ~ComposerScreenTest() override {
    // The screens are let go and pending events run while the stores, logs and lists they refer to
    // still exist; left to member destruction, late events could reach fields already gone.
    window_.setRootViewController(nullptr);
    test::settle();
  }

  static devserver::NoticesService::Options options() {
    devserver::NoticesService::Options o;
    o.photoUrl = [](int i) { return "http://images.localhost:1/" + std::to_string(i) + ".jpg"; };
    o.isStoredPhoto = [](const std::string& url) { return url.rfind("http://images.localhost:1/", 0) == 0; };
    o.receiverIds = [] { return std::set<int64_t>{30001, 30002, 301, 302}; };
    return o;
  }

  // Makes the file only when it is missing, so repeated calls give the same path. After a test
  // removes a file, calling this again with that name would bring it back.
  std::filesystem::path photo(const std::string& name) {
    const auto path = std::filesystem::path(dir_.path().toStdString()) / name;
    if (!std::filesystem::exists(path)) {
      QImage image(8, 8, QImage::Format_RGB32);
      image.fill(Qt::green);
      image.save(QString::fromStdString(path.string()), "JPG");
    }
    return path;
  }

  // Each call makes a separate set of services with its own receiver list manager, but storage,
  // channels, logs and the notices service are the fixture's and shared between them.
  NoticeScreenServices services(int64_t viewer) {
    NoticeScreenServices s;
    s.models.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      requests_.push_back(request->command());
      // The receiver list comes from receiverReply_ and not from the service, so a test can set it
      // to null and get a 500 instead.
      if (request->command() == "GetReceiverListReq") {
        if (!receiverReply_) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, 500, "服务器开小差了", {}});
        return Signal<std::shared_ptr<ProtocolStruct>>::just(receiverReply_);
      }
      // The request is encoded and answered at once in the same process, so publishing stores a
      // real notice that a later request can read back.
      auto reply = service_.handle(request->command(), request->encode(), viewer);
      // The service reports failure by a code other than 0; here it becomes the signal's error, as
      // the screens would get it from a real sender.
      if (reply.code != 0) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
    };
    auto me = server_.userInfo(viewer);
    s.models.currentUser = [me] { return me; };
    s.models.storage = storage_.get();
    s.models.channels = &channels_;
    s.models.metrics = {std::make_shared<FixedTextMeasurer>(14, 17), 375};
    s.models.statistic = [this](const std::string& id, const std::map<std::string, std::string>&) { events_.push_back(id); };
    s.models.fetchClassList = [this] { return Signal<std::shared_ptr<NoticeServices::ClassList>>::just(classes_); };
    // Takes a copy of the sender made above, so this line has to stay after the assignment of
    // send.
    s.models.receiverList = QKLReceiverListManager::create(s.models.send, [this] { return storage_->userDB(); });
    s.models.makeUploadTask = [this](const std::filesystem::path& file) {
      return std::make_shared<ComposerUpload>(file.filename().string(), &log_);
    };
    s.models.fakeRemoteNotice = [this](std::shared_ptr<VQCount> count) { counts_.push_back(count); };
    s.photos = picker_;
    s.makeClassPicker = [this](const NoticeScreenServices::ClassInfos& selected,
                               std::function<void(const NoticeScreenServices::ClassInfos&)> chosen) {
      // Keeps both sides of the exchange: the classes the composer passed as already chosen, and
      // its callback, which chooseClasses calls in place of a person tapping.
      preselected_ = selected;
      classChosen_ = std::move(chosen);
      return std::make_shared<ViewController>();
    };
    s.makePersonPage = [this] {
      // Held by the fixture and by the lambdas below, so a test can reach the page through pages_
      // in the order of creation.
      auto page = std::make_shared<FakePage>();
      pages_.push_back(page);
      NoticeScreenServices::PersonPage made;
      made.screen = page->screen;
      made.setGroupList = [page](std::shared_ptr<NoticeScreenServices::Groups> groups) { page->groups = groups; };
      made.selectPersons = [page](NoticeScreenServices::Members members) {
        page->marked = members;
        // Marking reports a count only once the page has groups and a listener, so the order in
        // which the chooser fills the page makes a difference.
        if (page->groups && !page->groups->empty() && page->changed) page->changed(members.size());
      };
      made.setSelectionChanged = [page](std::function<void(size_t)> changed) { page->changed = std::move(changed); };
      made.getSelectedPerson = [page] { return page->chosen; };
      made.isAllPersonSelectd = [page] { return page->all; };
      return made;
    };
    return s;
  }

  // The notice list with the composer of `kind` pushed over it.
  std::shared_ptr<QKLSendNotificationController> open(int64_t viewer, int64_t kind) {
    // Registration comes first, because the list here and the composers in push() are both created
    // by name from this registry.
    registerNoticeScreens(registry_, services(viewer));
    list_ = std::dynamic_pointer_cast<QKLSchoolNoticeController>(registry_.instantiate("QKLSchoolNoticeController"));
    navigation_ = std::make_shared<NavigationController>(list_);
    window_.setRootViewController(navigation_);
    window_.show();
    test::settle();
    return push(kind);
  }
  std::shared_ptr<QKLSendNotificationController> push(int64_t kind) {
    auto composer = std::dynamic_pointer_cast<QKLSendNotificationController>(registry_.instantiate("QKLSendNotificationController"));
    // The kind is set before the push, so it is there when the screen loads: 0 is homework, 1 a
    // school notice, 2 a class notice.
    composer->setRouteValue("notificationType", RouteValue(kind));
    navigation_->pushViewController(composer, false);
    test::settle();
    return composer;
  }
  // Null both when nothing is presented and when the presented screen is not an alert, so tests
  // use it to check that no alert is up.
  AlertController* alert() const { return dynamic_cast<AlertController*>(navigation_->presentedViewController()); }
  void chooseClasses(QKLSendNotificationController& composer, std::vector<int64_t> ids) {
    composer.didSelectRow(*composer.tableView(), {0, 0});
    test::settle();
    // A failed ASSERT leaves only this helper, and the calling test goes on; it would then fail at
    // its own checks of the receivers.
    ASSERT_TRUE(classChosen_) << "row 0 opens the class picker";
    NoticeScreenServices::ClassInfos chosen;
    for (int64_t id : ids) chosen.push_back(server_.data().classInfo(id, false));
    classChosen_(chosen);
    navigation_->popViewController(false);
    test::settle();
  }
  // Reads the receiver row through its accessible name; a missing cell gives an empty text, which
  // matches none of the expected lines.
  std::string receiverLine(QKLSendNotificationController& composer) {
    auto* cell = composer.tableView()->cellForRow({0, 0});
    return cell ? cell->accessibleName().toStdString() : "";
  }

  test::ApplicationScope app_;
  // Declared ahead of the storage, so the folder is removed only after the storage using it has
  // been destroyed.
  QTemporaryDir dir_;
  devserver::MessageServer server_;
  devserver::NoticesService service_;
  std::unique_ptr<QKLStorageManager> storage_;
  QKLChannelCenter channels_;
  ScreenRegistry registry_;
  std::shared_ptr<ScriptedPicker> picker_ = std::make_shared<ScriptedPicker>();
  // Two classes by default. The initializer reads server_, which therefore has to be declared
  // above; tests change this list before opening a composer.
  std::shared_ptr<NoticeServices::ClassList> classes_ = std::make_shared<NoticeServices::ClassList>(
      NoticeServices::ClassList{server_.data().classInfo(301, false), server_.data().classInfo(302, false)});
  std::shared_ptr<QKLGetReceiverListRsp> receiverReply_;
  std::vector<std::string> requests_;
  std::vector<std::string> events_;
  std::vector<std::string> log_;
  std::vector<std::shared_ptr<VQCount>> counts_;
  NoticeScreenServices::ClassInfos preselected_;
  std::function<void(const NoticeScreenServices::ClassInfos&)> classChosen_;
  std::vector<std::shared_ptr<FakePage>> pages_;
  std::shared_ptr<QKLSchoolNoticeController> list_;
  std::shared_ptr<NavigationController> navigation_;
  // Declared last and so destroyed first, before the screens, registry and stores above it.
  Window window_;
};

TEST_F(ComposerScreenTest, AClassNoticeWithTwoPhotosIsPublishedOnTopOfTheOpenList) {
  auto composer = open(20001, 2);
  EXPECT_EQ(composer->title(), "发通知");
  EXPECT_FALSE(composer->sendButton()->enabled) << "no receiver yet";
  EXPECT_EQ(receiverLine(*composer), "尚未选择班级");
  chooseClasses(*composer, {301, 302});
  EXPECT_TRUE(composer->sendButton()->enabled);
  EXPECT_EQ(receiverLine(*composer), "三年级一班、三年级二班");

  composer->textView()->insertPlainText(QStringLiteral("明天下午春游，请带好水杯。"));
  composer->addImageViewSelected();
  test::settle();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->actions().front().title, "相册") << "no camera on a desktop";
  // Set before the action is performed, because the scripted picker answers during that call.
  picker_->next = {photo("a.jpg"), photo("b.jpg")};
  alert()->performAction(0);
  test::settle();
  // The picker is asked for the places left: the limit of 3 less the 0 photos already there.
  EXPECT_EQ(picker_->asked, (std::vector<int64_t>{3}));
  EXPECT_EQ(composer->addImageView()->imageItemsCounts(), 2);
  composer->parentsHelpSwitchBtn()->setOn(true);

  // Taken after the list has loaded, so the later comparison counts only the row added by
  // publishing. The list is not fetched again by the test.
  const int64_t rowsBefore = list_->viewModel()->notificationCount();
  composer->send();
  test::settle();
  EXPECT_EQ(log_, (std::vector<std::string>{"upload a.jpg", "upload b.jpg"}));
  EXPECT_EQ(navigation_->topViewController(), list_) << "a published notice closes the composer";
  // Checked at the end of the log because opening and choosing may have recorded other events
  // before it.
  EXPECT_EQ(events_.back(), "21000_01");
  ASSERT_EQ(counts_.size(), 1u);
  EXPECT_EQ(counts_[0]->key(), "main.classNotice");
  EXPECT_EQ(counts_[0]->content(), "明天下午春游，请带好水杯。");
  ASSERT_EQ(list_->viewModel()->notificationCount(), rowsBefore + 1);
  auto top = list_->viewModel()->cellModelForIndexpath(0);
  ASSERT_TRUE(top);
  ASSERT_TRUE(top->photoUrls());
  // The addresses come in the order of the picked files, so the uploads' results were joined to
  // the notice in that order.
  EXPECT_EQ(*top->photoUrls(), (std::vector<std::string>{"http://images.localhost:1/a.jpg", "http://images.localhost:1/b.jpg"}));
  EXPECT_FALSE(DraftManager(*storage_).getDraftOfNotificationWithType(2)) << "no draft after publishing";
}

// The path runs from the receiver row to the chooser, back to the composer, and through the
// service, where the scope is finally read as a notice type.
TEST_F(ComposerScreenTest, ASchoolNoticeToAllStaffAndOneClassGoesOutAsType4) {
  auto composer = open(20003, 1);
  EXPECT_EQ(receiverLine(*composer), "尚未选择收件人");
  composer->didSelectRow(*composer->tableView(), {0, 0});
  test::settle();
  auto chooser = std::dynamic_pointer_cast<QKLReceiverListViewController>(navigation_->topViewController());
  ASSERT_TRUE(chooser);
  // The chooser makes one page for staff and one for classes, in that order, so pages_[0] is staff
  // and pages_[1] classes below.
  ASSERT_EQ(pages_.size(), 2u);
  EXPECT_TRUE(chooser->doneButton()->enabled) << "both lists loaded";
  ASSERT_TRUE(pages_[0]->groups && pages_[1]->groups);
  EXPECT_EQ(pages_[0]->groups->size(), 1u);
  EXPECT_NE(pages_[0]->groups->front(), receiverReply_->organizations()->front()) << "the chooser ticks copies";
  // The segment bar: a green line centred under the chosen title, a grey line along its bottom.
  ASSERT_TRUE(chooser->indicator() && chooser->separator());
  EXPECT_TRUE(chooser->indicator()->isVisible());
  EXPECT_EQ(chooser->indicator()->backgroundColor(), QColor(0x19, 0xA1, 0x52));
  EXPECT_EQ(chooser->indicator()->width(), 68);
  const QRect first = chooser->barItem(0)->geometry();
  // One pixel of tolerance, since the centre of an integer rectangle is rounded when its width is
  // even.
  EXPECT_NEAR(chooser->indicator()->geometry().center().x(), first.center().x(), 1);
  EXPECT_EQ(chooser->indicator()->geometry().bottom(), first.bottom());
  EXPECT_TRUE(chooser->separator()->isVisible());
  EXPECT_EQ(chooser->separator()->backgroundColor(), QColor(0xEE, 0xEE, 0xEE));
  chooser->didSelectItem(1);
  EXPECT_NEAR(chooser->indicator()->geometry().center().x(), chooser->barItem(1)->geometry().center().x(), 1);

  // The choice and the all flag are in place before changed is called, so the chooser finds them
  // whether it reads them then or at finish().
  pages_[0]->chosen = *pages_[0]->groups->front()->memberList();
  pages_[0]->all = true;
  pages_[0]->changed(2);
  pages_[1]->chosen = {pages_[1]->groups->front()->memberList()->at(0)};
  pages_[1]->changed(1);
  // The label uses the counts reported through changed, 2 and 1, while the composer's line after
  // finish() also reflects the staff page's all flag.
  EXPECT_EQ(chooser->selectedCountlabel()->text().toStdString(), "已选择教职工2人，班级1个");
  chooser->finish();
  test::settle();
  EXPECT_EQ(navigation_->topViewController(), composer);
  EXPECT_EQ(receiverLine(*composer), "全部教职工和1个班级");

  composer->textView()->insertPlainText(QStringLiteral("周五下午全体教师开会。"));
  picker_->next = {photo("c.jpg"), photo("d.jpg")};
  composer->addImageViewSelected();
  test::settle();
  alert()->performAction(0);
  test::settle();
  composer->send();
  test::settle();
  EXPECT_EQ(log_, (std::vector<std::string>{"upload c.jpg", "upload d.jpg"}));
  ASSERT_EQ(counts_.size(), 1u);
  EXPECT_EQ(counts_[0]->key(), "main.schoolNotice");
  auto top = list_->viewModel()->cellModelForIndexpath(0);
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->isSchoolNotice());
  ASSERT_TRUE(top->contentString());
  EXPECT_EQ(top->contentString()->text, "周五下午全体教师开会。");
  // Read back from the server: the notice went out to all staff and class 301.
  auto request = std::make_shared<QKLGetNoticeListByAPPReq>();
  auto page = std::dynamic_pointer_cast<QKLGetNoticeListByAPPRsp>(
      service_.handle("GetNoticeListByAPPReq", request->encode(), 20003).body);
  ASSERT_TRUE(page && page->noticeList() && !page->noticeList()->empty());
  auto school = page->noticeList()->front()->schoolNotice();
  ASSERT_TRUE(school);
  // All staff together with some of the classes gives type 4; one class of the two was chosen, so
  // this is not the whole school.
  EXPECT_EQ(school->noticeType(), 4);
}

TEST_F(ComposerScreenTest, TheChoosersPageTitleTurnsGreenWithItsPage) {
  open(20003, 1);
  // Created directly and not from the composer's receiver row, so no choice is passed in and only
  // the segment bar is under test.
  auto chooser = QKLReceiverListViewController::instantiate(services(20003));
  navigation_->pushViewController(chooser, false);
  test::settle();
  // Reads the colours anew at each call. An item of another type gives an invalid colour, which
  // equals neither green nor grey and fails the comparison.
  const auto titleColours = [&] {
    std::vector<QColor> colours;
    for (int i = 0; i < 2; ++i) {
      auto* item = dynamic_cast<QNSegmentBarItem*>(chooser->barItem(i));
      colours.push_back(item ? item->titleLabel()->textColor() : QColor());
    }
    return colours;
  };
  const QColor green = colorWithRGB(0x39B54A);
  const QColor grey = colorWithRGB(0x333333);
  EXPECT_EQ(titleColours(), (std::vector<QColor>{green, grey}));
  chooser->didSelectItem(1);
  EXPECT_EQ(chooser->selectedIndex(), 1);
  EXPECT_EQ(titleColours(), (std::vector<QColor>{grey, green})) << "at once, with no layout in between";
  chooser->didSelectItem(0);
  EXPECT_EQ(titleColours(), (std::vector<QColor>{green, grey}));
}

TEST_F(ComposerScreenTest, ChooserKeepsDoneDisabledUntilTheListsLoad) {
  // Must precede the opening of the screens, since the sender looks at this field whenever a
  // receiver list is requested.
  receiverReply_ = nullptr;  // the receiver list cannot be read
  auto composer = open(20003, 1);
  auto chooser = QKLReceiverListViewController::instantiate(services(20003));
  navigation_->pushViewController(chooser, false);
  test::settle();
  EXPECT_FALSE(chooser->doneButton()->enabled);
  bool handed = false;
  chooser->setFinishedSelectedReceivers([&handed](auto&&...) { handed = true; });
  // Called directly, past the disabled button, so finish() itself has to refuse while the lists
  // are not loaded.
  chooser->finish();
  EXPECT_FALSE(handed) << "an empty choice would read as the whole school";
}

TEST_F(ComposerScreenTest, HomeworkForOneClassIsChosenAtOnceAndReturnAddsABullet) {
  // Shortens the shared list in place before the composer asks for it. With two classes the author
  // would have to choose, as in the class notice test.
  classes_->pop_back();  // only class 301
  auto composer = open(20001, 0);
  EXPECT_EQ(composer->title(), "布置作业");
  EXPECT_TRUE(composer->sendButton()->enabled) << "the one class is chosen at once";
  auto* cell = composer->tableView()->cellForRow({0, 0});
  ASSERT_TRUE(cell);
  // The prepared opening text is kept, bullet included, so the next check compares only what
  // typing and Return add to it.
  const std::string start = composer->textView()->textString();
  EXPECT_NE(start.find("作业：\n• "), std::string::npos) << start;

  QTextCursor end = composer->textView()->textCursor();
  // The cursor is moved to the end explicitly, because the bullet is added only for a Return typed
  // there.
  end.movePosition(QTextCursor::End);
  composer->textView()->setTextCursor(end);
  composer->textView()->insertPlainText(QStringLiteral("抄写生字"));
  QTest::keyClick(composer->textView(), Qt::Key_Return);
  EXPECT_EQ(composer->textView()->textString(), start + "抄写生字\n• ");
  QTextCursor middle = composer->textView()->textCursor();
  middle.setPosition(2);
  composer->textView()->setTextCursor(middle);
  QTest::keyClick(composer->textView(), Qt::Key_Return);
  // One bullet from the opening text and one from the first Return; a third would mean that the
  // Return at position 2 had added its own.
  EXPECT_EQ(composer->textView()->toPlainText().count(QStringLiteral("•")), 2) << "a plain line break in the middle";

  composer->send();
  test::settle();
  auto published = service_.publishedHomework();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]->classInfos()->size(), 1u);
  ASSERT_EQ(counts_.size(), 1u);
  EXPECT_EQ(counts_[0]->key(), "main.homework");
  EXPECT_EQ(events_.back(), "20300_01");
}

// The limit is 501 characters, counted with the insertion: 500 + 1 is taken and 501 + 1 refused,
// 499 + 3 = 502 is refused without keeping a part, and 499 + 2 = 501 is taken.
TEST_F(ComposerScreenTest, TextLimitMeasuresTheTextAfterTheChange) {
  auto composer = open(20001, 2);
  TextView* text = composer->textView();
  struct Case {
    int before;
    QString insert;
    bool taken;
  } cases[] = {
      {500, QStringLiteral("字"), true},      // reaches 501
      {501, QStringLiteral("字"), false},     // one more is refused
      {499, QStringLiteral("一二三"), false},  // a paste past the limit is refused whole
      {499, QStringLiteral("一二"), true},
  };
  for (const Case& c : cases) {
    // Replaces the text left by the previous case, so each one starts from its own length.
    text->setTextString(std::string(static_cast<size_t>(c.before), 'a'));
    QTextCursor end = text->textCursor();
    end.movePosition(QTextCursor::End);
    text->setTextCursor(end);
    text->insertPlainText(c.insert);
    test::settle();
    // Lengths are taken in code points through toUcs4, so a character needing two UTF-16 units
    // would count as one.
    const int expected = c.taken ? c.before + static_cast<int>(c.insert.toUcs4().size()) : c.before;
    EXPECT_EQ(text->toPlainText().toUcs4().size(), expected) << c.before << " + " << c.insert.toStdString();
    EXPECT_EQ(alert() != nullptr, !c.taken);
    if (alert()) {
      EXPECT_EQ(alert()->message(), "您输入的字数过多");
      // The alert has to be closed before the next case, which otherwise would find it still
      // presented and fail when its text is accepted.
      alert()->performAction(0);
      test::settle();
    }
  }
  // The last case left 501 characters, exactly at the limit, so one deletion gives 500.
  text->textCursor().deletePreviousChar();
  EXPECT_EQ(text->toPlainText().size(), 500) << "deleting is always allowed";
}

TEST_F(ComposerScreenTest, DraftKeepsTextAndPhotosAndSkipsAGoneFile) {
  auto composer = open(20001, 2);
  // The spaces around the text are there to be trimmed: the draft is expected without them.
  composer->textView()->insertPlainText(QStringLiteral("  草稿内容  "));
  composer->addPhotos({photo("a.jpg"), photo("b.jpg")});
  // Leaving the screen is what stores the draft; the test then drops its own hold and lets pending
  // work run before reading it.
  navigation_->popViewController(false);
  composer.reset();
  test::settle();
  auto draft = DraftManager(*storage_).getDraftOfNotificationWithType(2);
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->content, "草稿内容");
  EXPECT_EQ(draft->imgUrls.size(), 2u);

  // The draft still names this file, so reopening has to check each path. Do not call
  // photo("b.jpg") again below, as it would create the file anew.
  std::filesystem::remove(photo("b.jpg"));
  composer = push(2);
  EXPECT_EQ(composer->textView()->textString(), "草稿内容");
  EXPECT_EQ(composer->assets(), (std::vector<std::filesystem::path>{photo("a.jpg").string()})) << "the gone file is skipped";
  EXPECT_EQ(composer->addImageView()->imageItemsCounts(), 1);

  // Emptied and left: the draft read at opening goes.
  composer->textView()->setTextString("");
  // The draft holds text and a photo, so both have to go before the composer counts as empty;
  // index 0 is the one photo restored.
  composer->addImageView(*composer->addImageView(), 0);
  navigation_->popViewController(false);
  test::settle();
  EXPECT_FALSE(DraftManager(*storage_).getDraftOfNotificationWithType(2));
}

// The second call offers b, c and d to a list holding a and b: b is already there, c takes the
// third place, and d finds none left.
TEST_F(ComposerScreenTest, PickerAddsOnlyNewPhotosUpToThree) {
  auto composer = open(20001, 2);
  composer->addPhotos({photo("a.jpg"), photo("b.jpg")});
  composer->addPhotos({photo("b.jpg"), photo("c.jpg"), photo("d.jpg")});
  EXPECT_EQ(composer->assets(),
            (std::vector<std::filesystem::path>{photo("a.jpg"), photo("b.jpg"), photo("c.jpg")}));
  EXPECT_EQ(composer->addImageView()->imageItemsCounts(), 3);
}

// A file dialog cannot refuse the fourth photo: the first ones are kept and the person is told.
TEST_F(ComposerScreenTest, PhotosBeyondTheLimitAreLeftOutWithTheLimitsMessage) {
  auto composer = open(20001, 2);
  composer->addPhotos({photo("a.jpg")});
  composer->addImageViewSelected();
  test::settle();
  picker_->next = {photo("b.jpg"), photo("c.jpg"), photo("d.jpg")};
  alert()->performAction(0);
  test::settle();
  // One photo is there, so 3 - 1 = 2 are asked for, yet the picker delivers 3. The composer
  // therefore has to apply the limit itself: b and c are kept, d is left out.
  EXPECT_EQ(picker_->asked, (std::vector<int64_t>{2}));
  EXPECT_EQ(composer->assets(),
            (std::vector<std::filesystem::path>{photo("a.jpg"), photo("b.jpg"), photo("c.jpg")}));
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(), "最多可选3张图片");
  ASSERT_EQ(alert()->actions().size(), 1u);
  EXPECT_EQ(alert()->actions().front().title, "确定");
}

TEST_F(ComposerScreenTest, AFailedUploadKeepsTheScreenAndCleansTheStagedFiles) {
  auto composer = open(20001, 2);
  chooseClasses(*composer, {301});
  composer->textView()->insertPlainText(QStringLiteral("通知"));
  // The good file comes first, so by the time the second upload fails there is a finished one
  // whose staged copy has to be cleaned.
  composer->addPhotos({photo("a.jpg"), photo("bad.jpg")});
  composer->send();
  test::settle();
  EXPECT_EQ(navigation_->topViewController(), composer);
  EXPECT_EQ(composer->assets().size(), 2u);
  EXPECT_EQ(composer->textView()->textString(), "通知");
  EXPECT_TRUE(counts_.empty());
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "clean a.jpg"), 1) << "staged copies go after a failed send";

  // Sending again uploads every photo again.
  log_.clear();
  composer->send();
  test::settle();
  EXPECT_EQ(log_.front(), "upload a.jpg");
}

TEST_F(ComposerScreenTest, SendWithoutReceiversOrContentAlerts) {
  auto composer = open(20001, 2);
  // Called directly although the button is disabled without a receiver, so send() has to check by
  // itself. Receivers are checked before the content, as the first message shows.
  composer->send();
  test::settle();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(), "您尚未选择班级");
  alert()->performAction(0);
  test::settle();
  chooseClasses(*composer, {301});
  // Spaces and a line break alone count as no content, so a plain test for an empty string would
  // not be enough.
  composer->textView()->insertPlainText(QStringLiteral(" \n "));
  composer->send();
  test::settle();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(), "您尚未输入任何内容");
}

TEST_F(ComposerScreenTest, AnAuthorWhoseClassesAllGraduatedIsToldAndTheScreenCloses) {
  auto graduated = std::make_shared<QKLClassInfoExtension>();
  graduated->setClassId(299);
  graduated->setClassName("六年级一班");
  graduated->setIsGraduate(true);
  // The list is replaced before the composer opens and holds only a graduated class: it is not
  // empty, so the composer has to look at the flag of its entries.
  classes_ = std::make_shared<NoticeServices::ClassList>(NoticeServices::ClassList{graduated});
  auto composer = open(20001, 2);
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->alertTitle(), "您的所有班级已经毕业了");
  // Dismissing the alert closes the composer, which leaves the notice list on top.
  alert()->performAction(0);
  test::settle();
  EXPECT_EQ(navigation_->topViewController(), list_);
}

}  // namespace
}  // namespace qkl
