// The activity screens on screen over the development server's activity service: publishing from
// the list to the invitation page and back past the form, opening by link (one record, no join
// button before the first load), read-only users, the author's edit (cover kept, no upload) and
// deletion, school staff's statistics down to one class, the class row's pickers by role, the
// comment bar's drafts and the comment rows' menu; offscreen.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QDateTime>
#include <QTest>
#include <QThread>

#include "activity/ActivityTestServer.h"
#include "activity/QKLActivityManager.h"
#include "common/screens/FeatureGuideView.h"
#include "platform/UserDefaults.h"
#include "activity/screens/ActivityScreenServices.h"
#include "activity/screens/ActivityScreens.h"
#include "activity/screens/QKLActivityCell.h"
#include "activity/screens/QKLActivityController.h"
#include "circlemodel/QKLFeedManager.h"
#include "activity/screens/QKLActivityFeedLayoutManager.h"
#include "activity/screens/QKLActivityInfoView.h"
#include "activity/screens/QKLActivityEditController.h"
#include "activity/screens/QKLActivityListController.h"
#include "activity/screens/QKLActivityStatisticsController.h"
#include "activity/screens/QKLInviteController.h"
#include "common/screens/QKLDatePickerView.h"
#include "common/screens/JSMessageInputView.h"
#include "common/screens/QKLRatioView.h"
#include "common/PhotoPicker.h"
#include "common/RouteValue.h"
#include "platform/DevicePermissions.h"
#include "common/screens/PhotoBrowser.h"
#include "common/screens/QKLTouchedImageView.h"
#include "common/screens/FeedCells.h"
#include "common/screens/StatusOverlay.h"
#include "common/screens/QNTipView.h"
#include "common/screens/ViewTips.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "storage/DraftManager.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "ui/Accessibility.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ScreenRegistry.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

using testing::ActivityTestServer;
using testing::kParentOf301;
using testing::kParentOf302;
using testing::kStaff;
using testing::kTeacher;

// Stands in for the class circle's writer: keeps the route values it is given.
class FakeWriter : public ViewController, public RouteTarget {
 public:
  void setRouteValue(const std::string& name, const RouteValue& value) override {
    if (name == "actID" && std::holds_alternative<int64_t>(value)) actId = std::get<int64_t>(value);
  }
  int64_t actId = 0;
};

// Stands in for the class and person pickers: keeps the ids it was handed and the answer it gives
// the form, which the test gives for the user.
class FakePicker : public ViewController {
 public:
  std::vector<int64_t> preset;
  std::function<void(std::vector<std::shared_ptr<QKLClassInfo>>)> classesChosen;
  std::function<void(std::vector<std::shared_ptr<QKLMember>>)> membersChosen;
};

std::shared_ptr<QKLMember> classMember(int64_t classId) {
  auto member = std::make_shared<QKLMember>();
  member->setUserId(classId);
  member->setName(ActivityTestServer::classInfo(classId)->className_().value_or(""));
  return member;
}

// A device whose camera is present or not, and whose photos are open.
class CameraPermissions : public DevicePermissions {
 public:
  explicit CameraPermissions(bool camera) : camera_(camera) {}
  AuthorizationStatus authorizationStatus(DeviceResource resource) const override {
    if (resource == DeviceResource::kCamera && !camera_) return AuthorizationStatus::kNotAvailable;
    return AuthorizationStatus::kAuthorized;
  }

 private:
  bool camera_;
};

// Hands out one picture file, counting how often it was asked.
class OnePhotoPicker : public PhotoPicker {
 public:
  void pickPhotos(int64_t maximum, Completion done) override {
    ++asked;
    lastMaximum = maximum;
    done({});
  }
  int asked = 0;
  int64_t lastMaximum = 0;
};

class ActivityScreensTest : public ::testing::Test {
 protected:
  ActivityScreensTest() {
    services_.model = server_.services();
    // Each request is answered at once by the service, as the signed-in user.
    services_.model.sender = [this](std::shared_ptr<ProtocolStruct> request) {
      commands_.push_back(request->command());
      sent_.push_back(request);
      auto reply = server_.call(request);
      if (reply.code != 0) {
        return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
      }
      auto decoded = request->newResponse();
      decoded->decode(reply.body->encode());
      return Signal<std::shared_ptr<ProtocolStruct>>::just(decoded);
    };
    services_.model.upload = [this](const RgbImage&) {
      commands_.push_back("upload");
      return Signal<std::string>::just(std::string("http://images.localhost:1/cover.jpg"));
    };
    services_.model.fetchClasses = [] {
      return Signal<ActivityServices::ClassList>::just(
          {ActivityTestServer::classInfo(301), ActivityTestServer::classInfo(302)});
    };
    services_.model.statistic = [this](const std::string& id, const std::map<std::string, std::string>&) {
      events_.push_back(id);
    };
    services_.model.fetchSchoolClasses = [] {
      return Signal<ActivityServices::MemberList>::just({classMember(301), classMember(302)});
    };
    services_.makeClassPicker = [this](const std::vector<std::shared_ptr<QKLClassInfo>>& selected,
                                       std::function<void(std::vector<std::shared_ptr<QKLClassInfo>>)> chosen) {
      auto picker = std::make_shared<FakePicker>();
      for (const auto& info : selected) picker->preset.push_back(info->classId());
      picker->classesChosen = std::move(chosen);
      pickersMade_.push_back("class");
      return picker;
    };
    services_.makePersonPicker = [this](const std::vector<std::shared_ptr<QKLMember>>& selected,
                                        std::function<void(std::vector<std::shared_ptr<QKLMember>>)> chosen) {
      auto picker = std::make_shared<FakePicker>();
      for (const auto& member : selected) picker->preset.push_back(member->userId());
      picker->membersChosen = std::move(chosen);
      pickersMade_.push_back("person");
      return picker;
    };
    store_ = KeyValueStore::openAt(std::filesystem::path(dir_.path().toStdString()), "user");
    QKLStorageManager::Environment environment;
    environment.libraryFolder = std::filesystem::path(dir_.path().toStdString()) / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    storage_->setUserDB(store_);
    drafts_ = std::make_unique<DraftManager>(*storage_);
    services_.drafts = drafts_.get();
    // The feed channels every screen showing posts follows, as in the program.
    services_.model.feeds = QKLFeedManager::create([] { return std::shared_ptr<KeyValueStore>(); });
    // The demo activity's picture host, trusted as the program's configuration names it.
    auto rows = std::make_shared<FeedRowServices>();
    rows->trustedPhotoHosts = {"localhost:8082"};
    services_.rows = rows;
    services_.status = [this](bool, const std::string& text) { statuses_.push_back(text); };
    registry_.add("ClassCircleWriteViewController", [] { return std::make_shared<FakeWriter>(); });
    registerActivityScreens(registry_, services_);
  }
  ~ActivityScreensTest() override {
    window_.setRootViewController(nullptr);
    test::settle();
  }

  std::shared_ptr<NavigationController> show(const std::string& className,
                                             const std::function<void(ViewController&)>& prepare = {}) {
    auto screen = registry_.instantiate(className);
    if (prepare) prepare(*screen);
    auto navigation = std::make_shared<NavigationController>(screen);
    window_.setRootViewController(navigation);
    window_.show();
    test::settle();
    return navigation;
  }
  template <class T>
  std::shared_ptr<T> top(NavigationController& navigation) {
    test::settle();
    return std::dynamic_pointer_cast<T>(navigation.topViewController());
  }
  size_t count(const std::string& command) const { return std::count(commands_.begin(), commands_.end(), command); }
  template <class T>
  std::shared_ptr<T> last() const {
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it) {
      if (auto typed = std::dynamic_pointer_cast<T>(*it)) return typed;
    }
    return nullptr;
  }
  static std::vector<std::string> rightTitles(ViewController& screen) {
    std::vector<std::string> out;
    for (const auto& item : screen.navigationItem()->rightBarButtonItems()) out.push_back(item->title);
    return out;
  }
  static AlertController* presented(ViewController& screen) {
    ViewController* shown = screen.presentedViewController();
    if (!shown && screen.navigationController()) shown = screen.navigationController()->presentedViewController();
    return dynamic_cast<AlertController*>(shown);
  }
  static void choose(AlertController& alert, const std::string& title) {
    for (size_t i = 0; i < alert.actions().size(); ++i) {
      if (alert.actions()[i].title == title) {
        alert.performAction(i);
        test::settle();
        return;
      }
    }
    ADD_FAILURE() << "no action " << title;
  }
  static bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000) {
      test::settle();
      QThread::msleep(20);
    }
    return done();
  }
  static std::vector<std::string> listNames(QKLActivityListController& list) {
    std::vector<std::string> names;
    for (size_t i = 0; i < list.viewModel()->count(); ++i) names.push_back(list.viewModel()->activityAt(i)->actName().value_or(""));
    return names;
  }
  // What every editor of a post does after changing it in place.
  void announce(const std::shared_ptr<QKLFeed>& feed) {
    services_.model.feeds->updateChannel().leadingTerminal().sendNext(feed);
    test::settle();
  }
  std::shared_ptr<NavigationController> openById(int64_t actId) {
    return show("QKLActivityController", [actId](ViewController& screen) {
      // What the link route hands over: only "activityId" is taken.
      auto* target = dynamic_cast<RouteTarget*>(&screen);
      target->setRouteValue("actId", RouteValue(int64_t{99}));
      target->setRouteValue("activityId", RouteValue(actId));
    });
  }

  test::ApplicationScope app_;
  QTemporaryDir dir_;
  std::shared_ptr<KeyValueStore> store_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<DraftManager> drafts_;
  std::vector<std::string> pickersMade_;
  ActivityTestServer server_{kTeacher};
  ActivityScreenServices services_;
  ScreenRegistry registry_;
  std::vector<std::string> commands_;
  std::vector<std::shared_ptr<ProtocolStruct>> sent_;
  std::vector<std::string> events_;
  std::vector<std::string> statuses_;
  Window window_;
};

