// The class-circle tab and the writer on screen over the development server's circle (in
// process): the first page, the header's banner and topics, the collection guide, the empty
// state, posting a text that shows at the top of the tab, the unread row and its messages screen,
// and the feed detail; offscreen.

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "circle/screens/CircleScreenServices.h"
#include "common/screens/FeedCells.h"
#include "circle/screens/ClassCircleViewController.h"
#include "circle/screens/ClassCircleWriteViewController.h"
#include "circle/screens/MyMessageViewController.h"
#include "circle/screens/NewMessageLayoutManager.h"
#include "circle/screens/QKLFeedDetailController.h"
#include "circle/screens/QKLMyPostsController.h"
#include "circlemodel/FeedProvdier.h"
#include "common/QKLLinkTextAddition.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "circle/QKLCirclePostService.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/PhotoPicker.h"
#include "common/screens/FeatureGuideView.h"
#include "common/screens/JSMessageInputView.h"
#include "common/screens/PhotoCollectionPreviewController.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLAvatar.h"
#include "common/screens/QKLTopicCollectionView.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/StatusOverlay.h"
#include "common/screens/ViewTips.h"
#include "common/screens/QNTipView.h"
#include "devserver/circle/CircleService.h"
#include "foundation/ErrorReason.h"
#include "foundation/RunningInstance.h"
#include "platform/DataFolder.h"
#include "platform/FixedTextMeasurer.h"
#include "platform/UserDefaults.h"
#include "protocol/vq/VqTypes.h"
#include "storage/DraftManager.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "taskqueue/QKLTaskManager.h"
#include "ui/NavigationController.h"
#include "ui/ImageView.h"
#include "ui/ScreenRegistry.h"
#include "ui/TabBarController.h"
#include "ui/TextView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// The demo accounts the tests sign in as. The server lets kTeacher delete kSportsFeed and refuses
// kParent, and kStaff's tab comes up empty, so swapping one for another changes what a test
// proves.
constexpr int64_t kTeacher = 20001;
constexpr int64_t kStaff = 20003;
constexpr int64_t kParent = 20011;
// The teacher's post with 25 comments (by 20011, 20021 and himself) and five likers.
constexpr int64_t kSportsFeed = 9005;

// Hands out what the test puts in `next` (nothing: a cancelled pick), once per pick.
class ScriptedPicker : public PhotoPicker {
 public:
  // The completion runs before this returns, so a test can check the writer's photos on the next
  // line. `maxCount` is recorded but not enforced: the picker may hand back more files than asked
  // for, and cutting the surplus is left to the writer. std::exchange empties `next`, so a pick
  // that was not set up again counts as cancelled.
  void pickPhotos(int64_t maxCount, Completion completion) override {
    asked.push_back(maxCount);
    completion(std::exchange(next, {}));
  }
  std::vector<std::filesystem::path> next;
  std::vector<int64_t> asked;
};

// Runs the real screens against a CircleService in the same process. services() builds the bundle
// a screen works with, show() puts the tab into the window, and what the screens do can be read
// back from `requests_` and `cleared_`. A test drives the other direction through `counts_`,
// `picker_` and the channels of `feeds_`, then calls test::settle() before it looks at the result.
class ClassCircleScreenTest : public ::testing::Test {
 protected:
  ClassCircleScreenTest() : server_(devserver::MessageServer::Options{}) {
    folder_ = std::filesystem::path(dir_.path().toStdString());
    // The data folder is a process-wide setting, so it points at this test's temporary folder
    // before the stores are opened, and the destructor sets it back to an empty path.
    setDataFolder(folder_);
    // The circle service looks its users up in `server_` on demand, so `server_` has to be
    // constructed earlier and live longer. The declaration order of the members provides both.
    circle_ = std::make_unique<devserver::CircleService>([this](int64_t id) { return server_.data().userInfo(id); });
    circle_->setDemoData(&server_.data());
    circle_->seedDemo("");
    store_ = KeyValueStore::openAt(folder_, "user");
    // The manager gets a function that reads `store_`, not the pointer itself, so it asks the
    // fixture for the store each time it calls it.
    feeds_ = QKLFeedManager::create([this] { return store_; });
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
    running_ = std::make_unique<RunningInstance<QKLUserProfileManager>::Scoped>(*profile_);
    // Storage is given the same `store_` that `feeds_` reads, so posts and profile data share one
    // user database. `drafts_` is built on `storage_` after this.
    storage_->setUserDB(store_);
    drafts_ = std::make_unique<DraftManager>(*storage_);
  }
  // Taking the root controller out first releases the window's hold on the screens while the
  // fixture is still whole: their services capture `this` and hold raw pointers such as
  // `drafts_.get()`. After that the running profile is withdrawn, before `profile_` itself is
  // destroyed.
  ~ClassCircleScreenTest() override {
    window_.setRootViewController(nullptr);
    running_.reset();
    setDataFolder({});
  }

  // Also signs `viewer` in on the shared `profile_`, so the latest call decides who is logged in
  // there, while a bundle's own `send` and `loginUser` keep the viewer they were built for. Call
  // it with the user whose screen is showing; a second call for the same viewer, as in the
  // fresh-fill test, changes nobody.
  CircleScreenServices services(int64_t viewer) {
    profile_->setLoginUser(server_.data().userInfo(viewer));
    CircleScreenServices s;
    s.models.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      // Recorded before the answer is known, so refused requests count as well. The request passes
      // through encode(), which puts the real wire form to use, and the answer is ready at once: a
      // code other than 0 becomes an error signal carrying the server's code and message, and 0 a
      // signal with the reply body.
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
    // The unread counts come from `counts_`, so a test plays a push with counts_.sendNext() and
    // finds the keys the screens then clear, in order, in `cleared_`.
    s.models.myFeedCounts = [this] { return counts_.signal(); };
    s.models.clearCount = [this](const std::string& key) { cleared_.push_back(key); };
    auto rows = std::make_shared<FeedRowServices>();
    rows->loginUserId = [viewer] { return viewer; };
    rows->feeds = feeds_;
    // Row heights come from fixed measures instead of the machine's fonts, so the expected heights
    // hold everywhere. The messages test builds its own measurer with the same two arguments and
    // compares heights exactly, so the two must stay equal.
    rows->measurer = std::make_shared<FixedTextMeasurer>(14, 17);
    s.rows = rows;
    return s;
  }
  // Replaces whatever the window showed with a new tab inside its own navigation controller. The
  // first load starts once the screen is shown, so the posts are there only after settle().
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
      // A layout without a feed, content or text gives an empty string instead of being skipped,
      // so index i here is index i in layouts().
      result.push_back(layout->feed && layout->feed->content() ? layout->feed->content()->text().value_or("") : "");
    }
    return result;
  }

  // Members are destroyed in reverse order, so the order is part of the fixture. `app_` comes
  // first because widgets need the application to the end, `window_` last so that it goes before
  // the services, and each manager stands after the store or storage it is built on.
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
  // Filled by the header test's makeBanner with the callback the screen hands to its banner strip.
  // It is empty in tests that supply no banner.
  std::function<void(const std::string&)> touchBanner_;
  std::vector<std::string> requests_;
  std::vector<std::string> cleared_;
  Window window_;
};

