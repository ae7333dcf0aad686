// The task queue's saves on a failing disk: the queue in memory stays whole, and the first save
// after the disk recovers writes all of it.
#include <gtest/gtest.h>

#include "storage/FakeKeyValueStore.h"
#include "taskqueue/TaskQueueFixture.h"

namespace {

using TaskQueueDiskFaultTest = TaskQueueTest;

size_t storedChains(const std::shared_ptr<KeyValueStore>& store) {
  return store->get<std::vector<std::shared_ptr<QKLTask>>>(QKLTaskManager::kTaskQueueKey)
      .value_or(std::vector<std::shared_ptr<QKLTask>>())
      .size();
}

TEST_F(TaskQueueDiskFaultTest, AQueueSavedOnAFailingDiskIsWrittenWholeOnceItRecovers) {
  auto disk = FakeKeyValueStore::create("1001");
  current_ = disk;
  auto manager = makeManager();
  run();

  disk->setFailWrites(true);
  manager->addTask(std::make_shared<ScriptedTask>());
  manager->addTask(std::make_shared<ScriptedTask>());
  run();
  EXPECT_GT(disk->writeAttempts(), 0) << "the queue tried to save";
  EXPECT_EQ(storedChains(disk), 0u);
  EXPECT_EQ(manager->taskQueue().size(), 2u);

  disk->setFailWrites(false);
  manager->addTask(std::make_shared<ScriptedTask>());
  run();
  EXPECT_EQ(storedChains(disk), 3u);

  // A restart finds every chain.
  manager.reset();
  QKLTaskManager::setSharedManager(nullptr);
  auto restarted = makeManager();
  run();
  EXPECT_EQ(restarted->taskQueue().size(), 3u);
}

TEST_F(TaskQueueDiskFaultTest, AStoredQueueThatCannotBeReadIsNeverWrittenOver) {
  auto disk = FakeKeyValueStore::create("1001");
  current_ = disk;
  auto first = makeManager();
  first->addTask(std::make_shared<ScriptedTask>());
  first->addTask(std::make_shared<ScriptedTask>());
  run();
  ASSERT_EQ(storedChains(disk), 2u);
  first.reset();
  QKLTaskManager::setSharedManager(nullptr);

  // The next run starts while reads fail: it keeps the stored queue as it is, whatever it saves.
  disk->setFailReads(true);
  const int writesBefore = disk->writeAttempts();
  auto restarted = makeManager();
  run();
  EXPECT_TRUE(restarted->taskQueue().empty());
  restarted->addTask(std::make_shared<ScriptedTask>());
  run();
  EXPECT_EQ(disk->writeAttempts(), writesBefore) << "nothing was written over the unread queue";

  // Once the disk reads again, the next save takes the stored chains in behind the new one.
  disk->setFailReads(false);
  restarted->addTask(std::make_shared<ScriptedTask>());
  run();
  EXPECT_EQ(restarted->taskQueue().size(), 4u);
  EXPECT_EQ(storedChains(disk), 4u);
}

TEST(StoreStatusTest, AReadTellsAbsentFromUnreadableAndUndecodable) {
  auto store = FakeKeyValueStore::create("s");
  ASSERT_TRUE(store->put("number", int64_t{5}));
  int64_t number = 0;
  EXPECT_TRUE(store->get("number", &number).ok());
  EXPECT_EQ(number, 5);
  EXPECT_TRUE(store->get("missing", &number).IsNotFound());
  std::string text;
  EXPECT_TRUE(store->get("number", &text).IsCorruption()) << "another kind of value";
  store->setFailReads(true);
  EXPECT_TRUE(store->get("number", &number).IsIOError());
  EXPECT_TRUE(store->get("missing", &number).IsIOError());
  store->setFailReads(false);
  store->close();
  EXPECT_TRUE(store->get("number", &number).IsIOError()) << "a closed store cannot be read";
}

}  // namespace