// The row of a post's first comment, once the post is laid out for the table.
int64_t firstCommentRow(QKLActivityController& detail, int section) {
  detail.numberOfRows(*detail.tableView(), section);
  return detail.layoutAt(static_cast<size_t>(section))->commentOffset;
}

// The row of a post that shows `comment`; -1 when none does.
int64_t rowOfComment(QKLActivityController& detail, int section, const std::shared_ptr<QKLComment>& comment) {
  const int rows = detail.numberOfRows(*detail.tableView(), section);
  for (int64_t row = 0; row < rows; ++row) {
    if (detail.layoutAt(static_cast<size_t>(section))->commentForRow(row) == comment) return row;
  }
  return -1;
}

// The first row of a post with the identifier; -1 when it has none.
int rowOf(QKLActivityController& detail, int section, const std::string& identifier) {
  const int rows = detail.numberOfRows(*detail.tableView(), section);
  for (int row = 0; row < rows; ++row) {
    if (detail.layoutAt(static_cast<size_t>(section))->identifierForRow(row) == identifier) return row;
  }
  return -1;
}

// A post's action row, scrolled to the top of the list when it is not on screen.
QKLFeedActionCell* actionCell(QKLActivityController& detail, int section) {
  const int row = rowOf(detail, section, "QKLFeedActionCell");
  if (row < 0) return nullptr;
  TableView& table = *detail.tableView();
  if (!table.cellForRow({section, row})) {
    table.scrollToRow({section, row}, TableViewScrollPosition::kTop, false);
    test::settle();
  }
  return dynamic_cast<QKLFeedActionCell*>(table.cellForRow({section, row}));
}

TEST_F(ActivityScreensTest, RoleButtonsAndTheEmptyList) {
  auto navigation = show("QKLActivityListController");
  auto list = top<QKLActivityListController>(*navigation);
  ASSERT_TRUE(list);
  EXPECT_EQ(count("GetMyAmusementListReq"), 1u);
  EXPECT_GT(list->viewModel()->count(), 3u);
  EXPECT_EQ(rightTitles(*list), (std::vector<std::string>{"发活动"}));

  // The role is read at each load: the same screen after a switch to a parent has no button.
  server_.signInAs(kParentOf302);
  list->refresh();
  test::settle();
  EXPECT_GT(list->viewModel()->count(), 0u);
  EXPECT_TRUE(rightTitles(*list).empty());

  server_.signInAs(kStaff);
  list->refresh();
  test::settle();
  EXPECT_EQ(rightTitles(*list), (std::vector<std::string>{"更多"}));

  // Nobody's classes: no activity, the tip and no button even for a teacher-like role.
  server_.signInAs(20099);
  list->refresh();
  test::settle();
  EXPECT_EQ(list->viewModel()->count(), 0u);
  EXPECT_TRUE(rightTitles(*list).empty());
  ASSERT_TRUE(tipView(list->tableView()));
  EXPECT_EQ(tipView(list->tableView())->tipLabel()->text(), QString::fromUtf8(QKLActivityListController::kEmpty));
}

// A comment row is as high as its label lays the text out: a word longer than the line (a link)
// breaks inside, and a line break in the text starts a line.
// A teacher's first visit shows the guide once the first load has put up "发活动", round about it.
TEST_F(ActivityScreensTest, TheFirstVisitsGuideCirclesTheButtonTheFirstLoadPutsUp) {
  QTemporaryDir dir;
  UserDefaults defaults(std::filesystem::path(dir.path().toStdString()) / "defaults.json");
  services_.userDefaults = &defaults;
  // The list's answers wait until the screen is on show, as they do over the network.
  std::vector<std::function<void()>> held;
  auto answer = services_.model.sender;
  services_.model.sender = [answer, &held](std::shared_ptr<ProtocolStruct> request) {
    using Reply = std::shared_ptr<ProtocolStruct>;
    return Signal<Reply>::create([answer, request, &held](const Subscriber<Reply>& subscriber) {
      held.push_back([answer, request, subscriber] {
        answer(request).subscribe([subscriber](const Reply& reply) { subscriber.sendNext(reply); },
                                  [subscriber](const Error& error) { subscriber.sendError(error); },
                                  [subscriber] { subscriber.sendCompleted(); });
      });
      return Disposable();
    });
  };
  ScreenRegistry registry;
  registerActivityScreens(registry, services_);
  auto list = registry.instantiate("QKLActivityListController");
  auto navigation = std::make_shared<NavigationController>(list);
  window_.setRootViewController(navigation);
  window_.show();
  test::settle();
  ASSERT_TRUE(list->isAppeared());
  EXPECT_FALSE(FeatureGuideView::guideOnView(navigation->view())) << "nothing to point at before the first load";
  ASSERT_FALSE(held.empty());
  for (size_t i = 0; i < held.size(); ++i) held[i]();
  test::settle();
  FeatureGuideView* guide = FeatureGuideView::guideOnView(navigation->view());
  ASSERT_TRUE(guide);
  QWidget* button = nullptr;
  for (auto* candidate : navigation->navigationBar()->findChildren<QAbstractButton*>()) {
    if (candidate->isVisible() && candidate->text() == QStringLiteral("发活动")) button = candidate;
  }
  ASSERT_TRUE(button);
  const QPointF centre = button->mapTo(button->window(), button->rect().center());
  const QPointF hole = guide->mapTo(button->window(), guide->focusRect().center().toPoint());
  EXPECT_LT(std::abs(hole.y() - centre.y()), 3.0) << hole.y() << " " << centre.y();
  EXPECT_LT(std::abs(hole.x() - centre.x()), 12.0) << hole.x() << " " << centre.x();
  window_.setRootViewController(nullptr);
  test::settle();
}

// A post's rows are the shared post rows in the activity's order: the author's row, the text,
// the photos across the whole width (one square, rows of two for two and four, else of three),
// the actions, the comments and the footer; the photo cells place their photos as measured.
TEST_F(ActivityScreensTest, APostsRowsAreTheSharedRowsWithPhotosAcrossTheWholeWidth) {
  struct Case {
    int photos;
    std::vector<std::string> photoRows;
  };
  const Case cases[] = {{0, {}},
                        {1, {"QKLSinglePhotoCell"}},
                        {2, {"QKLDoublePhotoCell"}},
                        {3, {"QKLTreblePhotoCell"}},
                        {4, {"QKLDoublePhotoCell", "QKLDoublePhotoCell"}},
                        {6, {"QKLTreblePhotoCell", "QKLTreblePhotoCell"}},
                        {9, {"QKLTreblePhotoCell", "QKLTreblePhotoCell", "QKLTreblePhotoCell"}}};
  for (const Case& each : cases) {
    auto post = std::make_shared<QKLFeed>();
    post->setFeedId(9200 + each.photos);
    post->setUser(ActivityTestServer::userInfo(kParentOf301));
    post->setCreateTime(server_.now - each.photos);
    auto text = std::make_shared<QKLLinkText>();
    text->setText("今天读完了《夏洛的网》，孩子说最喜欢小猪威尔伯。");
    post->setContent(text);
    auto urls = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < each.photos; ++i) urls->push_back("http://images.localhost:1/p" + std::to_string(i) + ".jpg");
    post->setPhotoList(urls);
    auto comment = std::make_shared<QKLComment>();
    comment->setCommentId(1);
    comment->setUser(ActivityTestServer::userInfo(kParentOf301));
    comment->setContent(text);
    post->setCommentList(std::make_shared<std::vector<std::shared_ptr<QKLComment>>>(1, comment));
    server_.posts.push_back({kParentOf301, 7, post});
  }
  auto navigation = openById(7);
  auto detail = top<QKLActivityController>(*navigation);
  TableView& table = *detail->tableView();
  const double width = table.width();
  int checked = 0;
  for (int section = 0; section < detail->numberOfSections(table); ++section) {
    const auto& feed = detail->layoutAt(static_cast<size_t>(section))->row().feed;
    if (!feed || feed->feedId() < 9200) continue;
    const Case& each = *std::find_if(std::begin(cases), std::end(cases),
                                     [&](const Case& c) { return 9200 + c.photos == feed->feedId(); });
    std::vector<std::string> expected{"QKLUserInfoFeedCell", "QKLSummaryCell"};
    expected.insert(expected.end(), each.photoRows.begin(), each.photoRows.end());
    for (const char* id : {"QKLFeedActionCell", "QKLCommentCell", "QKLFooterCell"}) expected.push_back(id);
    std::vector<std::string> shown;
    for (int row = 0; row < detail->numberOfRows(table, section); ++row) {
      shown.push_back(detail->layoutAt(static_cast<size_t>(section))->identifierForRow(row));
    }
    EXPECT_EQ(shown, expected) << each.photos << " photos";
    for (size_t i = 0; i < each.photoRows.size(); ++i) {
      const int row = static_cast<int>(2 + i);
      const double across = each.photos == 1 ? 1 : (each.photos == 2 || each.photos == 4 ? 2 : 3);
      const double side = (width - (across - 1) * 10) / across;
      EXPECT_EQ(detail->heightForRow(table, {section, row}), each.photos == 1 ? width : std::floor(side + 10 + 0.5))
          << each.photos << " photos, row " << i;
      table.scrollToRow({section, row}, TableViewScrollPosition::kTop, false);
      test::settle();
      auto* cell = dynamic_cast<QKLPhotoRowCell*>(table.cellForRow({section, row}));
      ASSERT_TRUE(cell) << each.photos;
      ASSERT_FALSE(cell->photos().empty());
      EXPECT_EQ(cell->photos().front()->x(), 0) << "from the table's edge";
      EXPECT_NEAR(cell->photos().front()->width(), side, 1) << each.photos << " photos";
    }
    ++checked;
  }
  EXPECT_EQ(checked, 7);
}

