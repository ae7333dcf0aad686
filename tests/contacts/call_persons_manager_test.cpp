/*
 * Checks the recent calls that a manager keeps in a key-value store: how a repeated call merges,
 * which records reading hides and writing drops, and what happens when the user changes or there
 * is no store. A fake clock and a fixed time zone make the one-month cut-off predictable. The
 * manager asks a callback for its store, so a test switches users by assigning current_. What was
 * really written is read back through a second manager that shares nothing with the first but the
 * store.
 */
#include "contacts/CallPersonsManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "storage/FakeKeyValueStore.h"

namespace {

using std::chrono::hours;

// Local times are read in one fixed zone, so that the cut-off's calendar is the test's.
class ShanghaiTime {
 public:
  // Copies the old value into a string before setenv, which may invalidate the pointer from
  // getenv. The tzset call makes the C library take up the new zone. The environment is
  // process-wide, so the destructor undoes both steps.
  ShanghaiTime() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
  }
  ~ShanghaiTime() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      // With no TZ set before, the variable is removed; an empty value would mean something other
      // than the system's default zone.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// Takes the year and month as written, while std::tm counts years from 1900 and months from 0. The
// value -1 lets mktime decide about daylight saving. The result depends on the current TZ, so a
// ShanghaiTime must be alive when this is called.
qkl::Clock::TimePoint local(int year, int month, int day, int hour = 0, int minute = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

std::shared_ptr<QKLPerson> person(int64_t userId, std::string name) {
  auto p = std::make_shared<QKLPerson>();
  p->setUserId(userId);
  p->setName(std::move(name));
  // Derives the number from the id, so person 7 has 13800007, which a test below expects.
  p->setTel("1380000" + std::to_string(userId));
  return p;
}

class CallPersonsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.set(local(2026, 12, 15, 10));
    qkl::Clock::setCurrent(&clock_);
    // The callback reads current_ each time it is called, so assigning that member later redirects
    // this same manager.
    manager_ = std::make_unique<CallPersonsManager>([this] { return current_; });
  }
  // Detaches the clock while it still exists, since the process-wide pointer would otherwise refer
  // to a destroyed member.
  void TearDown() override { qkl::Clock::setCurrent(nullptr); }

  void call(int64_t userId, std::string name, qkl::Clock::TimePoint at) {
    manager_->addCallPerson(std::make_shared<CallPerson>(person(userId, std::move(name)), at));
  }
  // Dereferences the person of each call, so it must not be given a list holding a record without
  // one.
  std::vector<int64_t> ids(const CallPersonsManager::CallList& calls) {
    std::vector<int64_t> out;
    for (const auto& c : calls) out.push_back(c->person()->userId());
    return out;
  }
  // Uses a fresh manager fixed to storeA_, so it shows what was written, not what manager_ holds
  // in memory, and ignores current_.
  CallPersonsManager::CallList stored() {
    return CallPersonsManager([this] { return std::shared_ptr<KeyValueStore>(storeA_); }).callPersons();
  }

  // Declared first so that the zone is in force before SetUp computes local times and is restored
  // last.
  ShanghaiTime zone_;
  qkl::FakeClock clock_;
  std::shared_ptr<FakeKeyValueStore> storeA_ = FakeKeyValueStore::create("20001");
  std::shared_ptr<KeyValueStore> current_ = storeA_;
  std::unique_ptr<CallPersonsManager> manager_;
};

// One is taken from the month and the day is kept, with any excess running on: 31 February 2025 is
// 31 - 28 = 3 days into March, and in the leap year 2024 it is 31 - 29 = 2. The time of day is
// dropped.
TEST(CallPersonsCutOffTest, TheSameDayOfThePreviousMonthAtMidnightWithTheCalendarsNormalisation) {
  ShanghaiTime zone;
  struct Case {
    qkl::Clock::TimePoint now;
    qkl::Clock::TimePoint cutOff;
  };
  const Case cases[] = {
      {local(2026, 12, 15, 10, 30), local(2026, 11, 15)},
      {local(2026, 1, 20, 23, 59), local(2025, 12, 20)},  // month 0 is December of the year before
      {local(2025, 3, 31, 8), local(2025, 3, 3)},         // 31 February runs on into March
      {local(2024, 3, 31, 8), local(2024, 3, 2)},         // a leap year
      {local(2026, 12, 15, 0, 0), local(2026, 11, 15)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallPersonsManager::cutOff(c.now), c.cutOff) << std::chrono::system_clock::to_time_t(c.now);
  }
}

