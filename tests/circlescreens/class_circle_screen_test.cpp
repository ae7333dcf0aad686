// The class-circle tab and the writer on screen over the development server's circle (in
// process): the first page, the empty state, posting a text that shows at the top of the tab,
// the unread row and its messages screen; offscreen.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "circle/screens/CircleScreenServices.h"
#include "circle/screens/ClassCircleViewController.h"
#include "circle/screens/ClassCircleWriteViewController.h"
#include "circle/screens/MyMessageViewController.h"
#include "circle/screens/NewMessageLayoutManager.h"
#include "circle/screens/QKLMyPostsController.h"
#include "circlemodel/FeedProvdier.h"
#include "common/QKLLinkTextAddition.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "circle/QKLCirclePostService.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/PhotoPicker.h"
#include "common/screens/StatusOverlay.h"
#include "common/screens/ViewTips.h"
#include "common/screens/QNTipView.h"
#include "devserver/circle/CircleService.h"
#include "foundation/RunningInstance.h"
#include "platform/DataFolder.h"
#include "platform/FixedTextMeasurer.h"
#include "storage/DraftManager.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "taskqueue/QKLTaskManager.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/TextView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int64_t kTeacher = 20001;
constexpr int64_t kStaff = 20003;

// Hands out what the test puts in `next` (nothing: a cancelled pick), once per pick.
class ScriptedPicker : public PhotoPicker {
 public:
  void pickPhotos(int64_t maxCount, Completion completion) override {
    asked.push_back(maxCount);
    completion(std::exchange(next, {}));
  }
  std::vector<std::filesystem::path> next;
  std::vector<int64_t> asked;
};

class ClassCircleScreenTest : public ::testing::Test {
 protected:
  ClassCircleScreenTest() : server_(devserver::MessageServer::Options{}) {
    folder_ = std::filesystem::path(dir_.path().toStdString());
    setDataFolder(folder_);
    circle_ = std::make_unique<devserver::CircleService>([this](int64_t id) { return server_.data().userInfo(id); });
    circle_->setDemoData(&server_.data());
    circle_->seedDemo("");
    store_ = KeyValueStore::openAt(folder_, "user");
    feeds_ = QKLFeedManager::create([this] { return store_; });
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
    running_ = std::make_unique<RunningInstance<QKLUserProfileManager>::Scoped>(*profile_);
    storage_->setUserDB(store_);
    drafts_ = std::make_unique<DraftManager>(*storage_);
  }
  ~ClassCircleScreenTest() override {
    window_.setRootViewController(nullptr);
    running_.reset();
    setDataFolder({});
  }

  CircleScreenServices services(int64_t viewer) {
    profile_->setLoginUser(server_.data().userInfo(viewer));
    CircleScreenServices s;
    s.models.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      requests_.push_back(request->command());
      auto reply = circle_->answer(request->command(), request->encode(), viewer);
      if (reply.code != 0) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
    };
    s.models.userStore = [this] { return store_; };
    auto me = server_.data().userInfo(viewer);
    s.models.loginUser = [me] { return me; };
    s.models.feeds = feeds_;
    s.models.drafts = drafts_.get();
    s.photos = picker_;
    s.models.myFeedCounts = [this] { return counts_.signal(); };
    s.models.clearCount = [this](const std::string& key) { cleared_.push_back(key); };
    auto rows = std::make_shared<FeedRowServices>();
    rows->loginUserId = [viewer] { return viewer; };
    rows->feeds = feeds_;
    rows->measurer = std::make_shared<FixedTextMeasurer>(14, 17);
    s.rows = rows;
    return s;
  }
  std::shared_ptr<ClassCircleViewController> show(int64_t viewer) {
    auto screen = std::make_shared<ClassCircleViewController>(services(viewer));
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    return screen;
  }
  static std::vector<std::string> texts(const ClassCircleViewController& screen) {
    std::vector<std::string> result;
    for (const auto& layout : screen.layouts()) {
      result.push_back(layout->feed && layout->feed->content() ? layout->feed->content()->text().value_or("") : "");
    }
    return result;
  }

  test::ApplicationScope app_;
  QTemporaryDir dir_;
  std::filesystem::path folder_;
  devserver::MessageServer server_;
  std::unique_ptr<devserver::CircleService> circle_;
  std::shared_ptr<KeyValueStore> store_;
  std::shared_ptr<QKLFeedManager> feeds_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<QKLUserProfileManager> profile_;
  std::unique_ptr<RunningInstance<QKLUserProfileManager>::Scoped> running_;
  std::unique_ptr<DraftManager> drafts_;
  std::shared_ptr<ScriptedPicker> picker_ = std::make_shared<ScriptedPicker>();
  Subject<CircleServices::Counts> counts_;
  std::vector<std::string> requests_;
  std::vector<std::string> cleared_;
  Window window_;
};