TEST_F(ClassCircleScreenTest, TheTabShowsTheFirstPageAndTheWriterPostsToItsTop) {
  auto screen = show(kTeacher);
  EXPECT_EQ(std::count(requests_.begin(), requests_.end(), "GetFeedListReq"), 1) << "the first load starts once shown";
  ASSERT_EQ(screen->layouts().size(), 10u);
  EXPECT_EQ(texts(*screen).front().rfind("春游通知", 0), 0u) << "the newest first";
  // Comparing the whole list also proves that showing the tab leaves the other key,
  // "feed.newMyFeed", alone: that one belongs to the messages screen.
  EXPECT_EQ(cleared_, std::vector<std::string>{"feed.newFeed"});

  screen->openWriter();
  test::settle();
  auto writer = std::dynamic_pointer_cast<ClassCircleWriteViewController>(screen->navigationController()->topViewController());
  ASSERT_TRUE(writer);
  // An empty text is refused on the spot: the overlay tells why and the writer stays on top, so
  // the same writer can be filled in and published below.
  writer->publish();  // nothing typed
  EXPECT_EQ(StatusOverlay::text().toStdString(), "分享内容不能为空");
  EXPECT_EQ(screen->navigationController()->topViewController(), writer);
  writer->textView()->setTextString("明天运动会");
  writer->publish();
  test::settle();
  EXPECT_EQ(screen->navigationController()->topViewController(), screen);
  ASSERT_EQ(texts(*screen).front(), "明天运动会");
  EXPECT_EQ(screen->layouts().front()->feedId, 0) << "the placeholder until the queue has sent it";
  // The ten posts of the first page plus the placeholder, which is added to the list and takes no
  // listed post's place.
  EXPECT_EQ(screen->layouts().size(), 11u);
}

