// The topic grid's and the topic list's view models: the grid's height and row limit, its cache
// in the user store, icons, and what a tap on a topic opens and records.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/QKLTopicCollectionViewModel.h"
#include "foundation/Clock.h"
#include "foundation/ErrorReason.h"
#include "foundation/Uuid.h"
#include "news/QKLTopicTableViewModel.h"
#include "protocol/vq/VqTypes.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"

namespace qkl::testing {
namespace {

// Runs the topic grid and the topic list models over a canned category reply. A test fills reply_
// or error_, fetches, and can read the model on the next line, because the fake sender answers
// during the subscription. The sender also notes whether the home list was asked for, and the
// grid's services record opened links and statistics events. The grid caches its topics in the
// fixture's user store, so a second model in the same test starts from what the first one fetched.
std::shared_ptr<VQPlugin> topic(const std::string& key, std::optional<std::string> title, std::string jumpUrl,
                                std::string iconUrl = "", int64_t time = 0) {
  auto plugin = std::make_shared<VQPlugin>();
  plugin->setKey(key);
  if (title) plugin->setTitle(*title);
  if (!jumpUrl.empty()) plugin->setJumpUrl(jumpUrl);
  if (!iconUrl.empty()) plugin->setIconUrl(iconUrl);
  auto count = std::make_shared<VQCount>();
  count->setKey(key);
  count->setType(3);
  count->setContent("副标题" + key);
  count->setTime(time);
  plugin->setCount(count);
  return plugin;
}

class TopicsTest : public ::testing::Test {
 protected:
  TopicsTest() {
    // A fresh folder name per fixture keeps tests that run at the same time out of each other's
    // files.
    folder_ = std::filesystem::temp_directory_path() / ("qkl-topics-" + lowercaseUuidString());
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    // The grid's cache lives in this store. It is new for each test, so cached topics pass between
    // models of one test but not between tests.
    storage_->setUserDB(FakeKeyValueStore::create("user"));
  }
  ~TopicsTest() override {
    // The overload with an error code reports a failed removal instead of throwing, which would
    // end the program from inside a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Answers every category request at once with `reply_` (or fails with `error_`).
  std::function<Signal<std::shared_ptr<ProtocolStruct>>(std::shared_ptr<ProtocolStruct>)> sender() {
    // Reads reply_ and error_ when a request arrives and not when the sender is made, so a test
    // may change them after building its model.
    return [this](std::shared_ptr<ProtocolStruct> request) {
      auto asked = std::dynamic_pointer_cast<VQGetNewsCategoryListReq>(request);
      // Noted before the error is returned, so failed requests count as well. A request of another
      // type is recorded as false.
      homeAsked_.push_back(asked && asked->isHome());
      if (error_) return Signal<std::shared_ptr<ProtocolStruct>>::error(*error_);
      auto reply = std::make_shared<VQGetNewsCategoryListRsp>();
      // The list is copied, so a later setTopics() does not alter a reply already given; the topic
      // objects themselves are shared.
      reply->setCategoryList(std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>(reply_));
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
    };
  }
  QKLTopicCollectionViewModel::Services gridServices() {
    QKLTopicCollectionViewModel::Services s;
    s.sender = sender();
    // A plain pointer: storage_ belongs to the fixture and outlives the models, which are locals
    // of the tests.
    s.storage = storage_.get();
    s.openURL = [this](const std::string& url) { opened_.push_back(url); };
    s.statistic = [this](const std::string& id, const std::map<std::string, std::string>& attributes) {
      // An event without a type is recorded with nothing after the colon, so it would still show
      // up in the comparison.
      events_.push_back(id + ":" + (attributes.count("type") ? attributes.at("type") : ""));
    };
    return s;
  }
  void setTopics(size_t count) {
    reply_.clear();
    for (size_t i = 0; i < count; ++i) reply_.push_back(topic("t" + std::to_string(i), "栏目" + std::to_string(i), "qkl://newsList?categoryId=1"));
  }
  static void fetch(Signal<std::vector<std::shared_ptr<VQPlugin>>> signal) {
    signal.subscribe([](const auto&) {}, [](const Error&) {}, [] {});
  }

  std::filesystem::path folder_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::vector<std::shared_ptr<VQPlugin>> reply_;
  std::optional<Error> error_;
  std::vector<bool> homeAsked_;
  std::vector<std::string> opened_;
  std::vector<std::string> events_;
};

// Rows are rounded up, and each row after the first adds 79: one row is 65, two are 144, and nine
// topics need a third row, giving 223. An empty grid keeps the height of one row.
TEST_F(TopicsTest, GridHeightCountsRowsOfFour) {
  EXPECT_EQ(QKLTopicCollectionViewModel::heightWithCount(9, 4), 223);
  EXPECT_EQ(QKLTopicCollectionViewModel::heightWithCount(8, 4), 144);
  EXPECT_EQ(QKLTopicCollectionViewModel::heightWithCount(0, 4), 65);
  EXPECT_EQ(QKLTopicCollectionViewModel::heightWithCount(1, 4), 65);
}

// Two rows of four make a block of 8. Nine topics do not fit and are cut to 7, one short of the
// block, while exactly 8 stay 8 and 3 stay 3.
TEST_F(TopicsTest, RowLimitKeepsOneCellShortOfTheBlock) {
  for (auto [count, kept] : {std::pair<size_t, int64_t>{9, 7}, {8, 8}, {3, 3}}) {
    setTopics(count);
    // From the second round on, the model finds the previous round's topics in the store, so the
    // count also shows that a fetched list replaces the cached one.
    QKLTopicCollectionViewModel model(gridServices());
    model.setNumberPerRow(4);
    model.setMaxRowToDisplay(2);
    fetch(model.fetchTopicList());
    EXPECT_EQ(model.countOfTopics(), kept) << count;
  }
  EXPECT_EQ(homeAsked_, (std::vector<bool>{true, true, true}));
}

TEST_F(TopicsTest, GridShowsTheCachedTopicsAtOnceAndKeepsThemOnFailure) {
  setTopics(5);
  {
    QKLTopicCollectionViewModel model(gridServices());
    model.setNumberPerRow(4);
    fetch(model.fetchTopicList());
  }
  error_ = Error{kURLErrorDomain, -1009, "offline", {}};
  QKLTopicCollectionViewModel again(gridServices());
  // Read before any fetch, so the five topics come from the cache.
  EXPECT_EQ(again.countOfTopics(), 5);
  // This model was never given a row length, yet it reports 4.
  EXPECT_EQ(again.numberPerRow(), 4);
  std::optional<int64_t> failed;
  again.fetchTopicList().subscribe([](const auto&) {}, [&](const Error& e) { failed = e.code; }, [] {});
  EXPECT_EQ(failed, -1009);
  // The failed fetch still reports its error, but the last cached topic stays readable; index 5 is
  // one past the end and gives no title.
  EXPECT_EQ(again.titleWithIndex(4), "栏目4");
  EXPECT_EQ(again.titleWithIndex(5), std::nullopt);
}

TEST_F(TopicsTest, MoreTopicIconIsLocalInTheGridOnly) {
  // Three kinds of icon: a name for a local image on the "more" topic, a web address, and none at
  // all.
  reply_ = {topic("moreTopicItem", "更多", "qkl://newscategorylist", "icon_more_topic"),
            topic("t1", "家庭教育", "qkl://newsList?categoryId=1", "http://img/1.png"), topic("t2", "无图", "")};
  QKLTopicCollectionViewModel grid(gridServices());
  fetch(grid.fetchTopicList());
  ASSERT_TRUE(grid.iconWithIndex(0));
  EXPECT_TRUE(grid.iconWithIndex(0)->local);
  EXPECT_EQ(grid.iconWithIndex(0)->name, "icon_more_topic");
  EXPECT_FALSE(grid.iconWithIndex(1)->local);
  EXPECT_FALSE(grid.iconWithIndex(2));

  NewsServices services;
  services.sender = sender();
  QKLTopicTableViewModel table(services);
  fetch(table.fetchTopicList());
  // The topic list asks for the full category list and not the home one.
  EXPECT_EQ(homeAsked_.back(), false);
  // The list model passes the same string on unchanged and makes no local icon of it.
  EXPECT_EQ(table.iconUrlForIndex(0), "icon_more_topic");
}

TEST_F(TopicsTest, TapOpensOnlyWebAndInAppLinks) {
  reply_ = {topic("a", "家庭教育", "qkl://newsList?categoryId=1"), topic("b", "外链", "https://example.com/x"),
            topic("c", "本地", "file:///etc/passwd"), topic("d", "无链接", ""), topic("e", std::nullopt, "http://example.com/y")};
  QKLTopicCollectionViewModel grid(gridServices());
  fetch(grid.fetchTopicList());
  // Runs from -1 to 5 over five topics, so the first and last taps fall outside the list; they
  // must open nothing and record nothing.
  for (int64_t i = -1; i <= 5; ++i) grid.didTouchedItemWithIndex(i);
  EXPECT_EQ(opened_, (std::vector<std::string>{"qkl://newsList?categoryId=1", "https://example.com/x", "http://example.com/y"}));
  // Opening and recording are separate. The file link and the topic without a link open nothing
  // but are still recorded by title, while the untitled topic opens its link and leaves no event.
  EXPECT_EQ(events_, (std::vector<std::string>{"topic_item_clicked:家庭教育", "topic_item_clicked:外链",
                                               "topic_item_clicked:本地", "topic_item_clicked:无链接"}));
}

TEST_F(TopicsTest, TopicListRowsReadTheirCounts) {
  const int64_t now = 1700000000;
  FakeClock clock{Clock::TimePoint(std::chrono::seconds(now))};
  Clock::setCurrent(&clock);
  // The clock is set globally and points to a local object. Being declared after it, the guard is
  // destroyed first and resets the pointer while the clock still exists.
  struct Restore {
    ~Restore() { Clock::setCurrent(nullptr); }
  } restore;
  reply_ = {topic("a", "今天", "", "", now - 60), topic("b", "无日期", "", "", 0)};
  NewsServices services;
  services.sender = sender();
  QKLTopicTableViewModel table(services);
  // The list model starts empty and has rows only after a fetch, unlike the grid with its cache.
  EXPECT_EQ(table.countOfTopics(), 0);
  fetch(table.fetchTopicList());
  EXPECT_EQ(table.countOfTopics(), 2);
  EXPECT_EQ(table.subTitleForIndex(1), "副标题b");
  EXPECT_TRUE(table.timeStringWithIndex(0).has_value());
  // Only the place of the colon is checked, as in a two-digit hour, because the hour itself may
  // depend on the machine's time zone.
  EXPECT_EQ(table.timeStringWithIndex(0)->find(':'), 2u);
  // A time of 0 means no date and gives no text, not a day in 1970.
  EXPECT_EQ(table.timeStringWithIndex(1), std::nullopt);
  EXPECT_EQ(table.titleForIndex(-1), std::nullopt);
  EXPECT_EQ(table.titleForIndex(2), std::nullopt);
}

// A reply of another kind than the category list fails both topic models: the grid's spinner
// stops on the error, the list shows it, and neither keeps a list nor the grid its cache.
TEST_F(TopicsTest, AReplyOfAnotherKindIsAFailureNotAnEmptyList) {
  // Sends back a request object as the reply. It arrives without an error, so the models have to
  // notice the wrong type themselves.
  auto wrong = [](std::shared_ptr<ProtocolStruct>) {
    return Signal<std::shared_ptr<ProtocolStruct>>::just(std::make_shared<VQGetNewsCategoryListReq>());
  };
  QKLTopicCollectionViewModel::Services services = gridServices();
  services.sender = wrong;
  QKLTopicCollectionViewModel grid(services);
  std::optional<Error> gridError;
  // Needed beside the count: an empty list delivered as a success would also leave countOfTopics()
  // at 0.
  bool gridValue = false;
  grid.fetchTopicList().subscribe([&](const auto&) { gridValue = true; }, [&](const Error& e) { gridError = e; }, [] {});
  EXPECT_FALSE(gridValue);
  ASSERT_TRUE(gridError.has_value()) << "the grid's spinner waits for an error or a list";
  EXPECT_EQ(errorMessage(*gridError), "服务器返回数据错误");
  EXPECT_EQ(grid.countOfTopics(), 0);

  NewsServices news;
  news.sender = wrong;
  QKLTopicTableViewModel table(news);
  bool tableFailed = false;
  table.fetchTopicList().subscribe([](const auto&) {}, [&](const Error&) { tableFailed = true; }, [] {});
  EXPECT_TRUE(tableFailed);
  // The list model keeps the failure in its error property as well as passing it to the
  // subscriber.
  EXPECT_TRUE(table.error().value().has_value());
  EXPECT_EQ(table.countOfTopics(), 0);
}

}  // namespace
}  // namespace qkl::testing