TEST_F(CallPersonsManagerTest, ARepeatedCallLeavesOneRecordWithTheLaterTimeAtTheFront) {
  std::vector<std::shared_ptr<CallPerson>> heard;
  auto listening = manager_->updateCallPersonsChannel().followingTerminal().signal().subscribeNext(
      [&](const std::shared_ptr<CallPerson>& c) { heard.push_back(c); });

  call(7, "张三", local(2026, 12, 14, 9));
  call(8, "李四", local(2026, 12, 14, 10));
  call(7, "张三", local(2026, 12, 15, 9));

  auto kept = stored();
  // Person 7 was called first and again last, so its record moves ahead of 8 and is not listed
  // twice.
  EXPECT_EQ(ids(kept), (std::vector<int64_t>{7, 8}));
  EXPECT_EQ(kept[0]->callTime(), local(2026, 12, 15, 9));
  EXPECT_EQ(kept[0]->person()->tel(), "13800007") << "the person as known at the call";
  EXPECT_EQ(heard.size(), 3u) << "every recording is announced";
  EXPECT_EQ(ids(manager_->getLatestCallPersons()), (std::vector<int64_t>{7, 8}));
  // The handler writes to a local vector while the manager lives on in the fixture, so the
  // subscription ends before that vector does.
  listening.dispose();
}

TEST_F(CallPersonsManagerTest, TheListShowsTheLastMonthNewestFirstAndNamedPersonsOnly) {
  // Stored as an older client left it: unsorted, one call of 40 days ago, one nameless person.
  const qkl::Clock::TimePoint cutOff = local(2026, 11, 15);
  storeA_->put(CallPersonsManager::kStoreKey,
               CallPersonsManager::CallList{
                   std::make_shared<CallPerson>(person(1, "早"), cutOff),
                   std::make_shared<CallPerson>(person(2, "旧"), local(2026, 11, 5)),
                   std::make_shared<CallPerson>(person(3, ""), local(2026, 12, 1)),
                   std::make_shared<CallPerson>(person(4, "新"), local(2026, 12, 10)),
                   std::make_shared<CallPerson>(person(5, "晚一秒"), cutOff - std::chrono::seconds(1)),
                   std::make_shared<CallPerson>(nullptr, local(2026, 12, 2)),
               });
  EXPECT_EQ(ids(manager_->getLatestCallPersons()), (std::vector<int64_t>{4, 1}))
      << "one placed exactly at the cut-off is listed";
  // After the reading above this manager holds the filtered list, while the fresh one inside
  // stored() still answers all six records.
  EXPECT_EQ(ids(manager_->callPersons()), (std::vector<int64_t>{4, 1}));
  EXPECT_EQ(stored().size(), 6u) << "reading writes nothing back";

  call(9, "王五", local(2026, 12, 15, 9));
  // Six stored plus the new one, less persons 2 and 5, makes five. The nameless record and the one
  // without a person remain, because they are only hidden on reading.
  EXPECT_EQ(stored().size(), 5u) << "writing drops the two calls older than the cut-off";

  // A month later the same records are gone from the list.
  clock_.set(local(2027, 1, 20, 10));
  // The cut-off is now 20 December 2026, and the newest record is from 15 December.
  EXPECT_EQ(ids(manager_->getLatestCallPersons()), (std::vector<int64_t>{}));
}

TEST_F(CallPersonsManagerTest, EachUserHasItsOwnCallsAndNoStoreMeansNoCalls) {
  call(7, "张三", local(2026, 12, 15, 9));
  auto storeB = FakeKeyValueStore::create("20002");
  current_ = storeB;
  EXPECT_TRUE(manager_->getLatestCallPersons().empty());
  current_ = nullptr;
  EXPECT_TRUE(manager_->getLatestCallPersons().empty());
  call(8, "李四", local(2026, 12, 15, 9));  // written nowhere
  current_ = storeA_;
  // The call made without a store is lost, not kept back and written once a store returns.
  EXPECT_EQ(ids(manager_->getLatestCallPersons()), (std::vector<int64_t>{7}));
  // Reading an empty list for the second user must not create an entry in that user's store.
  EXPECT_FALSE(storeB->getValue(CallPersonsManager::kStoreKey));
}

TEST(CallPersonArchiveTest, MissingKeysLeaveTheFieldsEmpty) {
  // An archive with the class name but no fields still yields a call, with person and time left
  // empty.
  qkl::ArchiveValue coder = qkl::ArchiveValue::object(CallPerson::kClassName);
  auto call = CallPerson::initWithCoder(coder);
  ASSERT_TRUE(call);
  EXPECT_FALSE(call->person());
  EXPECT_FALSE(call->callTime());

  qkl::ArchiveValue wrong = qkl::ArchiveValue::object(CallPerson::kClassName);
  wrong.setField("CallTime", qkl::ArchiveValue::string("yesterday"));
  // A field of the wrong type is treated more strictly than a missing one: the whole record is
  // refused.
  EXPECT_FALSE(CallPerson::initWithCoder(wrong));
}

}  // namespace
