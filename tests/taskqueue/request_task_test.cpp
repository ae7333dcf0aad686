#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "taskqueue/TaskQueueFixture.h"

namespace {

using RequestTaskTest = TaskQueueTest;
using ResponseSubscriber = qkl::Subscriber<std::shared_ptr<qkl::ProtocolStruct>>;

// Every completion arrives: whether the session lets go of the request unanswered or the task is
// gone when the answer comes, whoever waits on the task hears "lost" instead of nothing.
TEST_F(RequestTaskTest, ARequestThatCanNoLongerBeAnsweredEndsAsLost) {
  for (bool taskGone : {false, true}) {
    SCOPED_TRACE(taskGone ? "the task is gone when the answer comes" : "the session drops the request");
    std::optional<ResponseSubscriber> held;
    send_ = [&held](std::shared_ptr<qkl::ProtocolStruct>) {
      return QKLResponseSignal::create([&held](const ResponseSubscriber& subscriber) {
        held = subscriber;
        return qkl::Disposable();
      });
    };
    auto manager = makeManager();
    auto task = QKLThriftRequestTask::createTask(nullptr);
    task->setEnvironment(std::make_shared<QKLTaskEnvironment>(environment()));
    std::vector<qkl::Error> errors;
    int completions = 0;
    qkl::ScopedDisposable subscription(task->resume().subscribe([](const std::any&) {}, [&](const qkl::Error& error) { errors.push_back(error); },
                                                                [&] { ++completions; }));
    ASSERT_TRUE(held.has_value());
    if (taskGone) {
      task.reset();
      held->sendNext(nullptr);
      held->sendCompleted();
    } else {
      held.reset();
    }
    run();
    EXPECT_EQ(errors, std::vector<qkl::Error>{qkl::lostError()});
    EXPECT_EQ(completions, 0);
  }
}

// In the queue, a lost request is a failed attempt: the chain is retried, never left running.
TEST_F(RequestTaskTest, AQueuedRequestDroppedBySessionIsRetried) {
  int sends = 0;
  send_ = [&sends](std::shared_ptr<qkl::ProtocolStruct>) {
    ++sends;
    return QKLResponseSignal::create([](const ResponseSubscriber&) { return qkl::Disposable(); });
  };
  auto manager = makeManager();
  auto task = QKLThriftRequestTask::createTask(nullptr);
  manager->addTask(task);
  manager->resume();
  run();
  EXPECT_EQ(sends, 3);
  EXPECT_EQ(task->state(), TaskStatePending);
}

TEST_F(RequestTaskTest, ARequestTaskOutsideAQueueFailsAtOnce) {
  auto task = QKLThriftRequestTask::createTask(nullptr);
  std::vector<qkl::Error> errors;
  task->resume().subscribe([](const std::any&) {}, [&](const qkl::Error& error) { errors.push_back(error); });
  run();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0], qkl::lostError());
}

}  // namespace