// A like, a comment or a stored post arriving changes only the rows of its post: every post then
// has the rows and heights of a post filled afresh, and the window shows what a full paint of it
// shows.
TEST_F(ClassCircleScreenTest, ALikeACommentOrAnArrivalLeavesTheTabAsAFreshFillShowsIt) {
  auto screen = show(kTeacher);
  ASSERT_GE(screen->layouts().size(), 3u);
  // Counts the pixels in which the window's backing store, as partial updates have left it,
  // differs from a full render of the same window. A row that moved or changed without being
  // repainted shows up here. Without a raster backing store there is nothing to compare, and -1
  // makes the check against 0 fail instead of passing unseen.
  auto stale = [&] {
    // Delivers the pending paint events first; otherwise the backing store would still hold the
    // picture from before the change.
    QCoreApplication::processEvents();
    QPaintDevice* device = window_.backingStore()->paintDevice();
    if (device->devType() != QInternal::Image) return int64_t{-1};
    // The copy detaches the picture from the live backing store before the window is rendered
    // again. Pixels are compared at equal coordinates, so this relies on one device pixel per
    // window point.
    const QImage shown = static_cast<QImage*>(device)->copy();
    QImage fresh(window_.size(), QImage::Format_ARGB32_Premultiplied);
    fresh.fill(Qt::white);
    window_.render(&fresh);
    int64_t count = 0;
    for (int y = 0; y < fresh.height(); ++y) {
      // Setting the alpha byte on both sides leaves just the colours to compare, since the two
      // images may differ in format and alpha.
      for (int x = 0; x < fresh.width(); ++x) count += (shown.pixel(x, y) | 0xff000000u) != (fresh.pixel(x, y) | 0xff000000u);
    }
    return count;
  };
  // The steps build on each other, and each looks its post up when it runs. The like is taken back
  // while the liked post is still at index 0, before the arrival moves everything down by one.
  // After the arrival, index 2 holds the post that was second, so the deletion hits a post that
  // was liked earlier.
  const struct {
    const char* change;
    std::function<void()> run;
  } changes[] = {
      {"a like on the first post", [&] { screen->layouts()[0]->likeAction(nullptr); }},
      {"a like on the second post", [&] { screen->layouts()[1]->likeAction(nullptr); }},
      {"a comment",
       [&] {
         // Adds the comment to the feed object the layout already holds, then announces that same
         // object on the update channel. No request is sent, so this checks just how the tab
         // redraws.
         FeedProvdier::udpateFeed(screen->layouts()[0]->feed, std::string("好的"), nullptr);
         feeds_->updateChannel().leadingTerminal().sendNext(screen->layouts()[0]->feed);
       }},
      {"the like taken back", [&] { screen->layouts()[0]->likeAction(nullptr); }},
      {"a stored post arriving",
       [&] {
         // A copy, so the new id, uuid and text leave the listed post untouched and the arrival
         // counts as a different post. It enters at the following terminal of the post channel,
         // whereas the album test sends its placeholder into the leading one.
         auto stored = std::make_shared<QKLFeed>(*screen->layouts()[2]->feed);
         stored->setFeedId(987654);
         stored->setUuid("arrived");
         stored->setContent(linkTextWithString("刚发的"));
         feeds_->postChannel().followingTerminal().sendNext(stored);
       }},
      {"a post in the middle deleted", [&] { feeds_->deleteChannel().leadingTerminal().sendNext(screen->layouts()[2]->feed); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.change);
    change.run();
    EXPECT_EQ(stale(), 0);
    TableView* table = screen->tableView();
    // Sections are counted against cellLayouts(), not layouts(): the former also holds rows that
    // are no posts, such as the unread row. The ASSERT keeps the loop below from asking for a
    // section the table does not have.
    ASSERT_EQ(table->numberOfSections(), static_cast<int>(screen->cellLayouts().size()));
    for (size_t section = 0; section < screen->cellLayouts().size(); ++section) {
      EXPECT_EQ(table->numberOfRows(static_cast<int>(section)), screen->cellLayouts()[section]->rowCount());
    }
    for (const auto& layout : screen->layouts()) {
      // The yardstick is a layout filled from the same feed and laid out in the same table, so its
      // width and text measures match. Any row or height that an incremental update forgot then
      // differs from it.
      FeedLayoutManager fresh(services(kTeacher).rows);
      fresh.fillWithFeed(layout->feed, true);
      fresh.layoutWithContainer(screen->tableView());
      ASSERT_EQ(layout->rowCount(), fresh.rowCount());
      for (int64_t row = 0; row < fresh.rowCount(); ++row) {
        EXPECT_EQ(layout->identifierForRow(row), fresh.identifierForRow(row));
        EXPECT_EQ(layout->heightForRow(row), fresh.heightForRow(row));
      }
    }
  }
  EXPECT_EQ(texts(*screen).front(), "刚发的");
}

// Clicked with the mouse, as a person does: the first click opens the comment bar, the second
// closes it, so the button must leave the focus in the bar's text.
TEST_F(ClassCircleScreenTest, ASecondClickOnCommentClosesTheBar) {
  auto screen = show(kParent);
  // Keyboard focus is given to the active window, and the test reads the bar's state from that
  // focus.
  window_.activateWindow();
  QKLFeedActionCell* actions = nullptr;
  // The loop runs on after a match, so `actions` ends up as the last visible action row found. Any
  // one would do, as long as all the clicks below go to the same button.
  for (auto* widget : window_.findChildren<QWidget*>()) {
    auto* cell = dynamic_cast<QKLFeedActionCell*>(widget);
    if (cell && cell->isVisible() && cell->commentButton()->isVisible()) actions = cell;
  }
  ASSERT_NE(actions, nullptr);
  // One bar serves the whole process, so its state outlives a test. The test has to dismiss it at
  // the end, or the next one would start with it open.
  JSMessageInputView& bar = JSMessageInputView::sharedInstance();
  QTest::mouseClick(actions->commentButton(), Qt::LeftButton);
  test::settle();
  EXPECT_TRUE(bar.textView()->isFirstResponder());
  EXPECT_TRUE(bar.isVisible());
  QTest::mouseClick(actions->commentButton(), Qt::LeftButton);
  test::settle();
  EXPECT_FALSE(bar.textView()->isFirstResponder());
  EXPECT_FALSE(bar.isVisible());

  // A click on a comment row while the bar is open only closes it; with the bar closed it opens
  // the bar for a reply.
  QWidget* comment = nullptr;  // another user's, shown whole
  for (auto* widget : window_.findChildren<QWidget*>()) {
    auto* cell = dynamic_cast<QKLCommentCell*>(widget);
    // The visible part must be as high as the cell: a row cut off at the window's edge counts as
    // visible too, but a click at its middle could miss it.
    if (!cell || !cell->isVisible() || cell->visibleRegion().boundingRect().height() != cell->height()) continue;
    const auto path = screen->tableView()->indexPathForCell(cell);
    if (!path) continue;
    const auto& layout = screen->layouts()[static_cast<size_t>(path->section)];
    // Comment rows start at `commentOffset` within their post's section, so with an offset of 4,
    // row 6 is the comment at index 2. The section serves directly as an index into layouts()
    // because no unread row stands above the posts in this test.
    const auto& author = (*layout->feed->commentList())[static_cast<size_t>(path->row - layout->commentOffset)]->user();
    // The viewer's own comments are passed over, since the last step expects a click to start a
    // reply to somebody else.
    if (author && author->userId() != kParent) comment = cell;
  }
  ASSERT_NE(comment, nullptr);
  // The bar was closed by the second click above, so it is opened again to have something for the
  // click on the comment to close.
  QTest::mouseClick(actions->commentButton(), Qt::LeftButton);
  test::settle();
  ASSERT_TRUE(bar.textView()->isFirstResponder());
  QTest::mouseClick(comment, Qt::LeftButton, {}, QPoint(comment->width() - 20, comment->height() / 2));
  test::settle();
  EXPECT_FALSE(bar.textView()->isFirstResponder());
  QTest::qWait(QApplication::doubleClickInterval() + 50);  // a click, not a double click
  QTest::mouseClick(comment, Qt::LeftButton, {}, QPoint(comment->width() - 20, comment->height() / 2));
  test::settle();
  EXPECT_TRUE(bar.textView()->isFirstResponder()) << "a reply";
  bar.dismissInputBar();
}

TEST_F(ClassCircleScreenTest, AUserInNoClassSeesTheEmptyState) {
  auto screen = show(kStaff);
  EXPECT_TRUE(screen->layouts().empty());
  // The tip is looked up on the table, where the screen puts it. The ASSERT stops the test before
  // the text is read if there is none.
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
  // The two sides of the limit: 99 is still written out, and 100 turns into "99+".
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
  // The unread row gets a section of its own in front of the ten posts. It appears in
  // cellLayouts(), not as a post in layouts().
  ASSERT_EQ(screen->cellLayouts().size(), 11u);
  auto unread = std::dynamic_pointer_cast<NewMessageLayoutManager>(screen->cellLayouts().front());
  ASSERT_TRUE(unread);
  unread->openMessages();
  test::settle();
  auto messages = std::dynamic_pointer_cast<MyMessageViewController>(screen->navigationController()->topViewController());
  ASSERT_TRUE(messages);
  EXPECT_FALSE(messages->viewModel()->messageList().empty()) << "comments on the teacher's posts";
  // Opening the messages clears the same key whose count brought up the unread row.
  EXPECT_NE(std::find(cleared_.begin(), cleared_.end(), "feed.newMyFeed"), cleared_.end());
  messages->clearAll();
  test::settle();
  EXPECT_TRUE(messages->viewModel()->messageList().empty());
  EXPECT_NE(std::find(requests_.begin(), requests_.end(), "PostFeedActionReq"), requests_.end());
}

// The messages screen on its own: rows as high as their quoted post, names that open their
// users, the quoted post's first photo, the post opened by a tap, pushes, and a failed page.
TEST_F(ClassCircleScreenTest, TheMessagesShowTheQuotedPostAndFollowPushes) {
  CircleScreenServices s = services(kTeacher);
  bool failNext = false;
  auto send = s.models.send;
  // Wraps the normal `send` so that a test step can make one page of messages fail. The flag
  // resets itself, so the request after it succeeds again, and the failed one does not reach the
  // inner `send` and is missing from `requests_`.
  s.models.send = [&failNext, send](std::shared_ptr<ProtocolStruct> request) {
    if (failNext && request->command() == "GetMyFeedListReq") {
      failNext = false;
      return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, 1, "网络不给力", {}});
    }
    return send(std::move(request));
  };
  auto messages = std::make_shared<MyMessageViewController>(s);
  auto navigation = std::make_shared<NavigationController>(messages);
  window_.setRootViewController(navigation);
  // The row heights below are computed for a width of 375, so the window gets exactly that width
  // before it is shown.
  window_.resize(375, 667);
  window_.show();
  test::settle();
  // A copy of the first page. It is compared with the view model's list after the failed page at
  // the end, and its entries serve as templates for the cells built by hand.
  const auto list = messages->viewModel()->messageList();
  ASSERT_FALSE(list.empty());
  const size_t asked = static_cast<size_t>(std::count(requests_.begin(), requests_.end(), "GetMyFeedListReq"));
  EXPECT_EQ(asked, 1u);

  // Heights and the quoted post, row by row.
  auto* table = dynamic_cast<TableView*>(messages->view());
  ASSERT_TRUE(table);
  FixedTextMeasurer measurer(14, 17);
  for (size_t row = 0; row < list.size(); ++row) {
    const double height = table->delegate()->heightForRow(*table, IndexPath{0, static_cast<int>(row)});
    EXPECT_EQ(height, MessageTableViewCell::cellHeightWithMiniFeed(*list[row], 375, measurer));
  }
  // A quoted post with photos: 141 high, its first photo's thumbnail, "图片：" without a text;
  // with neither photos nor text 75; with a text as high as the text.
  auto quoted = std::make_shared<QKLMiniFeed>(*list.front());
  auto origin = std::make_shared<QKLFeed>(*quoted->origin());
  origin->setContent(nullptr);
  origin->setPhotoList(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"http://img.test/a.jpg", "http://img.test/b.jpg"}));
  quoted->setOrigin(origin);
  EXPECT_EQ(MessageTableViewCell::cellHeightWithMiniFeed(*quoted, 375, measurer), 141);
  FeedRowServices trusted;
  trusted.trustedPhotoHosts = {"img.test"};
  MessageTableViewCell photoCell;
  photoCell.setCellData(*quoted, &trusted);
  EXPECT_EQ(photoCell.picImagewidth(), MessageTableViewCell::kPictureSide);
  EXPECT_NE(photoCell.picImage()->imageURL().find("a.jpg"), std::string::npos) << "the first photo's thumbnail";
  EXPECT_EQ(photoCell.feedContentLabel()->text().toStdString(), "图片：");
  origin->setPhotoList(nullptr);
  EXPECT_EQ(MessageTableViewCell::cellHeightWithMiniFeed(*quoted, 375, measurer), 75);
  // Reusing one cell, as a scrolling table does, checks that the photo of the row before is really
  // dropped and not just covered.
  photoCell.prepareForReuse();
  photoCell.setCellData(*quoted, &trusted);
  EXPECT_EQ(photoCell.picImagewidth(), 0);
  EXPECT_TRUE(photoCell.picImage()->imageURL().empty()) << "no picture left from the row before";
  origin->setContent(linkTextWithString("一行字"));
  // One line of text takes 17, as given to the measurer, and the fixed 72 + 10 + 13 bring the row
  // to 112, between the 75 of a bare post and the 141 of one with photos.
  EXPECT_EQ(MessageTableViewCell::cellHeightWithMiniFeed(*quoted, 375, measurer), 17 + 72 + 10 + 13);

  // The names open their users; a named reply user shows "回复" and the name, an unnamed none.
  auto message = std::make_shared<QKLMiniFeed>(*list.front());
  message->setType(1);
  message->setReply(server_.data().userInfo(kParent));
  MessageTableViewCell cell;
  // Without row services the cell still has to fill in its names and links, so nullptr is a valid
  // argument here.
  cell.setCellData(*message, nullptr);
  EXPECT_FALSE(cell.titleNameLabel()->links().empty());
  EXPECT_TRUE(cell.avatar()->userLink().has_value());
  EXPECT_FALSE(cell.repliedName()->isHidden());
  EXPECT_EQ(cell.repliedNamelabel()->text().toStdString(), "回复");
  // The reply user is copied before the name is emptied, so the record handed out for kParent
  // keeps its nickname.
  auto nameless = std::make_shared<QKLUserInfo>(*message->reply());
  nameless->setNickName("");
  message->setReply(nameless);
  cell.prepareForReuse();
  cell.setCellData(*message, nullptr);
  EXPECT_TRUE(cell.repliedNamelabel()->isHidden()) << "no action word without a second name";
  EXPECT_TRUE(cell.repliedName()->isHidden());

  // A tap opens the quoted post, not the message's own id.
  ASSERT_NE(list.front()->feedId(), list.front()->origin()->feedId());
  // The delegate is called directly, with the row a tap would select. The message and its quoted
  // post have different ids, which the ASSERT above ensures, so the check on the detail's id can
  // tell them apart.
  table->delegate()->didSelectRow(*table, IndexPath{0, 0});
  test::settle();
  auto detail = std::dynamic_pointer_cast<QKLFeedDetailController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->viewModel()->feedId(), list.front()->origin()->feedId());
  navigation->popViewController(false);
  test::settle();

  // A push of new messages after the first refresh only clears the count; an empty one nothing.
  auto count = std::make_shared<VQCount>();
  count->setType(2);
  count->setValue("0");
  const size_t clears = cleared_.size();
  // Called directly with a value of 0, while the next push goes through `counts_`. The same record
  // is changed to "3" in between, so the value alone makes the difference.
  messages->autoRefreshWithArray(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count));
  EXPECT_EQ(cleared_.size(), clears) << "a value of 0 announces nothing";
  count->setValue("3");
  counts_.sendNext(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count));
  test::settle();
  // The first refresh has already happened by being shown, so the push clears the count once more
  // but asks for no page: the number of requests stays at `asked`.
  EXPECT_EQ(cleared_.size(), clears + 1);
  EXPECT_EQ(static_cast<size_t>(std::count(requests_.begin(), requests_.end(), "GetMyFeedListReq")), asked)
      << "the screen refreshed by itself once already";

  // A failed page: the error tip over the list, load-more stopped and gone; a pull recovers it.
  ScrollAttachment* more = ScrollAttachment::of(table, ScrollAttachment::Kind::kInfiniteScrolling);
  // Set right before the trigger, so that it is the load-more request that fails. Load-more is
  // switched on by hand to allow the trigger whatever the first page decided.
  failNext = true;
  more->setEnabled(true);
  more->trigger();
  test::settle();
  EXPECT_EQ(more->state(), ScrollAttachment::State::kStopped);
  EXPECT_FALSE(more->isEnabled());
  QNTipView* tip = tipView(table);
  ASSERT_TRUE(tip);
  // The expected text goes through the same errorMessage() mapping as any error, so the test holds
  // even if that rewrites the server's words.
  EXPECT_EQ(tip->tip.value_or(QString()).toStdString(), errorMessage(Error{kAppErrorDomain, 1, "网络不给力", {}}));
  EXPECT_EQ(messages->viewModel()->messageList().size(), list.size()) << "the list stays";
  // The failure has used up `failNext`, so this pull is answered normally. The tip must then be
  // hidden, not destroyed, as the same pointer is read again below.
  ScrollAttachment::of(table, ScrollAttachment::Kind::kPullToRefresh)->trigger();
  test::settle();
  EXPECT_FALSE(tip->isVisible());
}

