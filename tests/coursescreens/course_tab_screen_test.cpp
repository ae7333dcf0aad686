// The course tab offscreen: a failure with nothing stored offers "刷新", which loads again, and a
// stored grid shows offline without a tip; the grid's badges follow the stored and pushed
// counts; a tap clears its key and opens the entry; a role switch empties the grid.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "common/CourseCountSource.h"
#include "common/screens/QKLBadgeView.h"
#include "common/screens/QKLControl.h"
#include "common/screens/QNTipView.h"
#include "common/screens/ViewTips.h"
#include "course/screens/CourseController.h"
#include "course/screens/CourseItemCell.h"
#include "foundation/ErrorReason.h"
#include "foundation/Uuid.h"
#include "protocol/vq/VqTypes.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

using CourseTabCounts = CourseCountSource::Counts;

// A list holding one count of type 2, the kind shown as a number, so "3" reads 3 and "120" reads
// 99+ on the badge.
CourseTabCounts courseTabCounts(const std::string& key, const std::string& value) {
  return std::make_shared<std::vector<std::shared_ptr<VQCount>>>(
      1, VQCount::initWithKey(key, 2, value, std::nullopt, 0));
}

// The push manager's course counts as the tab sees them: stored counts per key, pushed lists,
// and the keys a tap cleared.
class CourseTabCountSource : public CourseCountSource {
 public:
  // Null for a key without a stored count, which leaves that entry's badge hidden.
  Counts fetchUserCountWithKey(const std::string& key) const override {
    auto found = stored.find(key);
    return found == stored.end() ? nullptr : found->second;
  }
  // The other end of the channel: what a test sends through the leading terminal of `pushed`
  // arrives at the tab here.
  Signal<Counts> remoteNoticeCourse() const override { return pushed.followingTerminal().signal(); }
  // Nothing to record, as the replies built in services() carry no counts.
  void updatePushDataWithUserCount(const std::shared_ptr<VQCount>&) override {}
  void clearCourseKey(const std::string& key) override { cleared.push_back(key); }

  std::map<std::string, Counts> stored;
  Channel<Counts> pushed;
  std::vector<std::string> cleared;
};

