// The course tab's view model: the grid's sums, the badge of each kind of count, the stored
// reply, role switches, and what a tap on an entry clears, opens and records.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/CourseCountSource.h"
#include "course/CourseViewModel.h"
#include "foundation/Uuid.h"
#include "protocol/vq/VqTypes.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"

namespace qkl::testing {
namespace {

// A nullopt leaves the value unset, which is not the same as an empty string: for type 1 the badge
// shows a dot for "" and none for an unset value.
std::shared_ptr<VQCount> count(int32_t type, std::optional<std::string> value) {
  auto made = std::make_shared<VQCount>();
  made->setKey("lesson.zyjc");
  made->setType(type);
  if (value) made->setValue(*value);
  return made;
}

// Entries get the keys lesson.k0, lesson.k1 and so on. Entry 0 alone carries a count, and entry 1
// a file address, so that a tap on it can be told from a tap on a web page.
std::shared_ptr<VQCourseModule> module(std::optional<std::string> title, size_t entries) {
  auto list = std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>();
  for (size_t i = 0; i < entries; ++i) {
    auto plugin = std::make_shared<VQPlugin>();
    plugin->setKey("lesson.k" + std::to_string(i));
    plugin->setTitle("课程" + std::to_string(i));
    plugin->setJumpUrl(i == 1 ? "file:///etc/passwd" : "https://course.example.com/c?i=" + std::to_string(i));
    if (i == 0) plugin->setCount(count(2, std::string("3")));
    list->push_back(plugin);
  }
  auto made = std::make_shared<VQCourseModule>();
  // Left unset without a title, so that sectionTitle() has to fall back to its own.
  if (title) made->setTitle(*title);
  made->setPluginList(list);
  return made;
}

// Records what the tab hands the push manager.
class RecordingCounts : public CourseCountSource {
 public:
  // No stored counts here and no pushed ones from the signal below, so the counts the tests see
  // come from the replies alone.
  Counts fetchUserCountWithKey(const std::string&) const override { return nullptr; }
  Signal<Counts> remoteNoticeCourse() const override { return Signal<Counts>::never(); }
  // Keeps keys in the order handed over; a count without a key is recorded as an empty string.
  void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& c) override { updated.push_back(c->key().value_or("")); }
  void clearCourseKey(const std::string& key) override { cleared.push_back(key); }
  std::vector<std::string> updated;
  std::vector<std::string> cleared;
};

class CourseViewModelTest : public ::testing::Test {
 protected:
  CourseViewModelTest() {
    // A new folder name for each test, so nothing one test stored can show up in the next.
    folder_ = std::filesystem::temp_directory_path() / ("qkl-course-" + lowercaseUuidString());
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    storage_->setUserDB(FakeKeyValueStore::create("user"));
  }
  ~CourseViewModelTest() override {
    // The overload with an error code does not throw when removal fails, as an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  CourseServices services() {
    CourseServices s;
    // Reads error_ and modules_ when a request is sent, not when services() is called, so a test
    // may change them after making the model. A set error_ wins over whatever modules_ holds.
    s.sender = [this](std::shared_ptr<ProtocolStruct>) {
      if (error_) return Signal<std::shared_ptr<ProtocolStruct>>::error(*error_);
      auto reply = std::make_shared<VQGetCourseInfoPluginListRsp>();
      reply->setCourseModules(std::make_shared<CourseViewModel::ModuleList>(modules_));
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
    };
    s.storage = storage_.get();
    s.counts = counts_;
    s.roleSwitchChannel = &roleSwitch_;
    s.openURL = [this](const std::string& url) { opened_.push_back(url); };
    s.statistic = [this](const std::string& id, const std::map<std::string, std::string>& a) {
      // at() throws when an event comes without a "type", so a missing attribute fails the test
      // instead of being recorded as empty.
      events_.push_back(id + ":" + a.at("type"));
    };
    return s;
  }
  // Loads once and returns the error's code, or nullopt on success. `failed` is a local captured
  // by reference, which works because the sender above answers at once with just() or error(),
  // before this returns.
  static std::optional<int64_t> load(CourseViewModel& model) {
    std::optional<int64_t> failed;
    model.getCourseModules().subscribe([](const auto&) {}, [&](const Error& e) { failed = e.code; }, [] {});
    return failed;
  }