// A new-message push before the screen's first refresh starts one and clears the count.
TEST_F(ClassCircleScreenTest, APushRefreshesTheMessagesOnce) {
  CircleScreenServices s = services(kTeacher);
  auto messages = std::make_shared<MyMessageViewController>(s);
  // Asking for the view loads it without showing the screen in a window. The screen listens for
  // pushes from then on but has not refreshed, which is why no request has been made yet.
  ASSERT_TRUE(messages->view());
  EXPECT_EQ(std::count(requests_.begin(), requests_.end(), "GetMyFeedListReq"), 0);
  auto count = std::make_shared<VQCount>();
  count->setType(1);
  count->setValue("1");
  counts_.sendNext(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count));
  test::settle();
  EXPECT_EQ(std::count(requests_.begin(), requests_.end(), "GetMyFeedListReq"), 1);
  EXPECT_FALSE(messages->viewModel()->messageList().empty());
  EXPECT_NE(std::find(cleared_.begin(), cleared_.end(), "feed.newMyFeed"), cleared_.end());
  // The same push again finds the refresh already done. Without that memory every count would
  // reload the list under the reader.
  counts_.sendNext(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count));
  test::settle();
  EXPECT_EQ(std::count(requests_.begin(), requests_.end(), "GetMyFeedListReq"), 1) << "once in the screen's life";
}