TEST_F(ActivityScreensTest, TeacherPublishesThenLandsOnTheListPastTheForm) {
  auto navigation = show("QKLActivityListController");
  auto list = top<QKLActivityListController>(*navigation);
  const size_t before = list->viewModel()->count();
  list->createActivity();
  auto edit = top<QKLActivityEditController>(*navigation);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->title(), "发活动");

  edit->theme()->setTextString("读书周");
  edit->textView()->setTextString("每晚一起读书");
  // Without a class the form asks for one and sends nothing.
  edit->submit();
  test::settle();
  ASSERT_TRUE(presented(*edit));
  EXPECT_EQ(presented(*edit)->message(), "您尚未选择班级");
  choose(*presented(*edit), "确定");
  EXPECT_EQ(count("PostAmusementReq"), 0u);

  edit->chooseClasses();
  auto picker = top<FakePicker>(*navigation);
  ASSERT_TRUE(picker) << "the class picker is pushed";
  EXPECT_EQ(picker->title(), "选择班级");
  EXPECT_TRUE(picker->preset.empty());
  picker->classesChosen({ActivityTestServer::classInfo(301)});
  navigation->popViewController(false);
  test::settle();
  EXPECT_EQ(edit->range()->text().toStdString(), "三年级一班");
  edit->submit();
  test::settle();
  ASSERT_EQ(count("PostAmusementReq"), 1u);
  auto posted = last<QKLPostAmusementReq>();
  ASSERT_TRUE(posted && posted->base());
  EXPECT_EQ(posted->base()->actName(), "读书周");

  auto invite = top<QKLInviteController>(*navigation);
  ASSERT_TRUE(invite);
  ASSERT_TRUE(invite->share());
  EXPECT_NE(invite->share()->jumpUrl().value_or("").find("qkl://activity?activityId="), std::string::npos);
  // The list refreshed on the publish broadcast while the form was still on top.
  EXPECT_EQ(count("GetMyAmusementListReq"), 2u);
  EXPECT_EQ(list->viewModel()->count(), before + 1);
  EXPECT_EQ(listNames(*list).front(), "读书周");

  invite->backAction();
  test::settle();
  EXPECT_EQ(navigation->topViewController(), list) << "back leads past the edit form";
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ActivityScreensTest, TheClassRowOpensThePickerOfTheRole) {
  // A teacher editing: the class picker starts with the activity's classes checked, and what he
  // confirms is the new summary and what the next picker starts with.
  auto navigation = show("QKLActivityEditController", [this](ViewController& screen) {
    dynamic_cast<ActivityRecordHolder&>(screen).setActivity(server_.service().activity(7));
  });
  auto edit = top<QKLActivityEditController>(*navigation);
  ASSERT_TRUE(edit);
  edit->chooseClasses();
  auto picker = top<FakePicker>(*navigation);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->preset, (std::vector<int64_t>{301, 302}));
  picker->classesChosen({ActivityTestServer::classInfo(302)});
  navigation->popViewController(false);
  test::settle();
  EXPECT_EQ(edit->range()->text().toStdString(), "三年级二班");
  edit->chooseClasses();
  picker = top<FakePicker>(*navigation);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->preset, (std::vector<int64_t>{302}));
  navigation->popViewController(false);
  test::settle();
  EXPECT_EQ(pickersMade_, (std::vector<std::string>{"class", "class"}));

  // School staff: the person picker over the school's classes; the summary follows each check
  // without a confirm, and the chosen classes are the ones published.
  server_.signInAs(kStaff);
  navigation = show("QKLActivityEditController");
  edit = top<QKLActivityEditController>(*navigation);
  ASSERT_TRUE(edit);
  edit->theme()->setTextString("校园开放日");
  edit->textView()->setTextString("欢迎家长");
  edit->chooseClasses();
  picker = top<FakePicker>(*navigation);
  ASSERT_TRUE(picker);
  EXPECT_EQ(pickersMade_.back(), "person");
  EXPECT_EQ(picker->title(), "选择班级");
  picker->membersChosen({classMember(301)});
  EXPECT_EQ(edit->range()->text().toStdString(), "三年级一班");
  picker->membersChosen({classMember(301), classMember(302)});
  EXPECT_EQ(edit->range()->text().toStdString(), "三年级一班、三年级二班");
  navigation->popViewController(false);
  test::settle();
  edit->submit();
  test::settle();
  auto posted = last<QKLPostAmusementReq>();
  ASSERT_TRUE(posted && posted->base() && posted->base()->classList());
  EXPECT_EQ(*posted->base()->classList(), (std::vector<int64_t>{301, 302}));
}

TEST_F(ActivityScreensTest, TheCoverSheetOffersTheCameraOnlyWhereOneExists) {
  auto picker = std::make_shared<OnePhotoPicker>();
  services_.photoPicker = picker;
  for (bool camera : {false, true}) {
    services_.permissions = std::make_shared<CameraPermissions>(camera);
    ScreenRegistry registry;
    registerActivityScreens(registry, services_);
    auto screen = registry.instantiate("QKLActivityEditController");
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    auto edit = std::dynamic_pointer_cast<QKLActivityEditController>(screen);
    edit->chooseCoverBtn();
    test::settle();
    AlertController* sheet = presented(*edit);
    ASSERT_TRUE(sheet);
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions()) titles.push_back(action.title);
    if (camera) {
      EXPECT_EQ(titles, (std::vector<std::string>{"拍照", "从相册选取", "取消"}));
    } else {
      EXPECT_EQ(titles, (std::vector<std::string>{"从相册选取", "取消"}));
    }
    const int asked = picker->asked;
    choose(*sheet, "从相册选取");
    EXPECT_EQ(picker->asked, asked + 1);
    EXPECT_EQ(picker->lastMaximum, 1);
  }
}

TEST_F(ActivityScreensTest, TheDayWheelsKeepTheirLimitsAndStrikeAnEndBeforeTheStart) {
  auto navigation = show("QKLActivityEditController");
  auto edit = top<QKLActivityEditController>(*navigation);
  ASSERT_TRUE(edit);
  const QDate today = QDateTime::fromSecsSinceEpoch(server_.now).date();
  EXPECT_TRUE(edit->startTime()->isReadOnly()) << "days are picked, not typed";

  // A tap on the start field opens its wheel: today up to 31 December of this year.
  QTest::mouseClick(edit->startTime(), Qt::LeftButton);
  test::settle();
  ASSERT_TRUE(edit->datePicker());
  EXPECT_TRUE(edit->datePicker()->isVisible());
  EXPECT_EQ(edit->datePicker()->minimumDate(), today);
  EXPECT_EQ(edit->datePicker()->maximumDate(), QDate(today.year(), 12, 31));
  edit->datePicker()->setDate(today.addYears(-1));
  EXPECT_EQ(edit->datePicker()->date(), today) << "nothing before today";
  // Later than any end the end wheel can offer before it: the start is 3 days on (or 31 December).
  const QDate start = std::min(today.addDays(3), QDate(today.year(), 12, 31));
  edit->datePicker()->setDate(start);
  edit->datePicker()->pickerDoneClicked();
  test::settle();
  EXPECT_EQ(edit->startTime()->textString(), start.toString("yyyy-MM-dd").toStdString());
  ASSERT_TRUE(edit->startDate());
  EXPECT_EQ(QDateTime::fromSecsSinceEpoch(*edit->startDate()).date(), start);

  // The end wheel runs from today without this year's bound; an end before the start is struck.
  edit->beginEnd();
  test::settle();
  ASSERT_TRUE(edit->datePicker());
  EXPECT_EQ(edit->datePicker()->minimumDate(), today);
  EXPECT_GT(edit->datePicker()->maximumDate().year(), today.year());
  edit->datePicker()->setDate(today);
  edit->datePicker()->pickerDoneClicked();
  test::settle();
  EXPECT_EQ(edit->endTime()->textString(), today.toString("yyyy-MM-dd").toStdString());
  EXPECT_EQ(edit->endStruck(), start > today);

  // Cancelled: nothing changes.
  edit->beginStart();
  test::settle();
  edit->datePicker()->setDate(today);
  edit->datePicker()->pickerCancelClicked();
  test::settle();
  EXPECT_EQ(edit->startTime()->textString(), start.toString("yyyy-MM-dd").toStdString());
}

