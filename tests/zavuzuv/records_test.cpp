/*
 * Tests the record store, which splits records into those handed back for sending and those kept
 * in a file, and the text helpers that build records and filter them by age. The store tests go
 * through takeBatch(), whose return value is the batch to send, and mostly compare the outcome
 * with a second store that reloads the same file. The text tests use one fixed time, so the
 * expected strings are exact.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "zavuzuv/QNRecordStore.h"
#include "zavuzuv/QNRecordText.h"

namespace {

using std::chrono::seconds;
using Records = std::vector<std::string>;

// 2020-01-01 00:00:00 UTC is 08:00:00 in Asia/Shanghai.
const QNRecordText::TimePoint kNow{seconds(1577836800)};

class RecordStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed and the test name give each test its own directory, and clearing it first keeps
    // files left by an interrupted run out of the results.
    dir_ = std::filesystem::temp_directory_path() /
           ("zavuzuv_records_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    // Documents is not created here, so the store has to create the directory itself on its first
    // write.
    file_ = dir_ / "Documents" / "ZAVuzuv_Records.dat";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Reads the file through a fresh store, so the result shows what was written and not what
  // another store holds in memory.
  Records reloaded(size_t capacity = QNRecordStore::kDefaultCapacity) {
    QNRecordStore store(file_, capacity);
    store.restoreRecords();
    return store.records();
  }

  std::filesystem::path dir_;
  std::filesystem::path file_;
};

TEST_F(RecordStoreTest, PolicyAndNetworkDecideWhatIsSentKeptOrDropped) {
  struct Case {
    int64_t network;
    int64_t policy;
    bool sent;
    bool kept;
  } cases[] = {
      {1, 0, false, true}, {1, 1, true, false}, {1, 2, false, true}, {1, 7, false, false},
      {1, -1, false, false}, {4, 1, true, false}, {2, 1, true, false}, {10, 1, false, true},
      {10, 7, false, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_);
    QNRecordStore store(file_);
    // Network 1 with policy 0 keeps a record, so every case starts from "old". The checks below
    // show that new records go out without taking the kept one along.
    Records batch = store.takeBatch({"old"}, 1, 0);  // one kept record to start with
    ASSERT_TRUE(batch.empty());
    batch = store.takeBatch({"new"}, c.network, c.policy);
    EXPECT_EQ(batch, c.sent ? Records({"new"}) : Records()) << c.network << "/" << c.policy;
    Records expectedStore = c.kept ? Records({"old", "new"}) : Records({"old"});
    EXPECT_EQ(store.records(), expectedStore) << c.network << "/" << c.policy;
    EXPECT_EQ(reloaded(), expectedStore) << "the file follows every change";
  }
}

TEST_F(RecordStoreTest, StartUpFlushSendsEverythingUnlessTheLinkIsSlowOrAbsent) {
  for (int64_t network : {0, 1, 2, 3, 4, 10}) {
    std::filesystem::remove_all(dir_);
    QNRecordStore store(file_);
    store.takeBatch({"a", "b"}, 1, 2);
    // An empty input asks for the kept records. Networks 2 and 10 hold them back even under policy
    // 1, although network 2 does send new records in the test above.
    Records batch = store.takeBatch({}, network, 1);
    bool flushed = network != 2 && network != 10;
    Records all = {"a", "b"};
    EXPECT_EQ(batch, flushed ? all : Records()) << network;
    EXPECT_EQ(reloaded(), flushed ? Records() : all) << network;
  }
}

TEST_F(RecordStoreTest, CapacityDropsTheOldestFirst) {
  QNRecordStore store(file_, 3);
  store.takeBatch({"1", "2"}, 1, 0);
  // Five records against a capacity of 3, so "1" and "2" go.
  store.takeBatch({"3", "4", "5"}, 1, 0);
  EXPECT_EQ(store.records(), (Records{"3", "4", "5"}));
  EXPECT_EQ(reloaded(3), (Records{"3", "4", "5"}));
}

TEST_F(RecordStoreTest, UnreadableFileGivesAnEmptyStore) {
  std::filesystem::create_directories(file_.parent_path());
  std::ofstream(file_) << "not a property list";
  EXPECT_TRUE(reloaded().empty());
  std::filesystem::remove(file_);
  EXPECT_TRUE(reloaded().empty());
}

TEST(QNRecordText, RecordsCarryShanghaiTimeAndTheirFields) {
  QNRecordText::Context context{kNow, 42, std::nullopt, 1};
  EXPECT_EQ(QNRecordText::apiRecord(context, "changePwd", 3, 123.5),
            "2020-01-01 08:00:00|report|42|changePwd|(null)|1|3|123.500000");
  EXPECT_EQ(QNRecordText::errorRecord(context, "netError", "login", std::nullopt),
            "2020-01-01 08:00:00|netError|42|login|(null)|1|(null)");
  context.ip = "10.1.2.3";
  context.accountId = 0;
  context.networkStatus = 10;
  EXPECT_EQ(QNRecordText::errorRecord(context, "error", "ping", std::map<std::string, std::string>{{"msg", "Json数据解析错误"}}),
            "2020-01-01 08:00:00|error|0|ping|10.1.2.3|10|{\n    msg = \"Json数据解析错误\";\n}");
}

TEST(QNRecordText, OnlyRecordsYoungerThanFiveDaysAreSent) {
  auto at = [](QNRecordText::TimePoint time) { return QNRecordText::formatTime(time) + "|report|1|ping|(null)|1|0|0.1"; };
  std::string fresh = at(kNow - seconds(10));
  // Five days are 5 * 86400 = 432000 seconds, so one second less is still sent and the exact limit
  // is not.
  std::string almost = at(kNow - seconds(431999));
  std::string fiveDays = at(kNow - seconds(432000));
  std::string older = at(kNow - seconds(900000));
  // The last two inputs have no readable time before the first bar and are dropped.
  Records young = QNRecordText::youngRecords({fresh, almost, fiveDays, older, "garbage|report", "|x"}, kNow);
  EXPECT_EQ(young, (Records{fresh, almost}));
  ASSERT_TRUE(QNRecordText::parseTime("2020-01-01 08:00:00"));
  EXPECT_EQ(*QNRecordText::parseTime("2020-01-01 08:00:00"), kNow);
  EXPECT_FALSE(QNRecordText::parseTime("2020-01-01 08:00"));
}

}  // namespace
