/*
 * Exercises the queue manager: attempts and retries, giving up, clean-up, removal, restoring,
 * saving and the switch between users' stores. Tests queue scripted tasks, call resume() and then
 * run(), which plays the waiting turns of the main queue; what happens before run() and what only
 * after it is part of what they check. The manager asks for the current store through a function
 * that reads current_, so assigning current_ is how a test signs a user in or out. When a pass has
 * ended, runningTask() is null and topIndex() is 0.
 */
#include <gtest/gtest.h>

#include <thread>

#include "foundation/NotificationCenter.h"
#include "taskqueue/TaskQueueFixture.h"

namespace {

using TaskManagerTest = TaskQueueTest;

// Each start takes the next outcome: nullopt ends the attempt well, an error fails it. With an
// empty script the work stays open until the test calls finish().
std::shared_ptr<ScriptedTask> scripted(std::deque<std::optional<qkl::Error>> outcomes = {}) {
  auto task = std::make_shared<ScriptedTask>();
  task->outcomes = std::move(outcomes);
  return task;
}

// A missing key reads as an empty list, so a queue never saved and one saved empty look the same
// here.
std::vector<std::shared_ptr<QKLTask>> storedQueue(const std::shared_ptr<KeyValueStore>& store) {
  return store->get<std::vector<std::shared_ptr<QKLTask>>>(QKLTaskManager::kTaskQueueKey).value_or(std::vector<std::shared_ptr<QKLTask>>());
}

TEST_F(TaskManagerTest, ResumeOnAnEmptyQueueLeavesItAtRest) {
  auto manager = makeManager();
  manager->resume();
  run();
  EXPECT_EQ(manager->runningTask(), nullptr);
  EXPECT_EQ(manager->topIndex(), 0);
}

// One row of the table: what the task is scripted to do and what must be true once run() returns.
struct OutcomeCase {
  const char* name;
  std::deque<std::optional<qkl::Error>> outcomes;
  bool cleanResult;
  int starts;
  int cleans;
  bool stays;           // still queued when the pass has ended
  // TaskStatePending means given up, not about to run; a task that can still be started is
  // TaskStateWaiting.
  int64_t finalState;   // of the task
  int64_t retriesLeft;
};

class TaskOutcomes : public TaskQueueTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(TaskOutcomes, MoveThroughTheStates) {
  const OutcomeCase& c = GetParam();
  auto manager = makeManager();
  auto task = scripted(c.outcomes);
  task->cleanResult = c.cleanResult;
  manager->addTask(task);
  manager->resume();
  run();
  EXPECT_EQ(task->starts, c.starts);
  EXPECT_EQ(task->cleans, c.cleans);
  // A finished chain leaves the queue even if its clean-up fails, as in row cleanFails; a given-up
  // one stays and is listed by pendingTasks().
  EXPECT_EQ(manager->taskQueue().size(), c.stays ? 1u : 0u);
  EXPECT_EQ(task->state(), c.finalState);
  EXPECT_EQ(task->retryCount(), c.retriesLeft);
  EXPECT_EQ(manager->runningTask(), nullptr);
  EXPECT_EQ(manager->topIndex(), 0);
  EXPECT_EQ(manager->pendingTasks().size(), c.finalState == TaskStatePending ? 1u : 0u);
}

// Each start takes one of a new task's three attempts, so starts and retriesLeft add up to 3 in
// every row: success leaves 3 - 1 = 2. thirdAttempt ends with 0 left and still counts as finished,
// because the count matters only after a failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskOutcomes,
    ::testing::Values(OutcomeCase{"success", {std::nullopt}, true, 1, 1, false, TaskStateFinished, 2},
                      OutcomeCase{"cleanFails", {std::nullopt}, false, 1, 1, false, TaskStateCleanFailed, 2},
                      OutcomeCase{"thirdAttempt", {someError(), someError(), std::nullopt}, true, 3, 1, false, TaskStateFinished, 0},
                      OutcomeCase{"givenUp", {someError(), someError(), someError()}, true, 3, 0, true, TaskStatePending, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskManagerTest, GivenUpChainsAreSkippedAndTheNextOneRuns) {
  auto manager = makeManager();
  auto first = scripted();
  auto second = scripted();
  first->setState(TaskStatePending);
  auto linked = scripted();
  linked->setState(TaskStatePending);
  second->linkTask(linked);  // given up deeper in its chain
  second->setState(TaskStatePending);
  auto third = scripted({std::nullopt});
  for (const auto& task : {first, second, third}) manager->addTask(task);
  manager->resume();
  run();
  EXPECT_EQ(first->starts + second->starts, 0);
  EXPECT_EQ(third->starts, 1);
  // Back at 0 although the two skipped chains still stand in front of where third was.
  EXPECT_EQ(manager->topIndex(), 0);
  EXPECT_EQ(manager->pendingTasks(), (std::vector<std::shared_ptr<QKLTask>>{first, second}));
  EXPECT_EQ(manager->allTasks().size(), 2u);
}

TEST_F(TaskManagerTest, AddingAQueuedIdAgainChangesNothing) {
  auto manager = makeManager();
  auto task = scripted();
  manager->addTask(task);
  auto twin = scripted();
  // Another object with the same id: the queue compares ids, not pointers. The refused twin gets
  // no environment, so it has no way to reach the queue.
  twin->setTaskID(task->taskID());
  manager->addTask(twin);
  EXPECT_EQ(manager->taskQueue(), (std::vector<std::shared_ptr<QKLTask>>{task}));
  EXPECT_EQ(twin->environment(), nullptr);
}

TEST_F(TaskManagerTest, RemovingGivenUpChainsInFrontOfTheRunningOneStaysInsideTheQueue) {
  auto manager = makeManager();
  auto p1 = scripted();
  auto p2 = scripted();
  p1->setState(TaskStatePending);
  p2->setState(TaskStatePending);
  auto running = scripted();
  for (const auto& task : {p1, p2, running}) manager->addTask(task);
  manager->resume();
  run();
  ASSERT_EQ(manager->runningTask(), running);
  // The running chain stands at index 2 behind p1 and p2. Both removals move it down to 0, so a
  // position remembered from before would lie past the end of a queue of one.
  manager->removeTask(p1);
  manager->removeTask(p2);
  running->finish();
  run();
  EXPECT_EQ(manager->runningTask(), nullptr);
  manager->resume();  // the next pass cleans up the finished chain
  run();
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_EQ(running->cleans, 1);
}

TEST_F(TaskManagerTest, AChainRemovedWhileRunningIsCleanedAndNeverRetried) {
  auto manager = makeManager();
  auto task = scripted();
  auto next = scripted({std::nullopt});
  manager->addTask(task);
  manager->addTask(next);
  manager->resume();
  run();
  manager->removeTask(task);
  // This failure comes with two attempts left, which would mean another start for a chain still
  // queued. The removed one is not started again, and the queue goes on to next.
  task->finish(someError());
  run();
  EXPECT_EQ(task->starts, 1);
  EXPECT_EQ(task->cleans, 1);
  EXPECT_EQ(next->starts, 1);
  EXPECT_TRUE(manager->taskQueue().empty());
}

TEST_F(TaskManagerTest, RemoveTaskWithIDOnlyWhenCleanSucceeds) {
  auto manager = makeManager();
  auto task = scripted();
  task->cleanResult = false;
  manager->addTask(task);
  // An unknown id is ignored.
  manager->removeTaskWithID("no such id");
  // The clean-up fails, so the chain stays queued and can be removed later, as the second call
  // shows.
  manager->removeTaskWithID(task->taskID());
  EXPECT_EQ(manager->taskQueue().size(), 1u);
  task->cleanResult = true;
  manager->removeTaskWithID(task->taskID());
  EXPECT_TRUE(manager->taskQueue().empty());
}

// A removed chain whose clean-up took its files must not run on.
TEST_F(TaskManagerTest, RemovingTheRunningChainByIdStopsItsWorkAndTheNextOneRuns) {
  auto manager = makeManager();
  auto running = scripted();
  auto next = scripted({std::nullopt});
  manager->addTask(running);
  manager->addTask(next);
  manager->resume();
  run();
  ASSERT_EQ(manager->runningTask(), running);
  // Removal by id cleans the chain up and disposes of its running work, which frees the queue for
  // next without waiting for an end that might never come.
  manager->removeTaskWithID(running->taskID());
  run();
  EXPECT_EQ(running->disposals, 1);
  EXPECT_EQ(running->cleans, 1);
  EXPECT_EQ(next->starts, 1);
  running->finish();  // a late end of the stopped work changes nothing
  run();
  EXPECT_EQ(running->cleans, 1);
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_EQ(manager->runningTask(), nullptr);
}

// One stored task and its fate on restoring. stateAfter is read only for rows with kept set; the
// others carry 0 as a filler.
struct RestoreCase {
  const char* name;
  int64_t state;
  int64_t retryCount;
  bool shortId;
  bool kept;
  int64_t stateAfter;
};

class RestoreFilter : public TaskQueueTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreFilter, KeepsOnlyTasksThatCanStillRun) {
  const RestoreCase& c = GetParam();
  auto task = QKLTask::createTask();
  task->setState(c.state);
  task->setRetryCount(c.retryCount);
  if (c.shortId) task->setTaskID("short");
  // Written straight to the store before a manager exists, because the manager loads the queue
  // when it is made.
  storeA_->put(QKLTaskManager::kTaskQueueKey, std::vector<std::shared_ptr<QKLTask>>{task});
  storeA_->put(QKLTaskManager::kTaskContextKey, std::map<std::string, std::string>{{"x", "http://u"}});
  auto manager = makeManager();
  ASSERT_EQ(manager->taskQueue().size(), c.kept ? 1u : 0u);
  EXPECT_EQ(manager->context().size(), 1u) << "the context is read before the filter";
  if (!c.kept) return;
  const auto& restored = manager->taskQueue().front();
  EXPECT_EQ(restored->state(), c.stateAfter);
  EXPECT_EQ(restored->retryCount(), c.retryCount);
  auto environment = restored->environment();
  // The environment is not part of a task's archive, so the manager has to attach it again after
  // loading.
  ASSERT_NE(environment, nullptr) << "a restored task reaches the queue's environment";
  EXPECT_EQ(environment->store, storeA_);
  EXPECT_EQ(environment->context->result("x"), "http://u");
}

// A task stored as running was cut off in mid-attempt: with 2 attempts left it waits again, with 0
// it comes back as given up instead of being dropped. A waiting task with 0 attempts is dropped,
// as are finished tasks, unknown states and ids that are too short. Failed and clean-up states are
// kept as they are, failed even with 0 attempts.
INSTANTIATE_TEST_SUITE_P(Cases, RestoreFilter,
                         ::testing::Values(RestoreCase{"runningWithAttempts", TaskStateRunning, 2, false, true, TaskStateWaiting},
                                           RestoreCase{"runningInItsLastAttempt", TaskStateRunning, 0, false, true, TaskStatePending},
                                           RestoreCase{"waitingWithout", TaskStateWaiting, 0, false, false, 0},
                                           RestoreCase{"shortId", TaskStateWaiting, 3, true, false, 0},
                                           RestoreCase{"finished", TaskStateFinished, 3, false, false, 0},
                                           RestoreCase{"unknownState", 9, 3, false, false, 0},
                                           RestoreCase{"pending", TaskStatePending, 0, false, true, TaskStatePending},
                                           RestoreCase{"clean", TaskStateClean, 1, false, true, TaskStateClean},
                                           RestoreCase{"failed", TaskStateFailed, 0, false, true, TaskStateFailed},
                                           RestoreCase{"cleanFailed", TaskStateCleanFailed, 1, false, true, TaskStateCleanFailed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskManagerTest, ARestoredContextIsDroppedOnceTheQueueIsEmpty) {
  storeA_->put(QKLTaskManager::kTaskContextKey, std::map<std::string, std::string>{{"x", "http://u"}});
  auto manager = makeManager();
  // No queue is stored here at all. RestoreFilter shows the other case: a stored queue that the
  // filter empties still leaves the context loaded.
  EXPECT_TRUE(manager->context().empty());
}

TEST_F(TaskManagerTest, SavesOnALaterTurnButAtTerminateAtOnce) {
  auto manager = makeManager();
  run();
  auto task = scripted();
  manager->addTask(task);
  // addTask() has only scheduled the save; the store sees it after the next run().
  EXPECT_TRUE(storedQueue(storeA_).empty());
  run();
  ASSERT_EQ(storedQueue(storeA_).size(), 1u);

  manager->removeTask(task);
  manager->context()["k"] = "v";
  // No run() follows, so both the queue and the context must be written inside this call.
  qkl::NotificationCenter::defaultCenter().post(qkl::kApplicationWillTerminateNotification);
  EXPECT_TRUE(storedQueue(storeA_).empty());
  using Context = std::map<std::string, std::string>;
  EXPECT_EQ(storeA_->get<Context>(QKLTaskManager::kTaskContextKey), (Context{{"k", "v"}}));
}

// A process killed during an attempt has no later turn: the attempt is in the store before its
// work goes out, so the next run restores it with what it really had left.
TEST_F(TaskManagerTest, AnAttemptIsStoredBeforeItsWorkGoesOut) {
  for (const int64_t retries : {int64_t{3}, int64_t{1}}) {
    SCOPED_TRACE(retries);
    // Clears what the previous round stored, so the check below sees this round's task.
    storeA_->remove(QKLTaskManager::kTaskQueueKey);
    auto manager = makeManager();
    run();
    auto task = scripted();  // its work never ends
    task->setRetryCount(retries);
    manager->addTask(task);
    manager->resume();
    // There is no run() after resume(): the work has started, and the store must already show the
    // attempt. From 3 retries it holds 2, from 1 it holds 0.
    ASSERT_EQ(task->starts, 1);
    const auto stored = storedQueue(storeA_);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->state(), TaskStateRunning);
    EXPECT_EQ(stored[0]->retryCount(), retries - 1);

    // A second manager on the same store plays the next process. It turns the stored running task
    // into a waiting one if attempts are left and into a given-up one if not.
    auto nextRun = QKLTaskManager::create([this] { return current_; });
    ASSERT_EQ(nextRun->taskQueue().size(), 1u);
    EXPECT_EQ(nextRun->pendingTasks().size(), retries == 1 ? 1u : 0u) << "killed in its last attempt it is given up";
    nextRun.reset();
    manager->removeTask(task);
    run();
  }
}

TEST_F(TaskManagerTest, ClosingTheUserStoreWritesTheQueueFirst) {
  // Sign-out closes the user's store before the queue has had another turn of the main queue.
  auto manager = makeManager();
  run();
  auto task = scripted();
  manager->addTask(task);
  manager->context()["k"] = "url";
  ASSERT_TRUE(storedQueue(storeA_).empty()) << "not yet written";

  // close() has to get the pending queue and context written before it shuts the store; by the
  // time run() plays the scheduled save, current_ is null and that store is gone.
  storeA_->close();
  current_ = nullptr;
  run();

  // Opened anew from the folder, so the checks read what reached the disk.
  storeA_ = KeyValueStore::openAt(folder_, "1001");
  ASSERT_EQ(storedQueue(storeA_).size(), 1u);
  EXPECT_EQ(storedQueue(storeA_).front()->taskID(), task->taskID());
  using Context = std::map<std::string, std::string>;
  EXPECT_EQ(storeA_->get<Context>(QKLTaskManager::kTaskContextKey), (Context{{"k", "url"}}));
}

TEST_F(TaskManagerTest, TheQueueFollowsTheSignedInUser) {
  auto manager = makeManager();
  auto task = scripted();
  manager->addTask(task);
  manager->resume();
  run();
  ASSERT_EQ(task->starts, 1);
  manager->context()["k"] = "url";
  // Held past the switch to stand for late work of the previous user that still has its
  // environment.
  auto previous = task->environment();
  ASSERT_NE(previous, nullptr);

  current_ = storeB_;  // role switch
  // Nothing tells the manager about the switch; this call is the first to find another store
  // behind its function, and it swaps queue and context before answering.
  EXPECT_TRUE(manager->allTasks().empty());
  EXPECT_TRUE(manager->context().empty());
  EXPECT_EQ(task->disposals, 1) << "the previous user's work stops";
  EXPECT_EQ(task->environment(), nullptr) << "and can no longer reach the queue";
  previous->context->record("k2", "url2");
  EXPECT_FALSE(previous->context->result("k2")) << "nor write the new user's context";
  EXPECT_TRUE(manager->context().empty());
  auto other = scripted();
  manager->addTask(other);
  run();
  // Each store keeps its own user's chain: the old one was saved to storeA_, and the new one does
  // not end up there.
  ASSERT_EQ(storedQueue(storeA_).size(), 1u);
  EXPECT_EQ(storedQueue(storeA_).front()->taskID(), task->taskID());
  ASSERT_EQ(storedQueue(storeB_).size(), 1u);
  EXPECT_EQ(storedQueue(storeB_).front()->taskID(), other->taskID());

  current_ = storeA_;
  ASSERT_EQ(manager->allTasks().size(), 1u);
  const auto& back = manager->taskQueue().front();
  EXPECT_EQ(back->taskID(), task->taskID());
  // The task was running when its user left, so it comes back waiting. Its one start has been paid
  // for: 3 - 1 = 2.
  EXPECT_EQ(back->state(), TaskStateWaiting);
  EXPECT_EQ(back->retryCount(), 2);
  EXPECT_EQ(manager->context().at("k"), "url");
}

TEST_F(TaskManagerTest, CallsFromAnotherThreadActOnTheMainThread) {
  auto manager = makeManager();
  auto task = scripted({std::nullopt});
  std::thread([&] {
    manager->addTask(task);
    manager->resume();
  }).join();
  // Still empty because neither call has acted yet: both were handed to the main thread. After
  // run() it is empty for another reason, namely that the task was added, started and finished.
  EXPECT_TRUE(manager->taskQueue().empty());
  run();
  EXPECT_EQ(task->starts, 1);
  EXPECT_TRUE(manager->taskQueue().empty());
}

}  // namespace