TEST_F(ActivityScreensTest, OpenedByLinkShowsOneRecordAndOpensTheWriter) {
  auto navigation = openById(7);
  auto detail = top<QKLActivityController>(*navigation);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->activityId(), 7);
  ASSERT_TRUE(detail->viewModel());
  EXPECT_EQ(detail->viewModel()->activity()->actId(), 7) << "the stray key reached no property";
  EXPECT_GE(count("GetAmusementReq"), 1u);
  EXPECT_GE(count("GetFeedListReq"), 1u);
  EXPECT_EQ(detail->viewModel()->rows().size(), 3u);
  ASSERT_TRUE(detail->postButton());
  EXPECT_TRUE(detail->postButton()->isVisible());
  // The author gets share and more.
  EXPECT_EQ(rightTitles(*detail), (std::vector<std::string>{"分享", "更多"}));
  // At the list's end the last row stands clear of the floating button.
  TableView* table = detail->tableView();
  table->setContentOffset(QPointF(0, 1e6));
  test::settle();
  const int sections = table->numberOfSections();
  ASSERT_GT(sections, 0);
  const IndexPath last{sections - 1, table->numberOfRows(sections - 1) - 1};
  const double lastBottom = table->rectForRow(last).bottom() - table->contentOffset().y();
  EXPECT_LE(lastBottom, detail->postButton()->mapTo(table, QPoint(0, 0)).y());

  detail->postButton()->click();
  auto writer = top<FakeWriter>(*navigation);
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->actId, 7);
}

// A tap on a post's photo opens the browser over that post's photos, at the one tapped.
TEST_F(ActivityScreensTest, ATappedPhotoOpensTheBrowserAtIt) {
  auto navigation = openById(7);
  auto detail = top<QKLActivityController>(*navigation);
  TableView& table = *detail->tableView();
  QKLPhotoRowCell* cell = nullptr;
  size_t photos = 0;
  for (int section = 0; section < detail->numberOfSections(table) && !cell; ++section) {
    const ActivityFeedRow& row = detail->layoutAt(static_cast<size_t>(section))->row();
    if (!row.feed || !row.feed->photoList() || row.feed->photoList()->size() < 2 || row.feed->photoList()->size() > 3) continue;
    const int photoRow = std::max(rowOf(*detail, section, "QKLDoublePhotoCell"), rowOf(*detail, section, "QKLTreblePhotoCell"));
    table.scrollToRow({section, photoRow}, TableViewScrollPosition::kTop, false);
    test::settle();
    cell = dynamic_cast<QKLPhotoRowCell*>(table.cellForRow({section, photoRow}));
    photos = row.feed->photoList()->size();
  }
  ASSERT_TRUE(cell) << "a post of the demo activity shows two or three photos";
  ASSERT_EQ(cell->photos().size(), photos);
  QTest::mouseClick(cell->photos()[1], Qt::LeftButton);
  test::settle();
  auto browser = cell->photos()[1]->lastBrowser();
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->currentPhotoIndex(), 1);
  EXPECT_EQ(browser->photos().size(), photos);
}

// The header paints its cover, texts and underlines: its only widgets are the unfold button and
// the two tabs, and it is read out by what it shows.
TEST_F(ActivityScreensTest, TheHeaderIsReadOutByTheTextsItPaints) {
  installAccessibility();
  auto navigation = openById(7);
  auto detail = top<QKLActivityController>(*navigation);
  ASSERT_TRUE(detail && detail->activityInfo());
  QKLActivityInfoView* header = detail->activityInfo();
  const auto children = header->findChildren<QWidget*>();
  EXPECT_EQ(children.size(), 3);
  for (QWidget* child : children) EXPECT_TRUE(qobject_cast<Button*>(child)) << child->metaObject()->className();
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(header);
  ASSERT_TRUE(read);
  const QString name = read->text(QAccessible::Name);
  for (const char* shown : {"亲子阅读打卡", "每天和孩子一起读书二十分钟", "条动态", "次点赞", "条评论", "人感兴趣"}) {
    EXPECT_TRUE(name.contains(QString::fromUtf8(shown))) << name.toStdString() << " lacks " << shown;
  }
  // The hot tab moves the underline: the header paints it under the tab that is chosen.
  const QImage before = header->grab().toImage();
  header->hotBtn()->click();
  test::settle();
  const QImage after = header->grab().toImage();
  const QRect newTab = header->originBtn()->geometry();
  const QRect hotTab = header->hotBtn()->geometry();
  auto green = [](const QImage& image, const QRect& tab) {
    const QPoint under(tab.center().x(), tab.bottom());
    return image.pixelColor(under) == QColor(0x39, 0xB5, 0x4A);
  };
  EXPECT_TRUE(green(before, newTab));
  EXPECT_FALSE(green(before, hotTab));
  EXPECT_FALSE(green(after, newTab));
  EXPECT_TRUE(green(after, hotTab));
}

TEST_F(ActivityScreensTest, BeforeItsFirstLoadTheScreenOffersNothing) {
  // A sender that never answers: the screen keeps only the id.
  services_.model.sender = [](std::shared_ptr<ProtocolStruct>) { return Signal<std::shared_ptr<ProtocolStruct>>::never(); };
  ScreenRegistry registry;
  registerActivityScreens(registry, services_);
  auto screen = registry.instantiate("QKLActivityController");
  dynamic_cast<RouteTarget*>(screen.get())->setRouteValue("activityId", RouteValue(int64_t{7}));
  window_.setRootViewController(std::make_shared<NavigationController>(screen));
  window_.show();
  test::settle();
  auto detail = std::dynamic_pointer_cast<QKLActivityController>(screen);
  EXPECT_FALSE(detail->postButton());
  EXPECT_TRUE(rightTitles(*detail).empty());
}

TEST_F(ActivityScreensTest, AReadOnlyParentSeesNoJoinButtonAndALikeIsRefused) {
  server_.signInAs(kParentOf302);
  auto navigation = openById(11);  // staff's activity over both classes: 20002 takes part
  auto detail = top<QKLActivityController>(*navigation);
  ASSERT_TRUE(detail->postButton());
  EXPECT_TRUE(detail->postButton()->isVisible());
  EXPECT_EQ(rightTitles(*detail), (std::vector<std::string>{"分享"})) << "not the author";

  // An activity of class 301 only: 20002 may look.
  server_.signInAs(kParentOf302);
  auto navigation2 = openById(12);
  auto readOnly = top<QKLActivityController>(*navigation2);
  ASSERT_TRUE(readOnly->viewModel()->isReadOnly());
  EXPECT_TRUE(!readOnly->postButton() || !readOnly->postButton()->isVisible());
}

TEST_F(ActivityScreensTest, ReadOnlyRowsAnswerTheTipAndAFailedLikeIsUndone) {
  server_.signInAs(kParentOf302);
  auto navigation = openById(7);
  auto detail = top<QKLActivityController>(*navigation);
  ASSERT_FALSE(detail->viewModel()->isReadOnly());
  ASSERT_FALSE(detail->viewModel()->rows().empty());
  const auto feed = detail->viewModel()->rows()[0].feed;
  const int64_t likes = feed->likeCount();

  // The server refuses (its days are over meanwhile): the like is undone with the reason.
  server_.now += 30 * 86400;
  detail->toggleLike(0);
  test::settle();
  EXPECT_FALSE(feed->isLiked());
  EXPECT_EQ(feed->likeCount(), likes);
  ASSERT_FALSE(statuses_.empty());
  server_.now -= 30 * 86400;

  // A post of class 301 on an activity of that class only: 20002 may look, not like.
  auto post = std::make_shared<QKLFeed>();
  post->setFeedId(9001);
  post->setUser(ActivityTestServer::userInfo(kParentOf301));
  post->setCreateTime(server_.now - 60);
  server_.posts.push_back({kParentOf301, 12, post});
  auto other = openById(12);
  auto readOnly = top<QKLActivityController>(*other);
  ASSERT_TRUE(readOnly->viewModel()->isReadOnly());
  ASSERT_EQ(readOnly->viewModel()->rows().size(), 1u);
  StatusOverlay::dismiss();
  const size_t before = count("PostFeedActionReq");
  readOnly->toggleLike(0);
  EXPECT_EQ(count("PostFeedActionReq"), before) << "nothing sent for a read-only user";
  EXPECT_EQ(StatusOverlay::text().toStdString(), QKLActivityViewModel::kReadOnlyTip);
  EXPECT_FALSE(readOnly->viewModel()->rows()[0].feed->isLiked());
  // Nor comment.
  StatusOverlay::dismiss();
  readOnly->commentOnPost(0);
  EXPECT_EQ(StatusOverlay::text().toStdString(), QKLActivityViewModel::kReadOnlyTip);
  EXPECT_FALSE(JSMessageInputView::sharedInstance().isAddKeyboardObserver()) << "no comment bar";
}