class CourseTabScreenTest : public ::testing::Test {
 protected:
  CourseTabScreenTest() {
    folder_ = std::filesystem::temp_directory_path() / ("qkl-course-tab-" + lowercaseUuidString());
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    storage_->setUserDB(FakeKeyValueStore::create("user"));
  }
  ~CourseTabScreenTest() override {
    // Takes the screen off the window and lets pending events run while the storage, counts and
    // channel it was handed still exist. The folder is removed after that.
    window_.setRootViewController(nullptr);
    test::settle();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  CourseScreenServices services() {
    CourseScreenServices services;
    // Reads offline_ and extraEntries_ anew for each request, so a test can switch them between
    // two loads. requests_ goes up before the offline check, so failed loads count too.
    services.model.sender = [this](std::shared_ptr<ProtocolStruct>) {
      ++requests_;
      if (offline_) return Signal<std::shared_ptr<ProtocolStruct>>::error(errorWithCode(-1009, "offline"));
      auto list = std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>();
      // These two come first in every reply, so cells()[0] is 作业辅导 and cells()[1] is 精品微课 whatever
      // extraEntries_ says.
      for (const char* key : {"lesson.zyjc", "lesson.jpwk"}) {
        auto plugin = std::make_shared<VQPlugin>();
        plugin->setKey(key);
        plugin->setTitle(std::string(key) == "lesson.zyjc" ? "作业辅导" : "精品微课");
        plugin->setJumpUrl("https://course.example.com/" + std::string(key));
        list->push_back(plugin);
      }
      // Filler that makes the grid tall enough to scroll. These entries have no address, as no
      // test taps them.
      for (int i = 0; i < extraEntries_; ++i) {
        auto plugin = std::make_shared<VQPlugin>();
        plugin->setKey("lesson.more" + std::to_string(i));
        plugin->setTitle("课程" + std::to_string(i));
        list->push_back(plugin);
      }
      auto module = std::make_shared<VQCourseModule>();
      module->setTitle("精选课程");
      module->setPluginList(list);
      auto reply = std::make_shared<VQGetCourseInfoPluginListRsp>();
      reply->setCourseModules(std::make_shared<CourseViewModel::ModuleList>(1, module));
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
    };
    services.model.storage = storage_.get();
    services.model.counts = counts_;
    services.model.roleSwitchChannel = &roleSwitch_;
    services.model.openURL = [this](const std::string& url) { opened_.push_back(url); };
    return services;
  }
  // Makes a new controller over the same storage_, so a second call in one test behaves like the
  // next start of the app: it finds what the first one stored.
  std::shared_ptr<CourseController> show() {
    auto screen = std::make_shared<CourseController>(services());
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    return screen;
  }

  // Leaves out cells that are null, so the result can be shorter than cells().
  static std::vector<QString> titles(const CourseController& screen) {
    std::vector<QString> found;
    for (const auto& cell : screen.cells()) {
      if (cell) found.push_back(cell->titleLabel()->text());
    }
    return found;
  }

  test::ApplicationScope app_;
  std::filesystem::path folder_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::shared_ptr<CourseTabCountSource> counts_ = std::make_shared<CourseTabCountSource>();
  Channel<std::optional<bool>> roleSwitch_;
  bool offline_ = false;
  int extraEntries_ = 0;
  int requests_ = 0;
  std::vector<std::string> opened_;
  // Declared last and so destroyed first, before the services its screens use and before the
  // application.
  Window window_;
};

// The tab loads when it is selected, not when a page pushed above it closes, and it comes back
// scrolled where the person left it.
TEST_F(CourseTabScreenTest, ItLoadsOnTabSelectionOnlyAndKeepsItsScrollPosition) {
  // Set before the first load: 28 more make 30 entries, ten rows of three.
  extraEntries_ = 28;
  auto course = std::make_shared<CourseController>(services());
  auto courseTab = std::make_shared<NavigationController>(course);
  auto otherTab = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  auto tabs = std::make_shared<TabBarController>();
  // The first controller is the selected one, so the course tab loads as soon as the window shows.
  tabs->setViewControllers({courseTab, otherTab});
  window_.setRootViewController(tabs);
  window_.resize(375, 667);
  window_.show();
  test::settle();
  EXPECT_EQ(requests_, 1) << "shown first: loads";

  courseTab->pushViewController(std::make_shared<ViewController>(), false);
  test::settle();
  courseTab->popViewController(false);
  test::settle();
  EXPECT_EQ(requests_, 1) << "back from a course page: no load";

  // Kept across the tab switches below; the pointer stays good because `course` holds the screen
  // until the test ends.
  TableView* table = course->tableView();
  // The content has to reach more than 200 points past the visible part, otherwise an offset of
  // 200 could be cut back and the last check would prove nothing.
  ASSERT_GT(table->contentSize().height(), table->height() + 200);
  table->setContentOffset(QPointF(0, 200));
  test::settle();
  tabs->setSelectedIndex(1);
  test::settle();
  // Coming back sends a second request, whose reply fills the grid again, and the offset has to
  // survive that as well.
  tabs->setSelectedIndex(0);
  test::settle();
  EXPECT_EQ(requests_, 2) << "selected again: loads";
  EXPECT_EQ(table->contentOffset().y(), 200) << "where it was left";
}

// The banner is as high as the window it shows in is wide, by the banners' proportion.
TEST_F(CourseTabScreenTest, TheBannerHeightFollowsTheScreenWidth) {
  CourseScreenServices s = services();
  // Agrees with the window's width set below, so the expected height is the same whichever of the
  // two the screen goes by.
  s.screenWidth = [] { return 414.0; };
  // Made outside makeBanner so that the test can compare it with the table's header and read its
  // height.
  auto banner = new QWidget();
  s.makeBanner = [banner](uint64_t, std::function<void(const std::string&)>) {
    BannerStrip strip;
    strip.view = banner;
    // Answers at once, and count reports one banner, so the strip is in place by the time the
    // window has settled.
    strip.fetch = [](std::function<void()> done) { done(); };
    strip.count = [] { return int64_t{1}; };
    return strip;
  };
  auto screen = std::make_shared<CourseController>(s);
  window_.setRootViewController(std::make_shared<NavigationController>(screen));
  window_.resize(414, 736);
  window_.show();
  test::settle();
  ASSERT_EQ(screen->tableView()->tableHeaderView(), banner);
  // The product is 414 * 0.37037 = 153.33, and the cast drops the fraction: 153.
  EXPECT_EQ(banner->height(), static_cast<int>(414 * 0.37037035822868347));
}

TEST_F(CourseTabScreenTest, AFailureWithNothingStoredOffersRefreshWhichLoadsAgain) {
  // Has to be set before show(), since the first request goes out as the tab appears.
  offline_ = true;
  auto screen = show();
  EXPECT_EQ(requests_, 1);
  EXPECT_TRUE(screen->cells().empty());
  QNTipView* tip = tipView(screen->tableView());
  // A fatal check, because the lines after it read through the pointer.
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->tipLabel()->text(), QString::fromUtf8(CourseController::kFailed));
  ASSERT_NE(tip->actionButton(), nullptr);
  EXPECT_EQ(tip->actionButton()->title(), CourseController::kRetry);