  std::filesystem::path folder_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::shared_ptr<RecordingCounts> counts_ = std::make_shared<RecordingCounts>();
  Channel<std::optional<bool>> roleSwitch_;
  CourseViewModel::ModuleList modules_;
  std::optional<Error> error_;
  std::vector<std::string> opened_;
  std::vector<std::string> events_;
};

TEST_F(CourseViewModelTest, ColumnsFillTheScreen) {
  // Three columns: 375 / 3 = 125 and 414 / 3 = 138 come out even, while 320 / 3 = 106.67 is
  // brought to the half point 106.5.
  for (auto [width, side] : {std::pair{320.0, 106.5}, {375.0, 125.0}, {414.0, 138.0}}) {
    EXPECT_DOUBLE_EQ(CourseViewModel::itemWidth(width), side) << width;
  }
}

TEST_F(CourseViewModelTest, GridHeightCountsModulesWithEntries) {
  // Seven entries make three rows of three columns. The sums fit 30 for a module and 100 for a
  // row: 30 + 3 * 100 = 330, and the module of three adds 30 + 100 = 130 to reach 460. The module
  // without entries adds nothing, not even its heading.
  EXPECT_EQ(CourseViewModel::collectionViewHeight({module("a", 7)}), 330);
  EXPECT_EQ(CourseViewModel::collectionViewHeight({module("a", 7), module("b", 0), module("c", 3)}), 460);
  EXPECT_EQ(CourseViewModel::collectionViewHeight({}), 0);
}

TEST_F(CourseViewModelTest, BadgeOfEachKindOfCount) {
  struct Case {
    std::shared_ptr<VQCount> count;
    std::optional<bool> dot;
    std::optional<std::string> text;
    std::optional<double> shift;
    bool wrapper;
  };
  // The expected shift of a number grows with its width: 5 for "0" and "8", 8 for "9", 10 for two
  // digits. Above 99 the text stops at "99+". A nullopt means the badge leaves that part
  // undecided, which differs from a dot of false.
  const Case cases[] = {
      {nullptr, false, "0", std::nullopt, false},
      {count(1, std::string("")), true, "0", std::nullopt, false},
      {count(1, std::nullopt), false, "0", std::nullopt, false},
      {count(2, std::string("8")), std::nullopt, "8", 5, true},
      {count(2, std::string("9")), std::nullopt, "9", 8, true},
      {count(2, std::string("99")), std::nullopt, "99", 10, true},
      {count(2, std::string("100")), std::nullopt, "99+", 10, true},
      {count(2, std::string("0")), std::nullopt, "0", 5, true},
      {count(3, std::string("新")), std::nullopt, "新", std::nullopt, true},
      {count(3, std::string("")), std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const CourseViewModel::Badge badge = CourseViewModel::badgeWithCount(c.count);
    // Names the failing case by type and value, such as "2/100", or "none" without a count.
    const std::string what = c.count ? std::to_string(c.count->type()) + "/" + c.count->value().value_or("none") : "none";
    EXPECT_EQ(badge.dot, c.dot) << what;
    EXPECT_EQ(badge.text, c.text) << what;
    EXPECT_EQ(badge.shift, c.shift) << what;
    EXPECT_EQ(badge.showWrapper, c.wrapper) << what;
  }
}

TEST_F(CourseViewModelTest, ReplyIsStoredAndItsCountsHandedOn) {
  modules_ = {module("精选课程", 2), module(std::nullopt, 1)};
  {
    // The block ends this model before the second one is made, so what that one shows can come
    // from storage alone.
    CourseViewModel model(services());
    EXPECT_FALSE(model.courseModules().value());
    EXPECT_EQ(load(model), std::nullopt);
    EXPECT_EQ(model.courseModules().value()->size(), 2u);
    // One per module, because entry 0 of each carries a count; both have the key count() gave
    // them, not the entry's own.
    EXPECT_EQ(counts_->updated, (std::vector<std::string>{"lesson.zyjc", "lesson.zyjc"}));
    EXPECT_EQ(model.sectionTitle(1), "优质内容");
  }
  // The next start shows the stored modules at once; a failure keeps them.
  error_ = Error{kURLErrorDomain, -1009, "offline", {}};
  CourseViewModel again(services());
  ASSERT_TRUE(again.courseModules().value());
  // The error still reaches the subscriber although the stored list stays in place.
  EXPECT_EQ(load(again), -1009);
  EXPECT_EQ(again.courseModules().value()->size(), 2u);
}

TEST_F(CourseViewModelTest, RoleSwitchForgetsTheModules) {
  // A switch that happened before the tab was made is not this user's.
  roleSwitch_.leadingTerminal().sendNext(true);
  modules_ = {module("精选课程", 2)};
  CourseViewModel model(services());
  load(model);
  ASSERT_TRUE(model.courseModules().value());
  // Sent while the model is listening, so this one counts and the loaded list goes back to null.
  roleSwitch_.leadingTerminal().sendNext(true);
  EXPECT_FALSE(model.courseModules().value());
}

TEST_F(CourseViewModelTest, TapClearsOpensAndRecords) {
  modules_ = {module("精选课程", 3)};
  CourseViewModel model(services());
  load(model);
  // The module comes first, the entry second. There is one module with entries 0 to 2, so (0, 7)
  // and (3, 0) lie outside and have no effect: nothing is cleared, opened or recorded for them.
  model.didSelect(0, 0);
  model.didSelect(0, 1);
  model.didSelect(0, 7);
  model.didSelect(3, 0);
  EXPECT_EQ(counts_->cleared, (std::vector<std::string>{"lesson.k0", "lesson.k1"}));
  // Two taps hit an entry but one address is opened: the file address of entry 1 is not passed on,
  // though its key is cleared and its tap recorded.
  ASSERT_EQ(opened_.size(), 1u);
  // The extra parameter is joined with "&" because the address already has a query, "?i=0".
  EXPECT_EQ(opened_[0], "https://course.example.com/c?i=0&navigationButtonsHidden=1");
  EXPECT_EQ(events_, (std::vector<std::string>{"70000_01:课程0", "70000_01:课程1"}));
}

}  // namespace
}  // namespace qkl::testing