TEST_F(ClassCircleScreenTest, TheTabShowsTheFirstPageAndTheWriterPostsToItsTop) {
  auto screen = show(kTeacher);
  EXPECT_EQ(std::count(requests_.begin(), requests_.end(), "GetFeedListReq"), 1) << "the first load starts once shown";
  ASSERT_EQ(screen->layouts().size(), 10u);
  EXPECT_EQ(texts(*screen).front().rfind("春游通知", 0), 0u) << "the newest first";
  EXPECT_EQ(cleared_, std::vector<std::string>{"feed.newFeed"});

  screen->openWriter();
  test::settle();
  auto writer = std::dynamic_pointer_cast<ClassCircleWriteViewController>(screen->navigationController()->topViewController());
  ASSERT_TRUE(writer);
  writer->publish();  // nothing typed
  EXPECT_EQ(StatusOverlay::text().toStdString(), "分享内容不能为空");
  EXPECT_EQ(screen->navigationController()->topViewController(), writer);
  writer->textView()->setTextString("明天运动会");
  writer->publish();
  test::settle();
  EXPECT_EQ(screen->navigationController()->topViewController(), screen);
  ASSERT_EQ(texts(*screen).front(), "明天运动会");
  EXPECT_EQ(screen->layouts().front()->feedId, 0) << "the placeholder until the queue has sent it";
  EXPECT_EQ(screen->layouts().size(), 11u);
}

TEST_F(ClassCircleScreenTest, AUserInNoClassSeesTheEmptyState) {
  auto screen = show(kStaff);
  EXPECT_TRUE(screen->layouts().empty());
  QNTipView* tip = tipView(screen->tableView());
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->tip.value_or(QString()).toStdString(), "还没有班级圈动态哦");
}

TEST_F(ClassCircleScreenTest, TheUnreadRowOpensTheMessagesWhichClearTheCount) {
  auto screen = show(kTeacher);
  struct Case {
    const char* value;
    const char* title;
  };
  for (const Case& c : {Case{"99", "99 条新消息"}, Case{"100", "99+ 条新消息"}}) {
    auto count = std::make_shared<VQCount>();
    count->setValue(c.value);
    EXPECT_EQ(NewMessageLayoutManager::tipTitle(count), c.title);
  }
  auto count = std::make_shared<VQCount>();
  count->setKey("feed.newMyFeed");
  count->setType(2);
  count->setValue("2");
  counts_.sendNext(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count));
  test::settle();
  ASSERT_EQ(screen->cellLayouts().size(), 11u);
  auto unread = std::dynamic_pointer_cast<NewMessageLayoutManager>(screen->cellLayouts().front());
  ASSERT_TRUE(unread);
  unread->openMessages();
  test::settle();
  auto messages = std::dynamic_pointer_cast<MyMessageViewController>(screen->navigationController()->topViewController());
  ASSERT_TRUE(messages);
  EXPECT_FALSE(messages->viewModel()->messageList().empty()) << "comments on the teacher's posts";
  EXPECT_NE(std::find(cleared_.begin(), cleared_.end(), "feed.newMyFeed"), cleared_.end());
  messages->clearAll();
  test::settle();
  EXPECT_TRUE(messages->viewModel()->messageList().empty());
  EXPECT_NE(std::find(requests_.begin(), requests_.end(), "PostFeedActionReq"), requests_.end());
}

