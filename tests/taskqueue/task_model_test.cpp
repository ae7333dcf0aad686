/*
 * Tests the task model without a queue: creation defaults, archiving, damaged archives, the
 * description, the guard against loops and equality. A task comes into being in two ways that must
 * not be mixed up: createTask() fills in an id, the waiting state, three retries and a creation
 * time, while decoding takes just what the archive holds. The fixture registers the archive
 * classes before each test, since the tests that decode rely on it.
 */
#include <gtest/gtest.h>

#include <regex>

#include "foundation/KeyedArchive.h"
#include "taskqueue/QKLTask.h"

namespace {

class TaskModelTest : public ::testing::Test {
 protected:
  void SetUp() override { QKLTask::registerArchiveClasses(); }
};

TEST_F(TaskModelTest, NewTaskHasItsCreationDefaults) {
  auto task = QKLTask::createTask();
  EXPECT_TRUE(std::regex_match(task->taskID(), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  EXPECT_EQ(task->state(), TaskStateWaiting);
  EXPECT_EQ(task->retryCount(), 3);
  EXPECT_TRUE(task->createTime().has_value());
  EXPECT_FALSE(task->startTime().has_value());
  EXPECT_EQ(task->linkedTask(), nullptr);
  EXPECT_EQ(task->environment(), nullptr);
}

TEST_F(TaskModelTest, ChainOfThreeSurvivesArchivingInOrder) {
  auto first = QKLTask::createTask();
  auto second = QKLTask::createTask();
  auto third = QKLTask::createTask();
  second->setState(TaskStatePending);
  third->setRetryCount(1);
  // Set so that the loop below can show that a start time is not archived.
  first->setStartTime(qkl::Clock::current().now());
  // linkTask() returns the task it was called on, so both calls go to first, and third lands
  // behind second instead of replacing it.
  EXPECT_EQ(first->linkTask(second)->linkTask(third), first);  // linking onto the first appends
  ASSERT_EQ(second->linkedTask(), third);

  auto restored = qkl::unarchive<std::shared_ptr<QKLTask>>(qkl::archivedDataOf(first));
  ASSERT_TRUE(restored && *restored);
  std::vector<std::shared_ptr<QKLTask>> originals{first, second, third};
  std::shared_ptr<QKLTask> task = *restored;
  for (const auto& original : originals) {
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->taskID(), original->taskID());
    EXPECT_EQ(task->state(), original->state());
    EXPECT_EQ(task->retryCount(), original->retryCount());
    EXPECT_EQ(task->createTime().has_value(), true);
    EXPECT_FALSE(task->startTime().has_value());
    EXPECT_EQ(task->environment(), nullptr);
    task = task->linkedTask();
  }
  EXPECT_EQ(task, nullptr);
}

TEST_F(TaskModelTest, DecodingAppliesNoCreationDefaults) {
  qkl::ArchiveValue coder = qkl::ArchiveValue::object("QKLTask");
  // With just a state given, the id is empty, the creation time absent and the retry count 0
  // rather than 3.
  coder.setField("state", qkl::ArchiveValue::integer(4));
  auto task = qkl::archiveDecode<std::shared_ptr<QKLTask>>(coder);
  ASSERT_TRUE(task && *task);
  EXPECT_EQ((*task)->taskID(), "");
  EXPECT_EQ((*task)->retryCount(), 0);
  EXPECT_FALSE((*task)->createTime().has_value());
  EXPECT_EQ((*task)->state(), TaskStateFailed);

  // A missing field is accepted, but one of the wrong kind makes the whole decode fail.
  coder.setField("retryCount", qkl::ArchiveValue::string("three"));
  EXPECT_FALSE(qkl::archiveDecode<std::shared_ptr<QKLTask>>(coder).has_value());
}

TEST_F(TaskModelTest, CreationTimeBeyondWhatATimePointHoldsIsDamage) {
  // 9.3e9 seconds lies just past the roughly 9.22e9 that fit into 64-bit nanoseconds; the other
  // two are far out on either side.
  for (double seconds : {1e300, -1e300, 9.3e9}) {
    qkl::ArchiveValue coder = qkl::ArchiveValue::object("QKLTask");
    coder.setField("createTime", qkl::ArchiveValue::date(seconds));
    EXPECT_FALSE(qkl::archiveDecode<std::shared_ptr<QKLTask>>(coder).has_value()) << seconds;
  }
  qkl::ArchiveValue coder = qkl::ArchiveValue::object("QKLTask");
  coder.setField("createTime", qkl::ArchiveValue::date(1700000000.5));
  auto task = qkl::archiveDecode<std::shared_ptr<QKLTask>>(coder);
  ASSERT_TRUE(task && *task);
  EXPECT_EQ((*task)->createTime(), qkl::Clock::TimePoint(std::chrono::milliseconds(1700000000500)));
}

TEST_F(TaskModelTest, DescriptionNamesTheStateAndTheChain) {
  auto first = QKLTask::createTask();
  auto second = QKLTask::createTask();
  first->linkTask(second);
  // 7 is no known state: it has no name, and the description prints (null) for it.
  second->setState(7);
  EXPECT_EQ(second->stateString(), std::nullopt);
  EXPECT_EQ(first->description(), "<QKLTask:taskID=" + first->taskID() +
                                       ", retryCount=3, state=TaskStateWaiting, linkedTask:<QKLTask:taskID=" +
                                       second->taskID() + ", retryCount=3, state=(null), linkedTask:(null)>>");
}

// A loop would never end its work nor its archive.
TEST_F(TaskModelTest, LinkingATaskIntoItsOwnChainIsRefused) {
  auto first = QKLTask::createTask();
  auto second = QKLTask::createTask();
  auto third = QKLTask::createTask();
  first->linkTask(second)->linkTask(third);
  auto sameIdAsSecond = QKLTask::createTask();
  sameIdAsSecond->setTaskID(second->taskID());
  auto leadsBackIn = QKLTask::createTask();
  leadsBackIn->linkTask(first);
  // Five ways to close a loop: the task itself, its successor, the end of the chain, a different
  // object with an id already in the chain, and an outside task whose own links lead to first.
  for (const auto& looping : {first, second, third, sameIdAsSecond, leadsBackIn}) {
    // A refusal returns the same task as a success, so the caller can tell only by looking at the
    // chain.
    EXPECT_EQ(first->linkTask(looping), first);
    // Stops at once: after a wrong link the chain is a loop that the next call would walk forever.
    ASSERT_EQ(first->linkedTask(), second);
    ASSERT_EQ(second->linkedTask(), third);
    ASSERT_EQ(third->linkedTask(), nullptr);
  }
  // Nothing follows third, so the loop shows only by walking from first, which leads to third.
  EXPECT_EQ(third->linkTask(first), third);
  ASSERT_EQ(third->linkedTask(), nullptr) << "refused from any task of the chain";
  auto fourth = QKLTask::createTask();
  first->linkTask(fourth);
  // The refused calls left the chain usable: a fresh task still goes to its end.
  EXPECT_EQ(third->linkedTask(), fourth);
  EXPECT_NE(first->description().find(fourth->taskID()), std::string::npos);
}

TEST_F(TaskModelTest, TasksAreEqualByIdAlone) {
  auto a = QKLTask::createTask();
  auto b = QKLTask::createTask();
  EXPECT_FALSE(*a == *b);
  b->setTaskID(a->taskID());
  b->setState(TaskStatePending);
  EXPECT_TRUE(*a == *b);
  // Equal tasks must hash alike, so the differing state may not enter the hash either.
  EXPECT_EQ(a->hash(), b->hash());
}

}  // namespace