TEST_F(ClassCircleScreenTest, TheWriterByNameKeepsTheActivitysDraftAndAtMostNinePhotos) {
  std::vector<std::filesystem::path> files;
  // Eleven files for nine places: indices 0 to 3 go into the first pick and 4 to 10 into the last,
  // so two must be left over.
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
  // Opens a new writer through the registry, as a route would. The activity's id is set before the
  // push, so the screen knows whose draft to restore by the time it shows. A failed lookup returns
  // null for the caller's ASSERT to report.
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
  // The limit passed to the picker is the room left: 9 at first, then 9 - 4 = 5, and 5 again
  // because the cancelled pick added nothing. Of the seven files handed back next, files[4] to
  // files[8] are kept and the last two dropped.
  EXPECT_EQ(picker_->asked, (std::vector<int64_t>{9, 5, 5}));
  ASSERT_EQ(writer->photos().size(), 9u);
  EXPECT_EQ(writer->photos().back(), files[8]);
  writer->pickFromAlbum();
  EXPECT_EQ(picker_->asked.size(), 3u) << "no pick without room";

  // A tapped photo opens the preview at it, whole; a deletion there shows in the strip after.
  writer->addImageViewClicked(2);
  test::settle();
  auto preview = std::dynamic_pointer_cast<PhotoCollectionPreviewController>(navigation->topViewController());
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->selectedIndex(), 2);
  preview->deleteCurrent();
  test::settle();
  EXPECT_EQ(writer->photos().size(), 8u);
  EXPECT_EQ(std::find(writer->photos().begin(), writer->photos().end(), files[2]), writer->photos().end());
  navigation->popViewController(false);
  test::settle();
  ASSERT_EQ(navigation->topViewController(), writer);
  // Picks the deleted photo again: one file for the one free place, which brings the writer back
  // to nine before the draft is saved.
  picker_->next.assign(files.begin() + 2, files.begin() + 3);
  writer->pickFromAlbum();
  ASSERT_EQ(writer->photos().size(), 9u);

  writer->textView()->setTextString("运动会草稿");
  // Leaving without publishing is what saves the draft. It is filed under the activity's id 7,
  // apart from the class circle's own draft under 0.
  navigation->popViewController(false);
  test::settle();
  auto draft = drafts_->getDraftOfFeed(7);
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->content, "运动会草稿");
  EXPECT_EQ(draft->imgUrls.size(), 9u);
  EXPECT_FALSE(drafts_->getDraftOfFeed(0)) << "the class circle's draft is apart";

  // A new screen object, so the text and the nine photos can only have come from the saved draft
  // and not from the writer closed above.
  writer = open();
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->textView()->textString(), "运动会草稿");
  EXPECT_EQ(writer->photos().size(), 9u);
  writer->publish();
  test::settle();
  EXPECT_EQ(navigation->topViewController(), base);
  EXPECT_FALSE(drafts_->getDraftOfFeed(7)) << "no draft once published";
  ASSERT_FALSE(feeds_->fakeFeedList().empty());
  // The placeholder sits in the manager's own list until it is sent. It has no server id yet, so
  // its activity is looked up by uuid. A missing photo list reads as 0 photos, which fails the
  // check without a crash.
  const auto& posted = feeds_->fakeFeedList().front();
  EXPECT_EQ(posted->photoList() ? posted->photoList()->size() : 0u, 9u);
  EXPECT_EQ(feeds_->actIDForFakeFeedID(posted->uuid()), 7) << "the placeholder belongs to the activity";
}

