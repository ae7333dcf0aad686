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

}  // namespace