TEST_F(ActivityScreensTest, CommentsAreSentAnsweredDeletedAndFolded) {
  auto navigation = openById(7);
  auto detail = top<QKLActivityController>(*navigation);
  ASSERT_FALSE(detail->viewModel()->rows().empty());
  TableView& table = *detail->tableView();
  const auto feed = detail->viewModel()->rows()[0].feed;
  const int before = detail->numberOfRows(table, 0);
  JSMessageInputView& bar = JSMessageInputView::sharedInstance();

  // A blank comment is not sent; a real one shows at once as the user's and gets its id.
  detail->commentOnPost(0);
  bar.setText(" \t ");
  bar.emotionViewClickSendButton();
  EXPECT_EQ(count("PostCommentReq"), 0u);
  detail->commentOnPost(0);
  bar.setText("好活动");
  bar.emotionViewClickSendButton();
  test::settle();
  ASSERT_EQ(count("PostCommentReq"), 1u);
  ASSERT_EQ(detail->numberOfRows(table, 0), before + 1);
  // The new comment is the last, above the footer.
  const auto mine = detail->layoutAt(0)->commentForRow(before - 1);
  ASSERT_TRUE(mine && mine->user());
  EXPECT_EQ(mine->user()->userId(), kTeacher);
  EXPECT_GT(mine->commentId(), 0) << "the stored id";
  EXPECT_EQ(detail->layoutAt(0)->identifierForRow(before - 1), "QKLCommentCell");

  // Someone else's comment is answered through the bar, naming whom it answers.
  auto other = std::make_shared<QKLComment>();
  other->setCommentId(777);
  other->setUser(ActivityTestServer::userInfo(kParentOf301));
  auto text = std::make_shared<QKLLinkText>();
  text->setText("我们也参加");
  other->setContent(text);
  feed->commentList()->insert(feed->commentList()->begin(), other);
  announce(feed);
  detail->tapComment(0, firstCommentRow(*detail, 0));
  bar.setText("欢迎");
  bar.emotionViewClickSendButton();
  test::settle();
  ASSERT_EQ(count("PostCommentReq"), 2u);
  auto answered = last<QKLPostCommentReq>();
  ASSERT_TRUE(answered && answered->reply());
  EXPECT_EQ(answered->reply()->userId(), kParentOf301);

  // One's own comment is deleted after asking; one not yet stored (id 0) offers nothing.
  const int withBoth = detail->numberOfRows(table, 0);
  detail->tapComment(0, rowOfComment(*detail, 0, mine));
  ASSERT_TRUE(presented(*detail));
  EXPECT_EQ(presented(*detail)->message(), "确定删除吗？");
  choose(*presented(*detail), "确定");
  auto deleted = last<QKLPostFeedActionReq>();
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->actionType(), 5);
  EXPECT_EQ(deleted->actionId(), mine->commentId());
  EXPECT_EQ(detail->numberOfRows(table, 0), withBoth - 1);
  feed->commentList()->back()->setCommentId(0);
  detail->tapComment(0, rowOfComment(*detail, 0, feed->commentList()->back()));
  EXPECT_FALSE(presented(*detail));

  // Sending a comment unfolded the post's comments: folded again, past 50 comments a
  // more-comments row follows them; tapping it shows them all.
  EXPECT_TRUE(detail->layoutAt(0)->showAllComment);
  detail->layoutAt(0)->showAllComment = false;
  while (feed->commentList()->size() < 60) feed->commentList()->push_back(other);
  announce(feed);
  const int64_t first = firstCommentRow(*detail, 0);
  ASSERT_EQ(detail->numberOfRows(table, 0), first + 50 + 1 + 1);
  EXPECT_EQ(detail->layoutAt(0)->identifierForRow(first + 50), "QKLMoreCommentCell");
  detail->didSelectRow(table, {0, static_cast<int>(first + 50)});
  EXPECT_EQ(detail->numberOfRows(table, 0), first + 60 + 1);
}

TEST_F(ActivityScreensTest, AReloadMeasuresOnlyThePostsThatChanged) {
  for (int64_t id : {9101, 9102}) {
    auto post = std::make_shared<QKLFeed>();
    post->setFeedId(id);
    post->setUser(ActivityTestServer::userInfo(kParentOf301));
    post->setCreateTime(server_.now - id);
    server_.posts.push_back({kParentOf301, 7, post});
  }
  auto navigation = openById(7);
  auto detail = top<QKLActivityController>(*navigation);
  const int64_t posts = static_cast<int64_t>(detail->viewModel()->rows().size());
  ASSERT_GE(posts, 3);
  TableView& table = *detail->tableView();
  // The posts measured through a step, the answers and reloads it sets off included.
  auto measuredBy = [](const std::function<void()>& step) {
    const int64_t before = QKLActivityFeedLayoutManager::measureCount();
    step();
    test::settle();
    return QKLActivityFeedLayoutManager::measureCount() - before;
  };
  EXPECT_EQ(measuredBy([&] { table.reloadData(); }), 0) << "nothing changed";
  // A like (one the server takes: on a post of the running demo) names the user in the post's
  // like line: that post alone is measured again.
  const auto& rows = detail->viewModel()->rows();
  const size_t demo = static_cast<size_t>(std::find_if(rows.begin(), rows.end(), [](const ActivityFeedRow& row) {
                                            return row.feed->feedId() < 9101;
                                          }) - rows.begin());
  ASSERT_LT(demo, rows.size());
  std::vector<uint64_t> versions;
  for (const ActivityFeedRow& row : rows) versions.push_back(row.version);
  EXPECT_EQ(measuredBy([&] { detail->toggleLike(demo); }), 1) << "the liked post alone: its like line";
  EXPECT_TRUE(rows[demo].feed->isLiked());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].version == versions[i], i != demo) << "only the liked post's row is made again: " << i;
  }

  // Comments added and taken away in place and announced, as the feed channel and the comment
  // bar do.
  const auto feed = detail->viewModel()->rows()[0].feed;
  if (!feed->commentList()) feed->setCommentList(std::make_shared<std::vector<std::shared_ptr<QKLComment>>>());
  auto comment = std::make_shared<QKLComment>();
  comment->setCommentId(778);
  comment->setUser(ActivityTestServer::userInfo(kParentOf301));
  auto text = std::make_shared<QKLLinkText>();
  text->setText("一起读书");
  comment->setContent(text);
  const int rowsBefore = detail->numberOfRows(table, 0);
  EXPECT_EQ(measuredBy([&] {
              feed->commentList()->push_back(comment);
              announce(feed);
            }),
            1);
  EXPECT_EQ(detail->numberOfRows(table, 0), rowsBefore + 1);
  EXPECT_GT(detail->heightForRow(table, {0, rowsBefore}), 0) << "the new comment row is measured";
  EXPECT_EQ(measuredBy([&] {
              feed->commentList()->pop_back();
              announce(feed);
            }),
            1);
  EXPECT_EQ(detail->numberOfRows(table, 0), rowsBefore);

  // Unfolding and folding the comments measures that post alone.
  EXPECT_EQ(measuredBy([&] {
              while (feed->commentList()->size() < 60) feed->commentList()->push_back(comment);
              announce(feed);
            }),
            1);
  const int64_t first = firstCommentRow(*detail, 0);
  EXPECT_EQ(measuredBy([&] { detail->didSelectRow(table, {0, static_cast<int>(first + 50)}); }), 1);
  EXPECT_EQ(detail->numberOfRows(table, 0), first + 60 + 1);

  // A new width measures every post once.
  EXPECT_EQ(measuredBy([&] {
              window_.resize(window_.width() + 40, window_.height());
              test::settle();
              table.reloadData();
            }),
            posts);
  EXPECT_EQ(measuredBy([&] { table.reloadData(); }), 0);
}

// A like given to a post elsewhere shows in its like line after the next reload: announced on
// the feed channel from another screen's copy of the post, or, with no channel to announce it,
// made in place and found by the reload.
TEST_F(ActivityScreensTest, ALikeGivenElsewhereShowsInTheLikeLineAfterTheNextReload) {
  for (bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "announced" : "no feed channel");
    ActivityScreenServices services = services_;
    if (!announced) services.model.feeds = nullptr;
    auto detail = std::make_shared<QKLActivityController>(services);
    detail->setRouteValue("activityId", RouteValue(int64_t{7}));
    window_.setRootViewController(std::make_shared<NavigationController>(detail));
    window_.show();
    test::settle();
    ASSERT_FALSE(detail->layouts().empty());
    TableView& table = *detail->tableView();
    table.reloadData();
    const auto feed = detail->viewModel()->rows()[0].feed;
    const auto liker = ActivityTestServer::userInfo(kParentOf301);
    if (announced) {
      auto copy = std::make_shared<QKLFeed>(*feed);
      auto likers = std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>();
      if (feed->likeList()) *likers = *feed->likeList();
      likers->push_back(liker);
      copy->setLikeList(likers);
      services.model.feeds->updateChannel().leadingTerminal().sendNext(copy);
    } else {
      if (!feed->likeList()) feed->setLikeList(std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>());
      feed->likeList()->push_back(liker);
    }
    test::settle();
    table.reloadData();
    test::settle();
    const QKLActivityFeedLayoutManager* layout = detail->layoutAt(0);
    ASSERT_TRUE(layout && layout->likeList && layout->likeList->text());
    EXPECT_NE(layout->likeList->text()->find("李妈妈"), std::string::npos) << *layout->likeList->text();
    const auto rows = detail->numberOfRows(table, 0);
    bool likeRow = false;
    for (int64_t row = 0; row < rows; ++row) likeRow = likeRow || layout->identifierForRow(row) == "QKLLikeListCell";
    EXPECT_TRUE(likeRow) << "the like line has its row";
    window_.setRootViewController(nullptr);
    test::settle();
  }
}