TEST_F(ClassCircleScreenTest, TheOwnAlbumHasTheWriterMessagesAndPostsInProgressAnotherUsersHasNeither) {
  // Put into the post channel before any album is open, so the own album has to find it in what
  // the feed manager holds and not in an event it happened to hear.
  auto placeholder = FeedProvdier::createFeedWithContent(linkTextWithString("写作中"), {});
  feeds_->postChannel().leadingTerminal().sendNext(placeholder);
  ScreenRegistry registry;
  registerCircleScreens(registry, services(kTeacher));
  // Both albums are opened with the services of kTeacher, and the user id alone decides whether
  // the album is the viewer's own. It is passed as a string.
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
  // isVisibleTo() asks whether the button would show together with its header, so scrolling or the
  // state of the window does not affect the answer.
  EXPECT_TRUE(own->headerView()->postButton()->isVisibleTo(own->headerView()));
  EXPECT_TRUE(own->headerView()->timeLabel()->text().startsWith(QStringLiteral("记录了 ")));
  ASSERT_TRUE(own->badgeView()) << "the messages button";
  EXPECT_FALSE(own->badgeView()->isVisibleTo(own->badgeView()->parentWidget()));
  auto count = std::make_shared<VQCount>();
  count->setKey("feed.newMyFeed");
  count->setType(2);
  count->setValue("3");
  // Checked without settle(): the dot must appear while the count is being delivered.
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
  // A post in progress has the feed id 0, so ids other than 0 prove that the teacher's placeholder
  // from above has not slipped in.
  for (size_t i = 0; i < other->viewModel()->feedListCount(); ++i) {
    EXPECT_NE(other->viewModel()->feedForIndex(i)->feedId(), 0) << "no posts in progress in another's album";
  }
  EXPECT_EQ(std::count(requests_.begin(), requests_.end(), "GetFavoriteListReq"), 2);

  // badgeText() turns one record and the text shown so far, here "9", into the new text. Type 0
  // clears it to "0". Type 1 gives "1" for a value that need not be a number and "0" for none.
  // Type 2 shows the number, and "0" for -1. The unknown type 3 keeps "9", as does the empty list
  // checked after the loop.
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

// The header: a banner of width x 400 / 1080 points when there are banners, the topic grid and 38
// points; banners and topics reload on a fresh load, a role switch and a re-tap of the tab, never
// on load-more.
TEST_F(ClassCircleScreenTest, TheHeaderHoldsTheBannerAndTopicsAndReloadsThemOnlyOnFreshStarts) {
  CircleScreenServices s = services(kTeacher);
  int bannerFetches = 0;
  int timerResets = 0;
  int64_t banners = 0;
  std::vector<std::string> events;
  // Stands in for the banner strip. `fetch` finishes at once, and `count` reads `banners` each
  // time it is asked, so the test can raise it from 0 to 2 and have the next reload find banners.
  s.makeBanner = [&](uint64_t type, std::function<void(const std::string&)> touched) {
    EXPECT_EQ(type, 0u);
    BannerStrip strip;
    strip.view = new QWidget();
    strip.fetch = [&](std::function<void()> done) {
      ++bannerFetches;
      done();
    };
    strip.count = [&] { return banners; };
    strip.resetTimer = [&] { ++timerResets; };
    touchBanner_ = touched;  // what the strip calls on a tap
    return strip;
  };
  s.models.statistic = [&](const std::string& id, const std::map<std::string, std::string>&) { events.push_back(id); };
  s.jumpEvent = [&](const std::string& url, const std::map<std::string, std::string>& attributes) {
    events.push_back(url + " " + attributes.at("name"));
  };
  size_t topics = 5;
  int topicFetches = 0;
  // Answers each topic request with five titled topics, enough to fill one row of four and start a
  // second. The counter shows when the screen asks again.
  s.topics.sender = [&](std::shared_ptr<ProtocolStruct>) {
    ++topicFetches;
    auto reply = std::make_shared<VQGetNewsCategoryListRsp>();
    auto list = std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>();
    for (size_t i = 0; i < topics; ++i) {
      auto topic = std::make_shared<VQPlugin>();
      topic->setTitle("栏目" + std::to_string(i));
      list->push_back(topic);
    }
    reply->setCategoryList(list);
    return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
  };
  s.topics.storage = storage_.get();
  // Plays the tab bar's repeated taps. The value is the index of the tapped tab: 1 makes this
  // screen reload its header, and 0 belongs to another tab and must change nothing.
  Channel<std::optional<uint64_t>> taps;
  s.doubleTaps = &taps;
  auto screen = std::make_shared<ClassCircleViewController>(s);
  window_.setRootViewController(std::make_shared<NavigationController>(screen));
  window_.resize(375, 667);
  window_.show();
  test::settle();

  ASSERT_EQ(screen->tableView()->width(), 375);
  ASSERT_TRUE(screen->topicsView());
  ASSERT_EQ(screen->tableView()->tableHeaderView(), screen->headerView());
  // Two rows of 65 and 14 more make 144; with the 38 points the header is 182 high while there is
  // no banner.
  const double grid = 65 * 2 + 14;  // five topics, four to a row
  EXPECT_EQ(screen->headerHeight(), grid + 38) << "no banner: the grid and 38 points";
  EXPECT_EQ(screen->headerView()->height(), grid + 38);
  EXPECT_FALSE(screen->bannerView()->isVisibleTo(screen->headerView()));
  banners = 2;
  taps.leadingTerminal().sendNext(uint64_t{1});
  test::settle();
  // 375 x 400 / 1080 is 138.9, cut to 138, and 138 + 144 + 38 makes 320. Of the 38 points, 19 lie
  // between banner and grid, which puts the grid at 157.
  EXPECT_EQ(screen->headerHeight(), 138 + grid + 38) << "a 375-point banner is 138 points high";
  EXPECT_EQ(screen->headerView()->height(), 138 + grid + 38);
  EXPECT_EQ(screen->topicsView()->y(), 138 + 19);
  EXPECT_TRUE(screen->bannerView()->isVisibleTo(screen->headerView()));

  // Counts taken here are the baseline for the checks below, which look at the increase, so the
  // exact number of reloads during start-up does not matter.
  const int banner = bannerFetches;
  const int topic = topicFetches;
  const auto pages = std::count(requests_.begin(), requests_.end(), "GetFeedListReq");
  EXPECT_GE(banner, 2) << "when the view loads and with the first load";
  taps.leadingTerminal().sendNext(uint64_t{0});  // another tab
  test::settle();
  EXPECT_EQ(bannerFetches, banner);
  ScrollAttachment* more = ScrollAttachment::of(screen->tableView(), ScrollAttachment::Kind::kInfiniteScrolling);
  more->setEnabled(true);  // the ten demo posts fit one page
  more->trigger();
  test::settle();
  EXPECT_EQ(std::count(requests_.begin(), requests_.end(), "GetFeedListReq"), pages + 1);
  EXPECT_EQ(bannerFetches, banner) << "load-more leaves the header alone";
  EXPECT_EQ(topicFetches, topic);
  taps.leadingTerminal().sendNext(uint64_t{1});
  test::settle();
  EXPECT_EQ(bannerFetches, banner + 1);
  EXPECT_EQ(topicFetches, topic + 1);
  EXPECT_EQ(std::count(requests_.begin(), requests_.end(), "GetFeedListReq"), pages + 1) << "a re-tap reloads no posts";

  // Each appearance starts the banner's scroll afresh.
  const int resets = timerResets;
  EXPECT_GE(resets, 1);
  // Covering the screen and uncovering it makes it appear a second time, which must restart the
  // timer exactly once.
  screen->navigationController()->pushViewController(std::make_shared<ViewController>(), false);
  test::settle();
  screen->navigationController()->popViewController(false);
  test::settle();
  EXPECT_EQ(timerResets, resets + 1);

  ASSERT_TRUE(touchBanner_);
  touchBanner_("qkl://activity?activityId=7");
  // The whole list is compared, so the tap is recorded first and the jump second, and nothing
  // earlier in the test has recorded an event.
  EXPECT_EQ(events, (std::vector<std::string>{"30000_04", "qkl://activity?activityId=7 班级圈banner入口"}));
}

// Collecting from the tab for the first time points at the last tab, once; uncollecting and
// collecting elsewhere never do.
TEST_F(ClassCircleScreenTest, TheFirstCollectionFromTheTabShowsTheGuideOnce) {
  // Kept in the test's own folder, so the guide has not been shown yet when the test starts.
  UserDefaults defaults(folder_ / "defaults.json");
  CircleScreenServices s = services(kParent);
  s.userDefaults = &defaults;
  ScreenRegistry registry;
  registerCircleScreens(registry, s);
  auto tab = registry.instantiate<ClassCircleViewController>("ClassCircleViewController");
  ASSERT_TRUE(tab);
  auto tabs = std::make_shared<TabBarController>();
  // The guide is laid over the tab bar controller's view, so the tab is embedded as in the app:
  // second of four, inside its navigation controller, and selected.
  tabs->setViewControllers({std::make_shared<ViewController>(), std::make_shared<NavigationController>(tab),
                            std::make_shared<ViewController>(), std::make_shared<ViewController>()});
  tabs->setSelectedIndex(1);
  window_.setRootViewController(tabs);
  window_.resize(375, 667);
  window_.show();
  test::settle();
  ASSERT_GE(tab->layouts().size(), 2u);
  std::vector<std::shared_ptr<FeedLayoutManager>> others;
  for (const auto& layout : tab->layouts()) {
    // Picks posts by others that are not collected yet. collectAction toggles, so on a collected
    // post the first call would take the collection back.
    if (!layout->isMine && !layout->isCollected) others.push_back(layout);
  }
  ASSERT_GE(others.size(), 2u);

  others[0]->collectAction(nullptr);
  FeatureGuideView* guide = FeatureGuideView::guideOnView(tabs->view());
  ASSERT_TRUE(guide);
  const QRectF focus = guide->focusRect();
  const double barHeight = tabs->tabBar()->height();
  // Four tabs put the centre of the last at 7/8 of the width: 375 x 7/8 = 328.125. A 46-point
  // square around it starts 23 to the left, at 305.125, and is centred on half the bar's height.
  EXPECT_EQ(focus, QRectF(375 * (1 - 1.0 / 8) - 23, tabs->view()->height() - barHeight / 2 - 23, 46, 46))
      << "centred on the last of four tabs";
  guide->showNext();
  test::settle();
  EXPECT_FALSE(FeatureGuideView::guideOnView(tabs->view()));
  // Both remaining cases in a row: taking a collection back, then collecting a second post.
  // Neither may bring the guide up again.
  others[0]->collectAction(nullptr);  // uncollect
  others[1]->collectAction(nullptr);
  EXPECT_FALSE(FeatureGuideView::guideOnView(tabs->view())) << "once only";
  EXPECT_TRUE(FeatureGuideView::hasShownFeatureGuide(defaults, "classcircle_collection_all", ""));

  // New defaults in which the guide has not been shown, so the refusal must come from the kind of
  // screen and not from the mark left above.
  UserDefaults fresh(folder_ / "fresh.json");
  auto detail = std::make_shared<QKLFeedDetailController>(s, others[1]->feedId);
  EXPECT_FALSE(ClassCircleViewController::showCollectionGuide(*detail, fresh)) << "only the class-circle tab shows it";
}

// Opens the feed detail on top of an empty base screen, so that a test can see whether the detail
// closed itself: `base_` is then on top again. Each open() replaces both `base_` and
// `navigation_`, so those two belong to the detail opened last.
class FeedDetailScreenTest : public ClassCircleScreenTest {
 protected:
  std::shared_ptr<QKLFeedDetailController> open(int64_t viewer, int64_t feedId) {
    ScreenRegistry registry;
    registerCircleScreens(registry, services(viewer));
    auto detail = registry.instantiate<QKLFeedDetailController>("QKLFeedDetailController");
    if (!detail) return detail;
    detail->setRouteValue("feedId", RouteValue(feedId));
    base_ = std::make_shared<ViewController>();
    navigation_ = std::make_shared<NavigationController>(base_);
    window_.setRootViewController(navigation_);
    window_.show();
    navigation_->pushViewController(detail, false);
    test::settle();
    return detail;
  }
  static std::vector<std::string> identifiers(const FeedLayoutManager& layout) {
    std::vector<std::string> result;
    for (int64_t row = 0; row < layout.rowCount(); ++row) result.push_back(layout.identifierForRow(row));
    return result;
  }
  // Selects a row through the table's delegate, which needs no visible cell, so comments far down
  // a long post can be reached too.
  static void tap(QKLFeedDetailController& detail, int64_t row) {
    TableView& table = *detail.tableView();
    table.delegate()->didSelectRow(table, IndexPath{0, static_cast<int>(row)});
  }
  size_t asked(const std::string& command) const { return static_cast<size_t>(std::count(requests_.begin(), requests_.end(), command)); }

  std::shared_ptr<ViewController> base_;
  std::shared_ptr<NavigationController> navigation_;
};

TEST_F(FeedDetailScreenTest, ShowsEveryCommentAndLikerFollowsOtherScreensAndLoadsAgainOnReturn) {
  auto detail = open(kTeacher, kSportsFeed);
  ASSERT_TRUE(detail);
  ASSERT_EQ(detail->layouts().size(), 1u);
  const auto layout = detail->layouts().front();
  const auto rows = identifiers(*layout);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "QKLCommentCell"), 25);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "QKLMoreCommentCell"), 0);
  ASSERT_TRUE(layout->feed->likeList());
  EXPECT_EQ(layout->feed->likeList()->size(), 5u);
  EXPECT_EQ(asked("GetFeedReq"), 1u);

  // A like made in another screen for the same post.
  auto elsewhere = std::make_shared<QKLFeed>(*detail->viewModel()->feed());
  ASSERT_FALSE(elsewhere->isLiked());
  elsewhere->setIsLiked(true);
  elsewhere->setLikeCount(6);
  feeds_->updateChannel().leadingTerminal().sendNext(elsewhere);
  test::settle();
  // The layout is fetched anew instead of using `layout` from above, since an update may put
  // another one in its place. The like count goes from five to 6.
  EXPECT_TRUE(detail->layouts().front()->isLiked);
  EXPECT_EQ(detail->viewModel()->feed()->likeCount(), 6);

  navigation_->pushViewController(std::make_shared<ViewController>(), false);  // a name link's page
  test::settle();
  navigation_->popViewController(false);
  test::settle();
  EXPECT_EQ(asked("GetFeedReq"), 2u) << "the post loads again when the screen shows again";

  auto missing = open(kTeacher, 1);
  EXPECT_TRUE(missing->layouts().empty());
  QNTipView* tip = tipView(missing->tableView());
  ASSERT_TRUE(tip);
  EXPECT_FALSE(tip->tip.value_or(QString()).isEmpty()) << "the error's text";
}

