#ifndef QKL_TASKQUEUE_QKLTASKMANAGER_H_
#define QKL_TASKQUEUE_QKLTASKMANAGER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Disposable.h"
#include "foundation/MainQueue.h"
#include "storage/KeyValueStore.h"
#include "taskqueue/QKLTask.h"

// The persistent serial queue of background tasks of the signed-in user. It runs one chain at a
// time on the main thread, moves each chain's first task through the task states, retries
// failed work (3 attempts), keeps given-up chains until they are resent or removed, and stores
// itself in the user's store ("TaskQueue", "TaskContext") so that unfinished work survives a
// restart. Its context maps task ids to the results of finished steps (the URLs of uploads).
//
// The queue knows no feature. Tasks reach what they use through the task environment it hands
// them when they are added or restored (the base environment it was made with, the user store,
// the chain context of the current loading, the result sinks); the features that queue chains
// hear what came of them through their sinks, and find, resend and remove their chains with the
// generic calls below.
//
// After a restart a chain cut off while running starts again with the attempts it had left, or
// is given up when it was cut off in its last attempt; a stored chain that is not kept is
// cleaned as it is dropped.
//
// The queue belongs to the user whose store it was loaded from. When the user store changes
// (sign-out, sign-in, role switch) the queue is closed before anything else happens: written to
// its own store if that is still open, its running chain stopped, its tasks cut off from it
// (QKLTask::taskManager() answers none), and then loaded from the new store. Whoever closes the
// queue's store, the queue writes its last state into it first (on the main thread).
//
// Thread rule: addTask, removeTask, removeTaskWithID and resume may be called from any thread
// (elsewhere than the main thread they are posted there); everything else is main-thread only.
class QKLTaskManager : public std::enable_shared_from_this<QKLTaskManager> {
 public:
  // The store the queue should belong to now: the signed-in user's, or none.
  using StoreProvider = std::function<std::shared_ptr<KeyValueStore>()>;

  static constexpr const char* kTaskQueueKey = "TaskQueue";
  static constexpr const char* kTaskContextKey = "TaskContext";

  // The running client core's queue. REQUIRES: one is installed.
  static std::shared_ptr<QKLTaskManager> sharedManager();
  // Installs the shared queue (the client core, the crash-test driver, tests); nullptr uninstalls.
  static void setSharedManager(std::shared_ptr<QKLTaskManager> manager);

  // A queue over `provider`, restored from its current store, filtered, saved, and listening
  // for the application's background and terminate notifications.
  // REQUIRES: a main queue is installed; called on the main thread.
  // `base` holds what every task may use: the sender, the object storage, the statistics; the
  // queue fills in the store, the context and the sinks. Feature task kinds are registered first
  // (QKLTask::registerTaskClass).
  static std::shared_ptr<QKLTaskManager> create(StoreProvider provider, QKLTaskEnvironment base = {});

  ~QKLTaskManager();
  QKLTaskManager(const QKLTaskManager&) = delete;
  QKLTaskManager& operator=(const QKLTaskManager&) = delete;

  // Appends a chain by its first task unless a task with the same id is queued; attaches it and
  // saves. Starts nothing.
  void addTask(std::shared_ptr<QKLTask> task);
  // Removes every queued task equal to `task` and saves. Does not clean.
  void removeTask(std::shared_ptr<QKLTask> task);
  // Cleans the first queued task with `taskID` and, when its clean succeeds, removes it and
  // saves, stopping its work when it is running; otherwise it stays.
  void removeTaskWithID(const std::string& taskID);

  // Schedules a write of the queue and the context on a later turn of the main queue.
  void save();
  // Writes the queue and the context at once, for state that must be stored before the work
  // that follows it goes out (the process may be killed before a later turn). Off the main thread
  // it schedules the write as save() does.
  void saveNow();
  // Reads the stored queue and context of the current store. When they cannot be read (a disk
  // fault, not an absent key) the queue starts empty and writes nothing until a later save reads
  // them after all and queues the stored chains behind the ones added meanwhile.
  void restore();
  // Advances the state machine until it waits for a running task or the pass ends.
  void resume();