// A header made before the table is placed is fitted to the usual width, not to the size Qt
// gives a widget never resized; placed at that width, it is not fitted again.
TEST_F(ActivityScreensTest, AHeaderMadeBeforeTheTableIsPlacedIsFittedToTheUsualWidth) {
  auto detail = std::make_shared<QKLActivityController>(services_);
  auto activity = std::make_shared<QKLAmusement>();
  activity->setActId(7);
  detail->setActivity(activity);
  detail->view();
  ASSERT_TRUE(detail->activityInfo());
  EXPECT_EQ(detail->activityInfo()->width(), Window::kDefaultSize.width());
  window_.setRootViewController(std::make_shared<NavigationController>(detail));
  window_.show();
  test::settle();
  EXPECT_EQ(detail->activityInfo()->width(), detail->tableView()->width());
}

// A post arriving at the top moves the cells below to the next sections without filling them
// again; their buttons still act on their own post.
TEST_F(ActivityScreensTest, APostArrivingAboveMovesTheCellsWhoseButtonsStillActOnTheirOwnPost) {
  ActivityScreenServices services = services_;
  services.model.feeds = QKLFeedManager::create([] { return std::shared_ptr<KeyValueStore>(); });
  auto detail = std::make_shared<QKLActivityController>(services);
  auto activity = std::make_shared<QKLAmusement>();
  activity->setActId(7);
  detail->setActivity(activity);
  window_.setRootViewController(std::make_shared<NavigationController>(detail));
  window_.show();
  ASSERT_TRUE(waitUntil([&] { return detail->viewModel() && !detail->viewModel()->rows().empty(); }));
  test::settle();
  TableView& table = *detail->tableView();
  const int actionRow = rowOf(*detail, 0, "QKLFeedActionCell");
  auto* cell = actionCell(*detail, 0);
  ASSERT_NE(cell, nullptr);
  const auto first = detail->viewModel()->rows()[0].feed;

  auto placeholder = std::make_shared<QKLFeed>();
  placeholder->setUuid("arriving-post");
  placeholder->setUser(ActivityTestServer::userInfo(kTeacher));
  placeholder->setCreateTime(server_.now);
  auto text = std::make_shared<QKLLinkText>();
  text->setText("刚刚读完一本书");
  placeholder->setContent(text);
  services.model.feeds->setActID(7, placeholder->uuid());
  services.model.feeds->postChannel().leadingTerminal().sendNext(placeholder);
  test::settle();
  ASSERT_EQ(detail->viewModel()->rows()[0].feed, placeholder);
  EXPECT_EQ(table.cellForRow({1, actionRow}), cell) << "moved with its post, not filled again";

  const bool liked = first->isLiked();
  cell->likeButton()->click();
  test::settle();
  EXPECT_NE(first->isLiked(), liked) << "the like reached the cell's own post";
  EXPECT_FALSE(placeholder->isLiked());
  cell = actionCell(*detail, 1);
  ASSERT_NE(cell, nullptr);

  // The stored post takes the placeholder's place; the posts below keep their cells, and every
  // section has the rows and heights of its post measured afresh.
  const size_t listed = detail->viewModel()->rows().size();
  auto stored = std::make_shared<QKLFeed>(*placeholder);
  stored->setFeedId(99001);
  services.model.feeds->postChannel().followingTerminal().sendNext(stored);
  test::settle();
  const auto& rows = detail->viewModel()->rows();
  ASSERT_EQ(rows.size(), listed);
  EXPECT_EQ(rows[0].feed, stored);
  EXPECT_EQ(actionCell(*detail, 1), cell);
  ASSERT_EQ(table.numberOfSections(), static_cast<int>(rows.size()));
  for (size_t section = 0; section < rows.size(); ++section) {
    auto fresh = std::make_shared<QKLActivityFeedLayoutManager>(nullptr, rows[section]);
    fresh->layoutWithContainer(&table);
    ASSERT_EQ(detail->layoutAt(section)->row().feed, rows[section].feed);
    ASSERT_EQ(table.numberOfRows(static_cast<int>(section)), fresh->rowCount());
    for (int64_t row = 0; row < fresh->rowCount(); ++row) {
      EXPECT_EQ(table.rectForRow({static_cast<int>(section), static_cast<int>(row)}).height(), fresh->heightForRow(row));
    }
  }
  window_.setRootViewController(nullptr);
}

// A second detail opened on a loaded model with the rows the first measured shows the same posts
// without measuring one again, with the record's items and the join button at once.
TEST_F(ActivityScreensTest, ADetailOnALoadedModelKeepsTheMeasuredRows) {
  auto navigation = openById(7);
  auto first = top<QKLActivityController>(*navigation);
  ASSERT_FALSE(first->layouts().empty());
  const auto model = first->viewModel();
  const auto layouts = first->layouts();
  const int64_t before = QKLActivityFeedLayoutManager::measureCount();
  Window window;
  auto second = std::make_shared<QKLActivityController>(services_, model, layouts);
  window.setRootViewController(std::make_shared<NavigationController>(second));
  window.show();
  test::settle();
  EXPECT_EQ(QKLActivityFeedLayoutManager::measureCount() - before, 0);
  EXPECT_EQ(second->numberOfSections(*second->tableView()), static_cast<int>(layouts.size()));
  EXPECT_EQ(second->layoutAt(0), layouts[0].get());
  EXPECT_EQ(second->layoutAt(0)->parentController(), second.get());
  EXPECT_EQ(rightTitles(*second), (std::vector<std::string>{"分享", "更多"}));
  // With no load to come, the header is still fitted to the table's width.
  EXPECT_EQ(second->activityInfo()->height(),
            static_cast<int>(second->activityInfo()->heightFittingWidth(second->tableView()->width())));
  ASSERT_TRUE(second->postButton());
  EXPECT_TRUE(second->postButton()->isVisible());
  window.setRootViewController(nullptr);
}

TEST_F(ActivityScreensTest, CommentDraftsStayWithTheirPostOrCommentAndADragPutsTheBarAway) {
  auto navigation = openById(7);
  auto detail = top<QKLActivityController>(*navigation);
  ASSERT_FALSE(detail->viewModel()->rows().empty());
  const auto feed = detail->viewModel()->rows()[0].feed;
  const int64_t feedId = feed->feedId();
  auto other = std::make_shared<QKLComment>();
  other->setCommentId(777);
  other->setUser(ActivityTestServer::userInfo(kParentOf301));
  if (!feed->commentList()) feed->setCommentList(std::make_shared<std::vector<std::shared_ptr<QKLComment>>>());
  feed->commentList()->insert(feed->commentList()->begin(), other);
  announce(feed);
  JSMessageInputView& bar = JSMessageInputView::sharedInstance();

  detail->commentOnPost(0);
  ASSERT_TRUE(bar.isAddKeyboardObserver());
  bar.setText("写了一半");
  // A drag of the posts puts the bar away, keeping the text for this post.
  test::drag(window_.windowHandle(), QPoint(180, 450), QPoint(180, 250), 10, 20, 300);
  test::settle();
  EXPECT_FALSE(bar.isAddKeyboardObserver()) << "the bar is away";
  EXPECT_EQ(drafts_->getDraftOfFeedCommentWithFeedId(feedId).value_or(""), "写了一半");

  // An answer has a draft of its own.
  detail->tapComment(0, firstCommentRow(*detail, 0));
  EXPECT_EQ(bar.text(), "");
  bar.setText("回复草稿");
  bar.dismissInputBar();
  EXPECT_EQ(drafts_->getDraftOfFeedCommentReplyWithFeedId(feedId, 777).value_or(""), "回复草稿");

  // Each comes back when its bar opens again; a sent comment leaves no draft.
  detail->commentOnPost(0);
  EXPECT_EQ(bar.text(), "写了一半");
  bar.emotionViewClickSendButton();
  test::settle();
  EXPECT_EQ(count("PostCommentReq"), 1u);
  EXPECT_FALSE(drafts_->getDraftOfFeedCommentWithFeedId(feedId)) << "no draft once sent";
  detail->tapComment(0, firstCommentRow(*detail, 0));
  EXPECT_EQ(bar.text(), "回复草稿");
  // Emptied and put away: the draft goes. Leaving the screen puts an open bar away too.
  bar.setText("");
  detail->viewWillDisappear(false);
  EXPECT_FALSE(bar.isAddKeyboardObserver());
  EXPECT_FALSE(drafts_->getDraftOfFeedCommentReplyWithFeedId(feedId, 777));
  detail->commentOnPost(0);
  EXPECT_EQ(bar.text(), "");
  bar.dismissInputBar();
}