// The detail shows a long text whole, without the full-text row the tab shows under it, and no
// scope line.
TEST_F(FeedDetailScreenTest, ShowsTheWholeTextAndNoScopeLine) {
  constexpr int64_t kOutingNotice = 9010;  // seven lines
  auto tab = show(kTeacher);
  std::shared_ptr<FeedLayoutManager> listed;
  for (const auto& layout : tab->layouts()) {
    // The tab shows several posts, so the layout is found by its feed id. It is held as a shared
    // pointer and stays readable after open() has replaced the tab in the window.
    if (layout->feedId == kOutingNotice) listed = layout;
  }
  ASSERT_TRUE(listed);
  const auto inTab = identifiers(*listed);
  ASSERT_EQ(std::count(inTab.begin(), inTab.end(), "QKLFullSummaryCell"), 1) << "the tab cuts the text";

  auto detail = open(kTeacher, kOutingNotice);
  ASSERT_TRUE(detail);
  ASSERT_EQ(detail->layouts().size(), 1u);
  const auto layout = detail->layouts().front();
  const auto rows = identifiers(*layout);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "QKLFullSummaryCell"), 0);
  EXPECT_TRUE(layout->showAllSummary);
  EXPECT_FALSE(layout->subTitle) << "no scope line";
}

TEST_F(FeedDetailScreenTest, AReplyDraftBelongsToOneCommentAndASentReplyLeavesNone) {
  auto detail = open(kTeacher, kSportsFeed);
  ASSERT_TRUE(detail);
  auto layout = detail->layouts().front();
  const auto& comments = *layout->feed->commentList();
  // Two comments of other users.
  std::vector<int64_t> rows;
  for (size_t i = 0; i < comments.size() && rows.size() < 2; ++i) {
    // Rows are section rows, so the comment's index is shifted by `commentOffset`; subtracting it
    // again below gives the comment back.
    if (comments[i]->user() && comments[i]->user()->userId() != kTeacher) rows.push_back(layout->commentOffset + static_cast<int64_t>(i));
  }
  ASSERT_EQ(rows.size(), 2u);
  const int64_t idA = comments[static_cast<size_t>(rows[0] - layout->commentOffset)]->commentId();
  JSMessageInputView& bar = JSMessageInputView::sharedInstance();

  tap(*detail, rows[0]);
  EXPECT_EQ(bar.maxTextLength(), 500);
  bar.setText("好的，谢谢");
  // Closing the bar is what saves the text, under the post's id together with the comment's. That
  // pair keeps the second comment's bar empty in the next step.
  bar.dismissInputBar();
  EXPECT_EQ(drafts_->getDraftOfFeedCommentReplyWithFeedId(kSportsFeed, idA).value_or(""), "好的，谢谢");
  tap(*detail, rows[1]);
  EXPECT_EQ(bar.text(), "") << "another comment starts empty";
  bar.dismissInputBar();
  tap(*detail, rows[0]);
  EXPECT_EQ(bar.text(), "好的，谢谢");
  bar.emotionViewClickSendButton();
  test::settle();
  EXPECT_EQ(asked("PostCommentReq"), 1u);
  // A draft that is gone and one stored as an empty text both pass, because either leaves the bar
  // empty.
  EXPECT_FALSE(drafts_->getDraftOfFeedCommentReplyWithFeedId(kSportsFeed, idA).value_or("").size()) << "no draft once sent";
  const auto& after = *detail->viewModel()->feed()->commentList();
  // The 25 comments from the start plus the reply. The list is read from the view model again, as
  // the post may have been replaced when the reply arrived.
  ASSERT_EQ(after.size(), 26u);
  EXPECT_GT(after.back()->commentId(), 0) << "the server's id";
  ASSERT_TRUE(after.back()->reply());

  tap(*detail, rows[1]);
  bar.setText(" \t ");
  bar.emotionViewClickSendButton();
  test::settle();
  EXPECT_EQ(asked("PostCommentReq"), 1u) << "a reply of spaces is not sent";
}