TEST_F(ClassCircleScreenTest, TheWriterByNameKeepsTheActivitysDraftAndAtMostNinePhotos) {
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 11; ++i) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The picker offers PNG as well as JPEG.
    files.push_back(folder_ / ("photo" + std::to_string(i) + (i % 2 ? ".png" : ".jpg")));
    ASSERT_TRUE(image.save(QString::fromStdString(files.back().string())));
  }
  ScreenRegistry registry;
  registerCircleScreens(registry, services(kTeacher));
  auto base = std::make_shared<ViewController>();
  auto navigation = std::make_shared<NavigationController>(base);
  window_.setRootViewController(navigation);
  window_.show();
  auto open = [&] {
    auto writer = registry.instantiate<ClassCircleWriteViewController>("ClassCircleWriteViewController");
    if (!writer) return writer;
    writer->setRouteValue("actID", RouteValue(int64_t{7}));
    navigation->pushViewController(writer, false);
    test::settle();
    return writer;
  };
  auto writer = open();
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->actID(), 7);

  picker_->next.assign(files.begin(), files.begin() + 4);
  writer->pickFromAlbum();
  picker_->next.clear();
  writer->pickFromAlbum();  // cancelled
  EXPECT_EQ(writer->photos().size(), 4u) << "a cancelled pick keeps the photos chosen before";
  picker_->next.assign(files.begin() + 4, files.end());
  writer->pickFromAlbum();  // seven handed back for five places
  EXPECT_EQ(picker_->asked, (std::vector<int64_t>{9, 5, 5}));
  ASSERT_EQ(writer->photos().size(), 9u);
  EXPECT_EQ(writer->photos().back(), files[8]);
  writer->pickFromAlbum();
  EXPECT_EQ(picker_->asked.size(), 3u) << "no pick without room";

  writer->textView()->setTextString("运动会草稿");
  navigation->popViewController(false);
  test::settle();
  auto draft = drafts_->getDraftOfFeed(7);
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->content, "运动会草稿");
  EXPECT_EQ(draft->imgUrls.size(), 9u);
  EXPECT_FALSE(drafts_->getDraftOfFeed(0)) << "the class circle's draft is apart";

  writer = open();
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->textView()->textString(), "运动会草稿");
  EXPECT_EQ(writer->photos().size(), 9u);
  writer->publish();
  test::settle();
  EXPECT_EQ(navigation->topViewController(), base);
  EXPECT_FALSE(drafts_->getDraftOfFeed(7)) << "no draft once published";
  ASSERT_FALSE(feeds_->fakeFeedList().empty());
  const auto& posted = feeds_->fakeFeedList().front();
  EXPECT_EQ(posted->photoList() ? posted->photoList()->size() : 0u, 9u);
  EXPECT_EQ(feeds_->actIDForFakeFeedID(posted->uuid()), 7) << "the placeholder belongs to the activity";
}

TEST_F(ClassCircleScreenTest, TheOwnAlbumHasTheWriterMessagesAndPostsInProgressAnotherUsersHasNeither) {
  auto placeholder = FeedProvdier::createFeedWithContent(linkTextWithString("写作中"), {});
  feeds_->postChannel().leadingTerminal().sendNext(placeholder);
  ScreenRegistry registry;
  registerCircleScreens(registry, services(kTeacher));
  auto open = [&](const std::string& userId) {
    auto album = registry.instantiate<QKLMyPostsController>("QKLMyPostsController");
    if (!album) return album;
    album->setRouteValue("userId", RouteValue(userId));  // as the profile tab hands it over
    window_.setRootViewController(std::make_shared<NavigationController>(album));
    window_.show();
    test::settle();
    return album;
  };
  auto own = open(std::to_string(kTeacher));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->title(), "王老师的相册");
  ASSERT_GT(own->viewModel()->feedListCount(), 1u);
  EXPECT_EQ(own->viewModel()->feedForIndex(0), placeholder) << "posts in progress first";
  EXPECT_EQ(own->tableView()->numberOfRows(0), static_cast<int>(own->viewModel()->feedListCount()));
  EXPECT_TRUE(own->headerView()->postButton()->isVisibleTo(own->headerView()));
  EXPECT_TRUE(own->headerView()->timeLabel()->text().startsWith(QStringLiteral("记录了 ")));
  ASSERT_TRUE(own->badgeView()) << "the messages button";
  EXPECT_FALSE(own->badgeView()->isVisibleTo(own->badgeView()->parentWidget()));
  auto count = std::make_shared<VQCount>();
  count->setKey("feed.newMyFeed");
  count->setType(2);
  count->setValue("3");
  counts_.sendNext(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count));
  EXPECT_TRUE(own->badgeView()->isVisibleTo(own->badgeView()->parentWidget())) << "the unread dot";
  own->openMessages();
  test::settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<MyMessageViewController>(own->navigationController()->topViewController()));

  auto other = open("20011");
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->badgeView());
  EXPECT_FALSE(other->headerView()->postButton()->isVisibleTo(other->headerView()));
  ASSERT_GT(other->viewModel()->feedListCount(), 0u);
  for (size_t i = 0; i < other->viewModel()->feedListCount(); ++i) {
    EXPECT_NE(other->viewModel()->feedForIndex(i)->feedId(), 0) << "no posts in progress in another's album";
  }
  EXPECT_EQ(std::count(requests_.begin(), requests_.end(), "GetFavoriteListReq"), 2);

  struct Badge {
    int32_t type;
    std::optional<std::string> value;
    const char* text;
  } badges[] = {{0, "5", "0"}, {1, std::nullopt, "0"}, {1, "x", "1"}, {2, "0", "0"}, {2, "3", "3"}, {2, "-1", "0"},
                {3, "7", "9"}};
  for (const Badge& b : badges) {
    auto record = std::make_shared<VQCount>();
    record->setType(b.type);
    if (b.value) record->setValue(*b.value);
    EXPECT_EQ(QKLMyPostsController::badgeText(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, record), "9"), b.text)
        << b.type;
  }
  EXPECT_EQ(QKLMyPostsController::badgeText(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(), "9"), "9");
}

}  // namespace
}  // namespace qkl