TEST_F(ActivityScreensTest, TheCommentMenuCopiesAnyCommentAndDeletesOnlyOnesOwn) {
  auto navigation = openById(7);
  auto detail = top<QKLActivityController>(*navigation);
  ASSERT_FALSE(detail->viewModel()->rows().empty());
  TableView& table = *detail->tableView();
  const auto feed = detail->viewModel()->rows()[0].feed;
  auto comment = [](int64_t id, int64_t author, const char* words) {
    auto made = std::make_shared<QKLComment>();
    made->setCommentId(id);
    made->setUser(ActivityTestServer::userInfo(author));
    auto text = std::make_shared<QKLLinkText>();
    text->setText(words);
    made->setContent(text);
    return made;
  };
  if (!feed->commentList()) feed->setCommentList(std::make_shared<std::vector<std::shared_ptr<QKLComment>>>());
  feed->commentList()->insert(feed->commentList()->begin(), {comment(777, kParentOf301, "我们也参加"), comment(778, kTeacher, "欢迎")});
  announce(feed);
  const int rows = detail->numberOfRows(table, 0);
  auto menuOf = [&](int row) -> std::pair<QMenu*, std::vector<std::string>> {
    auto* cell = dynamic_cast<QKLCommentCell*>(detail->cellForRow(table, {0, row}));
    if (!cell) return {nullptr, {}};
    QMenu* menu = cell->showMenu();
    std::vector<std::string> titles;
    for (QAction* action : menu->actions()) titles.push_back(action->text().toStdString());
    return {menu, titles};
  };
  auto trigger = [](QMenu* menu, const std::string& title) {
    for (QAction* action : menu->actions()) {
      if (action->text().toStdString() == title) action->trigger();
    }
    test::settle();
  };

  const int firstComment = static_cast<int>(firstCommentRow(*detail, 0));
  auto [theirs, theirTitles] = menuOf(firstComment);
  ASSERT_TRUE(theirs);
  EXPECT_EQ(theirTitles, (std::vector<std::string>{"复制"}));
  trigger(theirs, "复制");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "我们也参加") << "the comment's text alone";

  auto [mine, myTitles] = menuOf(firstComment + 1);
  ASSERT_TRUE(mine);
  EXPECT_EQ(myTitles, (std::vector<std::string>{"复制", "删除"}));
  const size_t loads = count("GetAmusementReq");
  trigger(mine, "删除");
  EXPECT_FALSE(presented(*detail)) << "the menu item was the choice";
  auto deleted = last<QKLPostFeedActionReq>();
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->actionType(), 5);
  EXPECT_EQ(deleted->actionId(), 778);
  EXPECT_EQ(detail->numberOfRows(table, 0), rows - 1);
  EXPECT_GT(count("GetAmusementReq"), loads) << "the activity is loaded again";
}

TEST_F(ActivityScreensTest, TheAuthorEditsKeepingTheCoverThenDeletes) {
  auto navigation = show("QKLActivityListController");
  auto list = top<QKLActivityListController>(*navigation);
  const auto names = listNames(*list);
  const size_t row = static_cast<size_t>(std::find(names.begin(), names.end(), "亲子阅读打卡") - names.begin());
  ASSERT_LT(row, names.size());
  list->didSelectRow(*list->tableView(), {0, static_cast<int>(row)});
  auto detail = top<QKLActivityController>(*navigation);
  ASSERT_TRUE(detail);
  const std::string cover = detail->viewModel()->activity()->photoURL().value_or("");
  ASSERT_FALSE(cover.empty());

  detail->editActivity();
  auto edit = top<QKLActivityEditController>(*navigation);
  ASSERT_TRUE(edit && edit->isEditing());
  EXPECT_EQ(edit->title(), "编辑活动");
  edit->textView()->setTextString("改过的活动详情");
  const size_t listLoads = count("GetMyAmusementListReq");
  const size_t detailLoads = count("GetAmusementReq");
  edit->submit();
  test::settle();
  ASSERT_EQ(count("ModifyAmusementReq"), 1u);
  EXPECT_EQ(count("upload"), 0u) << "an unchanged cover is not uploaded again";
  auto modified = last<QKLModifyAmusementReq>();
  ASSERT_TRUE(modified && modified->base());
  EXPECT_EQ(modified->base()->photoURL().value_or(""), cover);
  EXPECT_EQ(navigation->topViewController(), detail);
  EXPECT_GT(count("GetMyAmusementListReq"), listLoads) << "the list follows the change";
  EXPECT_GT(count("GetAmusementReq"), detailLoads) << "and so does the detail";
  ASSERT_TRUE(detail->viewModel()->activity()->content());
  EXPECT_EQ(detail->viewModel()->activity()->content()->text().value_or(""), "改过的活动详情");
  EXPECT_EQ(server_.service().activity(7)->photoURL().value_or(""), cover);

  detail->deleteActivity();
  test::settle();
  ASSERT_TRUE(presented(*detail));
  choose(*presented(*detail), "确定");
  EXPECT_EQ(count("DelAmusementReq"), 1u);
  const auto after = listNames(*list);
  EXPECT_EQ(std::find(after.begin(), after.end(), "亲子阅读打卡"), after.end()) << "the row goes without a request";
  EXPECT_TRUE(waitUntil([&] { return navigation->topViewController() == list; })) << "the screen pops itself";
}

TEST_F(ActivityScreensTest, ServerRefusesAParentsChangesAndStatistics) {
  server_.signInAs(kParentOf301);
  auto del = std::make_shared<QKLDelAmusementReq>();
  del->setActId(7);
  EXPECT_EQ(server_.call(del).code, devserver::ActivityService::kNotAllowed);
  auto statistics = std::make_shared<QKLGetAmusementStatisticsReq>();
  EXPECT_EQ(server_.call(statistics).code, devserver::ActivityService::kNotAllowed);
  auto modify = std::make_shared<QKLModifyAmusementReq>();
  modify->setActId(7);
  auto info = std::make_shared<QKLAmusementInfo>();
  info->setActName("x");
  modify->setBase(info);
  EXPECT_EQ(server_.call(modify).code, devserver::ActivityService::kNotAllowed);
  EXPECT_EQ(server_.service().activity(7)->actName().value_or(""), "亲子阅读打卡");
}

TEST_F(ActivityScreensTest, StaffOpenStatisticsDownToOneClass) {
  server_.signInAs(kStaff);
  auto navigation = show("QKLActivityListController");
  auto list = top<QKLActivityListController>(*navigation);
  list->openStatistics();
  auto statistics = top<QKLActivityStatisticsController>(*navigation);
  ASSERT_TRUE(statistics);
  EXPECT_EQ(navigation->navigationBar()->shadowColor().alpha(), 0) << "no hairline under the bar";
  EXPECT_GE(count("GetAmusementStatisticsReq"), 1u);
  ASSERT_GT(statistics->viewModel()->amusementCount(), 0u);
  // The activity with figures (version 1) opens its detail.
  int row = -1;
  for (size_t i = 0; i < statistics->viewModel()->amusementCount(); ++i) {
    if (statistics->viewModel()->getAmument(i)->actId() == 11) row = static_cast<int>(i);
  }
  ASSERT_GE(row, 0);
  statistics->didSelectRow(*statistics->tableView(), {0, row});
  auto figures = top<QKLActivityStatisticsDetailController>(*navigation);
  ASSERT_TRUE(figures);
  ASSERT_GT(figures->numberOfRows(*figures->tableView(), 0), 0);
  // The ring stays centred over the figures at whatever width the window gives the table.
  for (int width : {320, 414}) {
    window_.resize(width, 700);
    test::settle();
    ASSERT_TRUE(figures->ratioView());
    const QWidget* top = figures->ratioView()->parentWidget();
    EXPECT_EQ(top->width(), figures->tableView()->width());
    EXPECT_NEAR(figures->ratioView()->geometry().center().x(), top->width() / 2.0, 1.0) << width;
  }
  EXPECT_EQ(navigation->navigationBar()->shadowColor().alpha(), 0);
  figures->didSelectRow(*figures->tableView(), {0, 0});
  auto detail = top<QKLActivityController>(*navigation);
  ASSERT_TRUE(detail);
  EXPECT_EQ(navigation->navigationBar()->shadowColor(), QColor(0xdd, 0xdd, 0xdd)) << "the hairline is back";
  EXPECT_GT(detail->viewModel()->selectedClassId(), 0) << "opened on that class";
  auto asked = last<QKLGetAmusementReq>();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->classId(), detail->viewModel()->selectedClassId());
}

