#ifndef QKL_TASKQUEUE_QKLTASK_H_
#define QKL_TASKQUEUE_QKLTASK_H_

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Clock.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Signal.h"
#include "taskqueue/QKLTaskEnvironment.h"

// Where a task stands in the task queue's state machine; stored as a plain integer.
enum TaskState : int64_t {
  TaskStateWaiting = 0,      // ready to be started
  TaskStateRunning = 1,      // started; its signal has not ended
  TaskStateFinished = 2,     // done and cleaned; the queue removes it
  TaskStateClean = 3,        // work done; clean-up not yet run
  TaskStateFailed = 4,       // the work failed; retried while attempts are left
  TaskStateCleanFailed = 5,  // the clean-up failed; the queue removes it
  TaskStatePending = 6,      // given up; kept and skipped until resent or removed
};

// The values a task's signal carries: a URL text from an upload, a feed or a response struct
// from a request.
using QKLTaskSignal = qkl::Signal<std::any>;

// One unit of background work of the persistent task queue: an archivable record with an
// identity, a retry budget and a state, which produces its work as a signal when resumed and
// removes its traces when cleaned. Tasks link into chains owned by their first task; the queue
// holds and runs only first tasks, and each task starts its successor as part of its own work.
//
// The archived keys are a stored format: "taskID", "createTime", "linkedTask", "retryCount",
// "state", "timeout"; subclasses add theirs after these.
//
// Equality and hash go by taskID alone.
// Thread rule: confined to the main thread, like the queue that runs it.
class QKLTask : public qkl::Archivable, public std::enable_shared_from_this<QKLTask> {
 public:
  // A new task: a fresh lower-case UUID as its id, created now, 3 attempts, waiting, unlinked.
  QKLTask();
  ~QKLTask() override;

  static std::shared_ptr<QKLTask> createTask() { return std::make_shared<QKLTask>(); }

  // Registers QKLTask and every task kind of this library with the archive registry (done once,
  // by the queue, before it restores anything). A feature registers its own kinds with
  // registerTaskClass() before the queue is made: a stored chain whose kind is unknown when the
  // queue restores is dropped.
  static void registerArchiveClasses();

  const char* archiveClassName() const override { return "QKLTask"; }
  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  // Restores the archived fields onto a task made with the restore tag; false when a key holds a
  // value of the wrong kind.
  virtual bool decodeWithCoder(const qkl::ArchiveValue& coder);

  // The work, started afresh on every subscription; it ends with completion on success and an
  // error on failure. The base has none and returns a signal that never sends.
  virtual QKLTaskSignal resume();

  // Removes what the task left behind; true when everything is gone. The base has nothing.
  virtual bool clean();

  virtual void setState(int64_t state);
  int64_t state() const { return state_; }

  // "<QKLTask:taskID=..., retryCount=3, state=TaskStateWaiting, linkedTask:(null)>"; the chain
  // behind the task is described inside.
  std::string description() const;
  // The state's name ("TaskStateWaiting"), none for a value outside the table.
  std::optional<std::string> stateString() const;
  static std::optional<std::string> stateString(int64_t state);

  // Appends `task` (with its own chain) at the end of this task's chain and returns this task.
  // A task that is already in this chain, or whose chain holds a task of this one (same id),
  // is not linked: the chain stays as it was.
  std::shared_ptr<QKLTask> linkTask(std::shared_ptr<QKLTask> task);

  bool isEqual(const QKLTask& other) const { return taskID_ == other.taskID_; }
  bool operator==(const QKLTask& other) const { return isEqual(other); }
  size_t hash() const { return std::hash<std::string>()(taskID_); }

  // Accessors.
  const std::string& taskID() const { return taskID_; }
  void setTaskID(std::string taskID) { taskID_ = std::move(taskID); }
  std::optional<qkl::Clock::TimePoint> createTime() const { return createTime_; }
  void setCreateTime(std::optional<qkl::Clock::TimePoint> time) { createTime_ = time; }
  std::optional<qkl::Clock::TimePoint> startTime() const { return startTime_; }
  void setStartTime(std::optional<qkl::Clock::TimePoint> time) { startTime_ = time; }
  const std::shared_ptr<QKLTask>& linkedTask() const { return linkedTask_; }
  void setLinkedTask(std::shared_ptr<QKLTask> task) { linkedTask_ = std::move(task); }
  int64_t retryCount() const { return retryCount_; }
  void setRetryCount(int64_t count) { retryCount_ = count; }
  int64_t timeout() const { return timeout_; }
  void setTimeout(int64_t timeout) { timeout_ = timeout; }

  // What the task reaches while it works: handed to it by the queue when it is added or
  // restored, and on down its chain. None when it belongs to no queue, and also once that queue
  // has been closed for its user (sign-out, role switch): a task of the previous user's queue can
  // no longer read or write the queue's context.
  std::shared_ptr<const QKLTaskEnvironment> environment() const;
  // Gives the task and every task linked behind it `environment` (nullptr detaches). Not archived.
  void setEnvironment(const std::shared_ptr<const QKLTaskEnvironment>& environment);

 protected:
  struct RestoreTag {};

 public:
  // A plain task for restoring: no id, no dates, 0 attempts, waiting. The tag can only be named
  // inside the task classes.
  explicit QKLTask(RestoreTag) {}

 protected:

  // Registers `className` with a restore function that builds a T with its restore constructor
  // and decodes it.
  template <class T>
  static void registerTaskClass(const char* className) {
    qkl::ArchiveRegistry::registerClass(className, [](const qkl::ArchiveValue& coder) -> std::shared_ptr<qkl::Archivable> {
      auto task = std::shared_ptr<T>(new T(RestoreTag{}));
      return task->decodeWithCoder(coder) ? task : nullptr;
    });
  }

 private:
  std::string taskID_;
  std::optional<qkl::Clock::TimePoint> createTime_;
  std::optional<qkl::Clock::TimePoint> startTime_;
  std::shared_ptr<QKLTask> linkedTask_;
  std::shared_ptr<const QKLTaskEnvironment> environment_;
  int64_t retryCount_ = 0;
  int64_t timeout_ = 0;
  int64_t state_ = TaskStateWaiting;
};

#endif  // QKL_TASKQUEUE_QKLTASK_H_