  // Adds a feature's sink; the queue holds it weakly (its owner keeps it).
  void addResultSink(const std::shared_ptr<QKLTaskResultSink>& sink);

  // Queued first tasks whose chain holds a given-up task.
  std::vector<std::shared_ptr<QKLTask>> pendingTasks();
  // Queued first tasks that are not finished.
  std::vector<std::shared_ptr<QKLTask>> allTasks();
  // Gives every task of the chain of `head` 3 attempts, sets them waiting, and resumes. A chain
  // that is running is left to its work (made waiting again it would start a second time beside
  // its own running work).
  void resendChain(const std::shared_ptr<QKLTask>& head);
  // Removes the queued chain of `head` and cleans it (staged files, context entries). A chain
  // that is running is stopped first, so that its remaining work never goes out; the pass then
  // goes on with the next chain.
  void removeChain(const std::shared_ptr<QKLTask>& head);

  // Results of finished steps by task id, read and written by the tasks on the main thread.
  std::map<std::string, std::string>& context() { return context_; }

  // Writes the queue to its store now, stops the running chain and empties the queue; the next
  // use loads the queue of whatever user store is current then.
  void close();

  // Which loading of the queue tasks are attached to; changes at every close().
  uint64_t generation() const { return generation_; }
  // True when `generation` is the queue's current one (after following a change of user).
  bool isCurrentGeneration(uint64_t generation);

  // State for tests and screens.
  const std::vector<std::shared_ptr<QKLTask>>& taskQueue() const { return taskQueue_; }
  const std::shared_ptr<QKLTask>& runningTask() const { return runningTask_; }
  int64_t topIndex() const { return topIndex_; }

 private:
  QKLTaskManager(StoreProvider provider, QKLTaskEnvironment base);

  // Runs `call` now on the main thread, else posts it there.
  void onMainThread(std::function<void(QKLTaskManager&)> call);
  // Closes and reloads when the current user store is no longer the queue's own.
  void followUser();
  // Loads from owner_: restore, filter, save.
  void load();
  // Has owner_ tell the queue when it is about to close, so the queue writes its last state.
  void watchOwner();
  // The write of save(): the queue, then the context when it holds anything.
  void writeNow();
  // Reads the stored queue and context of owner_ into `queue` and `context`. False when the store
  // could not be read; an absent or undecodable value reads as empty.
  bool readStored(std::vector<std::shared_ptr<QKLTask>>& queue, std::map<std::string, std::string>& context) const;
  // Reads the stored queue that restore() could not, and appends its chains that are not queued.
  // False when it still cannot be read.
  bool adoptStoredQueue();
  void start(const std::shared_ptr<QKLTask>& task);
  void taskEnded(const std::shared_ptr<QKLTask>& task, bool succeeded);
  // Stops the work of `head` when it is the running chain (its end is never handled); true when
  // it was. The caller goes on with the pass.
  bool stopRunningChain(const std::shared_ptr<QKLTask>& head);
  bool isQueued(const QKLTask& task) const;
  // A new environment (with a new context) for the loading of owner_.
  void makeEnvironment();
  // Tells the sinks that the chain of `head` was given up.
  void announceGivenUp(const std::shared_ptr<QKLTask>& head);

  class ChainContext;
  class Sinks;
  friend class ChainContext;

  const StoreProvider provider_;
  const QKLTaskEnvironment base_;
  std::shared_ptr<const QKLTaskEnvironment> environment_;
  std::shared_ptr<Sinks> sinks_;
  std::shared_ptr<qkl::MainQueue> taskScheduler_;
  std::shared_ptr<KeyValueStore> owner_;
  uint64_t generation_ = 1;
  // The stored queue of owner_ could not be read: nothing is written over it.
  bool storedQueueUnread_ = false;

  std::map<std::string, std::string> context_;
  std::vector<std::shared_ptr<QKLTask>> taskQueue_;
  std::shared_ptr<QKLTask> runningTask_;
  int64_t topIndex_ = 0;
  qkl::Disposable runningWork_;
  qkl::ScopedDisposable observers_;
};

#endif  // QKL_TASKQUEUE_QKLTASKMANAGER_H_