TEST_F(FeedDetailScreenTest, TheScreenClosesOnlyOnceTheServerDeletedThePost) {
  auto refused = open(kParent, kSportsFeed);
  ASSERT_TRUE(refused);
  // Called on the view model directly, as kParent is not the author. The refusal must leave the
  // post on screen, and it is also still on the server for the teacher to delete below.
  refused->viewModel()->deleteFeed(kSportsFeed);  // not the author: the server refuses
  test::settle();
  EXPECT_EQ(navigation_->topViewController(), refused) << "the screen stays";
  ASSERT_EQ(refused->layouts().size(), 1u);
  EXPECT_EQ(refused->layouts().front()->feedId, kSportsFeed);

  auto own = open(kTeacher, kSportsFeed);
  ASSERT_TRUE(own);
  own->viewModel()->deleteFeed(kSportsFeed);
  test::settle();
  EXPECT_EQ(navigation_->topViewController(), base_);
}

// An answer that holds no post (deleted meanwhile) ends the loading state with a tip.
TEST_F(FeedDetailScreenTest, AnAnswerWithoutAPostSaysSoInsteadOfLoading) {
  CircleScreenServices s = services(kTeacher);
  auto send = s.models.send;
  // Replaces the answer to GetFeedReq with a successful but empty response. It is no error, so the
  // screen has to notice the missing post itself. Other requests go on to the normal `send`.
  s.models.send = [send](std::shared_ptr<ProtocolStruct> request) {
    if (request->command() == "GetFeedReq") {
      return Signal<std::shared_ptr<ProtocolStruct>>::just(std::make_shared<QKLGetFeedRsp>());
    }
    return send(std::move(request));
  };
  // Built directly and not through open(), which would use services of its own without the changed
  // `send`.
  auto detail = std::make_shared<QKLFeedDetailController>(s, kSportsFeed);
  base_ = std::make_shared<ViewController>();
  navigation_ = std::make_shared<NavigationController>(base_);
  window_.setRootViewController(navigation_);
  window_.show();
  navigation_->pushViewController(detail, false);
  test::settle();
  EXPECT_TRUE(detail->layouts().empty());
  QNTipView* tip = tipView(detail->tableView());
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->tip.value_or(QString()).toStdString(), QKLFeedDetailViewModel::kNoFeedText);
}

}  // namespace
}  // namespace qkl