// A like in a post row names the user in its like line, counts in the header and goes out on the
// update channel (the class circle, the album and the feed detail follow it); a collection too.
TEST_F(ActivityScreensTest, ALikeNamesTheUserAndGoesOutOnTheUpdateChannel) {
  ActivityScreenServices services = services_;
  services.model.feeds = QKLFeedManager::create([] { return std::shared_ptr<KeyValueStore>(); });
  std::vector<std::shared_ptr<QKLFeed>> announced;
  auto listening = services.model.feeds->updateChannel().followingTerminal().signal().subscribeNext(
      [&announced](const std::shared_ptr<QKLFeed>& feed) {
        if (feed) announced.push_back(feed);
      });
  auto detail = std::make_shared<QKLActivityController>(services);
  auto activity = std::make_shared<QKLAmusement>();
  activity->setActId(7);
  detail->setActivity(activity);
  window_.setRootViewController(std::make_shared<NavigationController>(detail));
  window_.show();
  ASSERT_TRUE(waitUntil([&] { return detail->viewModel() && !detail->viewModel()->rows().empty(); }));
  test::settle();
  const auto feed = detail->viewModel()->rows()[0].feed;
  ASSERT_FALSE(feed->isLiked());
  const int64_t likes = feed->likeCount();
  const QString figure = detail->activityInfo()->likeInfo().text();
  ASSERT_EQ(rowOf(*detail, 0, "QKLLikeListCell"), -1) << "nobody likes it yet";

  auto* cell = actionCell(*detail, 0);
  ASSERT_NE(cell, nullptr);
  cell->likeButton()->click();
  test::settle();
  EXPECT_TRUE(feed->isLiked());
  EXPECT_EQ(feed->likeCount(), likes + 1);
  ASSERT_TRUE(feed->likeList() && !feed->likeList()->empty());
  EXPECT_EQ(feed->likeList()->front()->userId(), kTeacher) << "the user heads the like line";
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced.back(), feed);
  const int likeRow = rowOf(*detail, 0, "QKLLikeListCell");
  ASSERT_GE(likeRow, 0) << "the like line has its row";
  auto* line = dynamic_cast<QKLLikeListCell*>(detail->tableView()->cellForRow({0, likeRow}));
  ASSERT_NE(line, nullptr);
  const std::string name = ActivityTestServer::userInfo(kTeacher)->nickName().value_or("");
  EXPECT_NE(line->text().text().toStdString().find(name), std::string::npos);
  auto* shown = actionCell(*detail, 0);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->collectButton(), nullptr) << "another user's post";
  EXPECT_NE(detail->activityInfo()->likeInfo().text(), figure) << "the activity's likes count it";

  shown->collectButton()->click();
  test::settle();
  EXPECT_TRUE(feed->isCollected());
  ASSERT_EQ(announced.size(), 2u);
  auto action = last<QKLPostFeedActionReq>();
  ASSERT_TRUE(action);
  EXPECT_EQ(action->actionType(), 3);
}

// The like line names at most three likers, then how many like the post in all; no name opens
// the user.
TEST_F(ActivityScreensTest, TheLikeLineNamesThreeThenTheCount) {
  auto feed = std::make_shared<QKLFeed>();
  feed->setFeedId(1);
  auto likers = std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>();
  for (int64_t id : {kTeacher, kParentOf301, kParentOf302}) likers->push_back(ActivityTestServer::userInfo(id));
  feed->setLikeList(likers);
  auto lineOf = [&feed] {
    ActivityFeedRow row;
    row.feed = feed;
    auto layout = std::make_shared<QKLActivityFeedLayoutManager>(nullptr, row);
    return layout->likeList;
  };
  ASSERT_TRUE(lineOf());
  const std::string three = lineOf()->text().value_or("");
  EXPECT_EQ(three.find("等"), std::string::npos);
  likers->push_back(ActivityTestServer::userInfo(kStaff));
  likers->push_back(ActivityTestServer::userInfo(kTeacher));
  const auto line = lineOf();
  const std::string five = line->text().value_or("");
  EXPECT_EQ(five.substr(five.size() - std::string("等5人").size()), "等5人");
  size_t separators = 0;
  for (size_t at = five.find("，"); at != std::string::npos; at = five.find("，", at + 1)) ++separators;
  EXPECT_EQ(separators, 2u) << "three names";
  if (line->links()) {
    for (const auto& link : *line->links()) EXPECT_FALSE(link && link->link() && !link->link()->empty()) << "opens nobody";
  }
  feed->setLikeList(nullptr);
  EXPECT_FALSE(lineOf());
}

// A post the queue gave up shows failed, with resend; resent it shows sending again. The user's
// own post is deleted from its row, everywhere, its waiting tasks with it.
TEST_F(ActivityScreensTest, AGivenUpPostIsResentOrDeletedFromItsRow) {
  ActivityScreenServices services = services_;
  services.model.feeds = QKLFeedManager::create([] { return std::shared_ptr<KeyValueStore>(); });
  std::vector<std::string> givenUp;
  std::vector<std::string> resent;
  std::vector<std::string> removed;
  services.model.givenUpPosts = [&givenUp] { return givenUp; };
  services.model.resendFakeFeed = [&](const std::string& uuid) {
    resent.push_back(uuid);
    std::erase(givenUp, uuid);
  };
  services.model.removePostFeedTask = [&removed](const std::string& uuid) { removed.push_back(uuid); };
  auto placeholder = std::make_shared<QKLFeed>();
  placeholder->setUuid("given-up-post");
  placeholder->setUser(ActivityTestServer::userInfo(kTeacher));
  placeholder->setCreateTime(server_.now);
  auto text = std::make_shared<QKLLinkText>();
  text->setText("没发出去的读后感");
  placeholder->setContent(text);
  givenUp.push_back("given-up-post");
  services.model.feeds->setActID(7, placeholder->uuid());
  services.model.feeds->postChannel().leadingTerminal().sendNext(placeholder);

  auto detail = std::make_shared<QKLActivityController>(services);
  auto activity = std::make_shared<QKLAmusement>();
  activity->setActId(7);
  detail->setActivity(activity);
  window_.setRootViewController(std::make_shared<NavigationController>(detail));
  window_.show();
  ASSERT_TRUE(waitUntil([&] { return detail->viewModel() && detail->viewModel()->rows().size() > 1; }));
  test::settle();
  ASSERT_EQ(detail->viewModel()->rows()[0].feed, placeholder);
  EXPECT_TRUE(detail->viewModel()->rows()[0].sendFailed);
  auto* cell = actionCell(*detail, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(cell->hasResendButton());
  EXPECT_TRUE(cell->resendButton()->isVisibleTo(cell));
  EXPECT_FALSE(cell->likeButton()->isVisibleTo(cell));
  ASSERT_TRUE(cell->deleteButton()) << "the user's own post";
  EXPECT_TRUE(cell->deleteButton()->isVisibleTo(cell));

  cell->resendButton()->click();
  test::settle();
  EXPECT_EQ(resent, (std::vector<std::string>{"given-up-post"}));
  EXPECT_FALSE(detail->viewModel()->rows()[0].sendFailed);
  cell = actionCell(*detail, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->hasResendButton() && cell->resendButton()->isVisibleTo(cell)) << "sending again";
  EXPECT_TRUE(cell->likeButton()->isVisibleTo(cell));

  // Another user's stored post offers no delete; the user's own placeholder does.
  auto* other = actionCell(*detail, 1);
  ASSERT_NE(other, nullptr);
  if (!detail->viewModel()->rows()[1].isMine) EXPECT_FALSE(other->deleteButton());
  cell = actionCell(*detail, 0);
  ASSERT_NE(cell, nullptr);
  cell->deleteButton()->click();
  test::settle();
  AlertController* ask = presented(*detail);
  ASSERT_TRUE(ask);
  choose(*ask, "确定");
  EXPECT_EQ(removed, (std::vector<std::string>{"given-up-post"}));
  EXPECT_NE(detail->viewModel()->rows()[0].feed, placeholder) << "gone from the list";
}

// A text longer than three lines shows three and an unfold row 21 points high under them, which
// unfolding keeps; a short text has no unfold row.
TEST_F(ActivityScreensTest, ALongTextHasAnUnfoldRowOf21Points) {
  QKLActivityInfoView header;
  header.resize(320, 600);
  QKLAmusement activity;
  auto text = std::make_shared<QKLLinkText>();
  text->setText("短短一句");
  activity.setContent(text);
  header.update(activity);
  const double shortHeight = header.heightFittingWidth(320);
  text->setText(std::string(60, 'a') + "读书" + std::string(300, 'b'));
  header.update(activity);
  header.layoutIfNeeded();
  ASSERT_TRUE(header.unfoldBtn()->isVisibleTo(&header));
  EXPECT_EQ(header.unfoldBtn()->height(), 21);
  const double folded = header.heightFittingWidth(320);
  EXPECT_GT(folded, shortHeight + 21) << "three lines and the unfold row";
  header.unfoldBtnAction();
  EXPECT_GT(header.heightFittingWidth(320), folded);

  // The text's web addresses and phone numbers are links, found in the text as it reads.
  text->setText("报名见 http://www.example.com/read 或致电 13800138000");
  header.update(activity);
  ASSERT_EQ(header.summaryLinks().size(), 2u);
  EXPECT_EQ(header.accessibleLinkText(0).toStdString(), "http://www.example.com/read");
  EXPECT_EQ(header.accessibleLinkText(1).toStdString(), "13800138000");
}

}  // namespace
}  // namespace qkl