  // Back online before the click, as the sender looks at the flag when the request is made.
  offline_ = false;
  tip->actionButton()->click();
  test::settle();
  EXPECT_EQ(requests_, 2);
  EXPECT_EQ(titles(*screen), (std::vector<QString>{QStringLiteral("作业辅导"), QStringLiteral("精品微课")}));
  // The same tip is hidden after the load and not deleted, which this read through the old pointer
  // relies on.
  EXPECT_FALSE(tip->isVisible());

  // The next start offline shows the stored grid, without a tip.
  offline_ = true;
  // A new controller over the same storage: the third request fails, and the two titles come from
  // the reply the second one stored.
  auto again = show();
  EXPECT_EQ(requests_, 3);
  EXPECT_EQ(titles(*again), (std::vector<QString>{QStringLiteral("作业辅导"), QStringLiteral("精品微课")}));
  // Either no tip was made at all or it is hidden; both mean the person sees the grid alone.
  QNTipView* none = tipView(again->tableView());
  EXPECT_TRUE(!none || !none->isVisible());
}

TEST_F(CourseTabScreenTest, BadgesFollowTheCountsATapClearsItsKeyAndARoleSwitchEmptiesTheGrid) {
  // Stored before show(), so the entry has its badge as soon as the grid is made, without a push.
  counts_->stored["lesson.zyjc"] = courseTabCounts("lesson.zyjc", "3");
  auto screen = show();
  // Fatal, because the two lines below index into the list.
  ASSERT_EQ(screen->cells().size(), 2u);
  CourseItemCell* homework = screen->cells()[0];
  CourseItemCell* lessons = screen->cells()[1];
  EXPECT_EQ(homework->bageView()->text(), QStringLiteral("3"));
  // Asked relative to the cell, so the answer depends on the badge's own hidden state and not on
  // whether the window is on screen.
  EXPECT_FALSE(lessons->bageView()->isVisibleTo(lessons));

  // A pushed count reaches only its own entry.
  counts_->pushed.leadingTerminal().sendNext(courseTabCounts("lesson.jpwk", "120"));
  test::settle();
  // 120 is above 99, so the text is cut to "99+", while the other entry, whose key the pushed list
  // does not name, keeps its 3.
  EXPECT_EQ(lessons->bageView()->text(), QStringLiteral("99+"));
  EXPECT_EQ(homework->bageView()->text(), QStringLiteral("3"));

  // The click goes to the control covering the cell, at its centre in the control's own
  // coordinates, and so takes the path of a real tap.
  QTest::mouseClick(homework->touchControl(), Qt::LeftButton, {}, homework->touchControl()->rect().center());
  test::settle();
  EXPECT_EQ(counts_->cleared, (std::vector<std::string>{"lesson.zyjc"}));
  ASSERT_EQ(opened_.size(), 1u);
  // Looks for the entry's address inside the opened one instead of asking for equality, since the
  // view model adds a parameter to it.
  EXPECT_NE(opened_[0].find("https://course.example.com/lesson.zyjc"), std::string::npos);

  roleSwitch_.leadingTerminal().sendNext(true);
  test::settle();
  EXPECT_TRUE(screen->cells().empty());
  // With no modules left the height falls to 0, so the empty grid takes up no room in the table.
  EXPECT_EQ(screen->getCollectionViewHeight(), 0);
}

}  // namespace
}  // namespace qkl
