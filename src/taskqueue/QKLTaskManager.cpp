#include "taskqueue/QKLTaskManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"

namespace {

std::mutex sharedMutex;
std::shared_ptr<QKLTaskManager> sharedInstance;  // guarded by sharedMutex

// The restore filter: what a stored first task must be to come back.
bool keepsAfterRestart(QKLTask& task) {
  if (task.state() == TaskStateRunning) {
    // Cut off by the end of the last run: it starts again with the attempts it had left. Cut off
    // in its last attempt it is given up, not dropped, so that the post shows as failed and can
    // be resent. The features read the given-up chains when they draw them, so nothing is
    // announced here.
    task.setState(task.retryCount() > 0 ? TaskStateWaiting : TaskStatePending);
  }
  if (task.taskID().size() < 10) return false;
  switch (task.state()) {
    case TaskStateWaiting: return task.retryCount() > 0;
    case TaskStateClean:
    case TaskStateFailed:
    case TaskStateCleanFailed:
    case TaskStatePending: return true;
    default: return false;
  }
}

bool chainHasState(const QKLTask& head, int64_t state) {
  for (const QKLTask* task = &head; task != nullptr; task = task->linkedTask().get()) {
    if (task->state() == state) return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<QKLTaskManager> QKLTaskManager::sharedManager() {
  std::lock_guard lock(sharedMutex);
  if (!sharedInstance) {
    std::fprintf(stderr, "QKLTaskManager::sharedManager: no client core is running (build a ClientCore first)\n");
    std::abort();
  }
  return sharedInstance;
}

void QKLTaskManager::setSharedManager(std::shared_ptr<QKLTaskManager> manager) {
  std::lock_guard lock(sharedMutex);
  sharedInstance = std::move(manager);
}

// The chain context of one loading of the queue: open while that loading is current.
class QKLTaskManager::ChainContext : public QKLTaskContext {
 public:
  ChainContext(std::weak_ptr<QKLTaskManager> manager, uint64_t generation)
      : manager_(std::move(manager)), generation_(generation) {}

  bool isOpen() override { return open() != nullptr; }

  std::optional<std::string> result(const std::string& taskID) override {
    QKLTaskManager* manager = open();
    if (!manager) return std::nullopt;
    auto found = manager->context_.find(taskID);
    if (found == manager->context_.end()) return std::nullopt;
    return found->second;
  }

  void record(const std::string& taskID, std::string result) override {
    QKLTaskManager* manager = open();
    if (!manager) return;
    manager->context_[taskID] = std::move(result);
    manager->saveNow();
  }

  void forget(const std::string& taskID) override {
    if (QKLTaskManager* manager = open()) manager->context_.erase(taskID);
  }

  void saveNow() override {
    if (QKLTaskManager* manager = open()) manager->saveNow();
  }

  bool isRunningChain(const QKLTask& task) override {
    QKLTaskManager* manager = open();
    return manager && manager->runningTask_.get() == &task;
  }

 private:
  // The queue when this loading is still its current one (after following a change of user).
  QKLTaskManager* open() {
    std::shared_ptr<QKLTaskManager> manager = manager_.lock();
    if (!manager || !manager->isCurrentGeneration(generation_)) return nullptr;
    return manager.get();
  }

  const std::weak_ptr<QKLTaskManager> manager_;
  const uint64_t generation_;
};

// Every sink the features added, heard in the order they were added.
class QKLTaskManager::Sinks : public QKLTaskResultSink {
 public:
  void add(const std::shared_ptr<QKLTaskResultSink>& sink) { sinks_.push_back(sink); }

  std::any taskProduced(const QKLTask& task, std::any result) override {
    for (const auto& sink : live()) result = sink->taskProduced(task, std::move(result));
    return result;
  }

  void chainGivenUp(const std::shared_ptr<QKLTask>& head) override {
    for (const auto& sink : live()) sink->chainGivenUp(head);
  }

 private:
  std::vector<std::shared_ptr<QKLTaskResultSink>> live() {
    std::erase_if(sinks_, [](const auto& sink) { return sink.expired(); });
    std::vector<std::shared_ptr<QKLTaskResultSink>> sinks;
    for (const auto& sink : sinks_) {
      if (auto live = sink.lock()) sinks.push_back(std::move(live));
    }
    return sinks;
  }

  std::vector<std::weak_ptr<QKLTaskResultSink>> sinks_;
};

QKLTaskManager::QKLTaskManager(StoreProvider provider, QKLTaskEnvironment base)
    : provider_(std::move(provider)), base_(std::move(base)), sinks_(std::make_shared<Sinks>()) {}

void QKLTaskManager::makeEnvironment() {
  auto environment = std::make_shared<QKLTaskEnvironment>(base_);
  environment->store = owner_;
  environment->context = std::make_shared<ChainContext>(weak_from_this(), generation_);
  environment->results = sinks_;
  environment_ = std::move(environment);
}

void QKLTaskManager::addResultSink(const std::shared_ptr<QKLTaskResultSink>& sink) {
  if (sink) sinks_->add(sink);
}

void QKLTaskManager::announceGivenUp(const std::shared_ptr<QKLTask>& head) { sinks_->chainGivenUp(head); }

QKLTaskManager::~QKLTaskManager() { runningWork_.dispose(); }

std::shared_ptr<QKLTaskManager> QKLTaskManager::create(StoreProvider provider, QKLTaskEnvironment base) {
  QKLTask::registerArchiveClasses();
  std::shared_ptr<QKLTaskManager> manager(new QKLTaskManager(std::move(provider), std::move(base)));
  manager->taskScheduler_ = qkl::MainQueue::current();
  manager->owner_ = manager->provider_ ? manager->provider_() : nullptr;
  manager->load();

  // Written at once rather than on a later turn: after these the process may be gone.
  std::weak_ptr<QKLTaskManager> weak = manager;
  for (const char* name : {qkl::kApplicationDidEnterBackgroundNotification, qkl::kApplicationWillTerminateNotification}) {
    manager->observers_.add(qkl::NotificationCenter::defaultCenter().addObserver(name, [weak](const qkl::Notification&) {
      if (auto self = weak.lock()) {
        self->followUser();
        self->writeNow();
      }
    }));
  }
  return manager;
}

void QKLTaskManager::onMainThread(std::function<void(QKLTaskManager&)> call) {
  if (!taskScheduler_ || taskScheduler_->isMainThread()) {
    call(*this);
    return;
  }
  taskScheduler_->post([weak = weak_from_this(), call = std::move(call)] {
    if (auto self = weak.lock()) call(*self);
  });
}

void QKLTaskManager::load() {
  makeEnvironment();
  watchOwner();
  restore();
  std::vector<std::shared_ptr<QKLTask>> kept;
  for (auto& task : taskQueue_) {
    if (keepsAfterRestart(*task)) {
      kept.push_back(std::move(task));
    } else {
      // Nothing will run the chain again: its staged files and recorded URLs go with it.
      QKL_LOG_INFO("dropped stored task {}", task->description());
      if (!task->clean()) QKL_LOG_WARNING("clean task {} failed", task->taskID());
    }
  }
  taskQueue_ = std::move(kept);
  save();
}

void QKLTaskManager::watchOwner() {
  if (!owner_) return;
  // Sign-out and role switch close the user store before anything tells the queue; the queue's
  // last state (head states, retry counts, context) is written while the store is still open.
  owner_->addCloseObserver([weak = weak_from_this(), store = owner_.get()] {
    auto self = weak.lock();
    if (!self || self->owner_.get() != store) return;
    if (self->taskScheduler_ && !self->taskScheduler_->isMainThread()) {
      QKL_LOG_WARNING("user store closed off the main thread; the task queue keeps its last save");
      return;
    }
    self->writeNow();
  });
}

void QKLTaskManager::restore() {
  taskQueue_.clear();
  context_.clear();
  storedQueueUnread_ = false;
  if (owner_ && !readStored(taskQueue_, context_)) {
    QKL_LOG_ERROR("the stored task queue of {} could not be read; it is kept until it can be", owner_->name());
    storedQueueUnread_ = true;
  }
  for (auto& task : taskQueue_) task->setEnvironment(environment_);
}

bool QKLTaskManager::readStored(std::vector<std::shared_ptr<QKLTask>>& queue,
                                std::map<std::string, std::string>& context) const {
  qkl::ArchiveValue stored;
  StoreStatus status = owner_->getValue(kTaskQueueKey, &stored);
  if (status.IsIOError()) return false;
  // Chains are restored one by one: a chain that does not decode is dropped, not the queue.
  if (status.ok() && stored.kind() == qkl::ArchiveValue::Kind::kList) {
    for (const qkl::ArchiveValue& item : stored.items()) {
      auto task = qkl::archiveDecode<std::shared_ptr<QKLTask>>(item);
      if (task && *task) {
        queue.push_back(std::move(*task));
      } else {
        QKL_LOG_WARNING("dropped a stored task that does not decode");
      }
    }
  }
  // A context left over once the queue has emptied is dropped.
  if (!queue.empty()) {
    std::map<std::string, std::string> storedContext;
    status = owner_->get(kTaskContextKey, &storedContext);
    if (status.IsIOError()) {
      queue.clear();
      return false;
    }
    context = std::move(storedContext);
  }
  return true;
}

bool QKLTaskManager::adoptStoredQueue() {
  std::vector<std::shared_ptr<QKLTask>> stored;
  std::map<std::string, std::string> storedContext;
  if (!readStored(stored, storedContext)) return false;
  storedQueueUnread_ = false;
  // The stored chains are older than the ones queued meanwhile but go after them: the running
  // pass and its index stay as they are. They run at the next resume().
  for (auto& task : stored) {
    if (isQueued(*task) || !keepsAfterRestart(*task)) continue;
    task->setEnvironment(environment_);
    taskQueue_.push_back(std::move(task));
  }
  for (auto& [taskID, result] : storedContext) context_.try_emplace(taskID, std::move(result));
  QKL_LOG_INFO("the stored task queue of {} was read at last; {} chains queued", owner_->name(), taskQueue_.size());
  return true;
}

void QKLTaskManager::save() {
  auto write = [weak = weak_from_this(), generation = generation_] {
    auto self = weak.lock();
    // A queue closed meanwhile was written by close().
    if (self && self->generation_ == generation) self->writeNow();
  };
  if (taskScheduler_) {
    taskScheduler_->post(std::move(write));
  } else {
    write();
  }
}

void QKLTaskManager::saveNow() {
  // The queue belongs to the main thread; elsewhere the write waits for its turn there.
  if (taskScheduler_ && !taskScheduler_->isMainThread()) {
    save();
    return;
  }
  writeNow();
}

void QKLTaskManager::writeNow() {
  if (!owner_ || owner_->isClosed()) return;
  // What could not be read is not overwritten: the read is tried again first.
  if (storedQueueUnread_ && !adoptStoredQueue()) {
    QKL_LOG_WARNING("task queue not saved: the stored one of {} is still unreadable", owner_->name());
    return;
  }
  owner_->put(kTaskQueueKey, std::vector<std::shared_ptr<QKLTask>>(taskQueue_));
  // An empty context is never written: the stored one keeps its last entries until the queue
  // has emptied and a restore drops them.
  if (!context_.empty()) owner_->put(kTaskContextKey, context_);
}

void QKLTaskManager::close() {
  writeNow();
  runningWork_.dispose();
  runningWork_ = qkl::Disposable();
  runningTask_ = nullptr;
  topIndex_ = 0;
  taskQueue_.clear();
  context_.clear();
  owner_ = nullptr;
  ++generation_;
}

void QKLTaskManager::followUser() {
  if (!provider_) return;
  std::shared_ptr<KeyValueStore> current = provider_();
  if (current == owner_) return;
  QKL_LOG_INFO("task queue follows the user store {}", current ? current->name() : std::string("(none)"));
  close();
  owner_ = std::move(current);
  load();
}

bool QKLTaskManager::isCurrentGeneration(uint64_t generation) {
  followUser();
  return generation == generation_;
}

void QKLTaskManager::addTask(std::shared_ptr<QKLTask> task) {
  if (!task) return;
  onMainThread([task = std::move(task)](QKLTaskManager& self) {
    self.followUser();
    if (self.isQueued(*task)) return;
    self.taskQueue_.push_back(task);
    task->setEnvironment(self.environment_);
    self.save();
    QKL_LOG_DEBUG("add task:{}, remain count {}", task->description(), self.taskQueue_.size());
  });
}

void QKLTaskManager::removeTask(std::shared_ptr<QKLTask> task) {
  if (!task) return;
  onMainThread([task = std::move(task)](QKLTaskManager& self) {
    self.followUser();
    QKL_LOG_INFO("remove task({}) {}", task->retryCount(), task->taskID());
    std::erase_if(self.taskQueue_, [&](const std::shared_ptr<QKLTask>& queued) { return *queued == *task; });
    self.save();
  });
}

void QKLTaskManager::removeTaskWithID(const std::string& taskID) {
  onMainThread([taskID](QKLTaskManager& self) {
    self.followUser();
    auto it = std::find_if(self.taskQueue_.begin(), self.taskQueue_.end(),
                           [&](const std::shared_ptr<QKLTask>& task) { return task->taskID() == taskID; });
    if (it == self.taskQueue_.end() || !(*it)->clean()) return;
    std::shared_ptr<QKLTask> task = *it;
    // Its files and recorded URLs are gone: running on, the chain could only fail or publish
    // what was deleted.
    const bool stopped = self.stopRunningChain(task);
    self.taskQueue_.erase(it);
    self.save();
    QKL_LOG_DEBUG("remove task:{} remain count {}", task->description(), self.taskQueue_.size());
    if (stopped) self.resume();
  });
}

bool QKLTaskManager::stopRunningChain(const std::shared_ptr<QKLTask>& head) {
  if (!head || head != runningTask_) return false;
  runningWork_.dispose();
  runningWork_ = qkl::Disposable();
  runningTask_ = nullptr;
  return true;
}

bool QKLTaskManager::isQueued(const QKLTask& task) const {
  return std::any_of(taskQueue_.begin(), taskQueue_.end(), [&](const auto& queued) { return *queued == task; });
}

void QKLTaskManager::resume() {
  onMainThread([](QKLTaskManager& self) {
    self.followUser();
    while (true) {
      if (self.topIndex_ >= static_cast<int64_t>(self.taskQueue_.size())) {
        self.runningTask_ = nullptr;
        self.topIndex_ = 0;
        return;
      }
      if (!self.runningTask_) self.runningTask_ = self.taskQueue_[self.topIndex_];
      std::shared_ptr<QKLTask> task = self.runningTask_;
      switch (task->state()) {
        case TaskStateWaiting:
          self.start(task);
          return;
        case TaskStateRunning:
          return;
        case TaskStateFinished:
          self.removeTask(task);
          self.runningTask_ = nullptr;
          break;
        case TaskStateClean:
          task->setState(task->clean() ? TaskStateFinished : TaskStateCleanFailed);
          break;
        case TaskStateFailed:
          task->setState(task->retryCount() >= 1 ? TaskStateWaiting : TaskStatePending);
          if (task->state() == TaskStatePending) self.announceGivenUp(task);
          break;
        case TaskStateCleanFailed:
          self.removeTask(task);
          QKL_LOG_WARNING("clean task {} failed", task->taskID());
          self.runningTask_ = nullptr;
          break;
        case TaskStatePending:
          ++self.topIndex_;
          self.runningTask_ = nullptr;
          break;
        default:
          return;
      }
    }
  });
}

void QKLTaskManager::start(const std::shared_ptr<QKLTask>& task) {
  task->setState(TaskStateRunning);
  task->setRetryCount(task->retryCount() - 1);
  // The attempt is written before its work goes out: killed during it, the next run must find
  // the chain queued, running, with the attempts it really has left (none: given up).
  saveNow();
  std::weak_ptr<QKLTaskManager> weak = weak_from_this();
  const uint64_t generation = generation_;
  auto ended = [weak, task, generation](bool succeeded) {
    auto self = weak.lock();
    if (self && self->generation_ == generation) self->taskEnded(task, succeeded);
  };
  QKLTaskSignal work = task->resume();
  if (taskScheduler_) work = work.deliverOn(taskScheduler_);
  runningWork_ = work.subscribe([](const std::any&) {}, [ended](const qkl::Error&) { ended(false); },
                                [ended] { ended(true); });
}

void QKLTaskManager::taskEnded(const std::shared_ptr<QKLTask>& task, bool succeeded) {
  if (runningTask_ != task) return;
  runningWork_ = qkl::Disposable();
  if (!isQueued(*task)) {
    // Removed while it ran: its staged files and recorded URLs go, and it is never retried.
    task->clean();
    runningTask_ = nullptr;
  } else {
    task->setState(succeeded ? TaskStateClean : TaskStateFailed);
  }
  resume();
}

std::vector<std::shared_ptr<QKLTask>> QKLTaskManager::pendingTasks() {
  followUser();
  std::vector<std::shared_ptr<QKLTask>> pending;
  for (const auto& task : taskQueue_) {
    if (chainHasState(*task, TaskStatePending)) pending.push_back(task);
  }
  return pending;
}

std::vector<std::shared_ptr<QKLTask>> QKLTaskManager::allTasks() {
  followUser();
  std::vector<std::shared_ptr<QKLTask>> all;
  for (const auto& task : taskQueue_) {
    if (task->state() != TaskStateFinished) all.push_back(task);
  }
  return all;
}

void QKLTaskManager::resendChain(const std::shared_ptr<QKLTask>& head) {
  followUser();
  if (head && isQueued(*head) && head->state() != TaskStateRunning) {
    for (std::shared_ptr<QKLTask> task = head; task; task = task->linkedTask()) {
      task->setRetryCount(3);
      task->setState(TaskStateWaiting);
    }
  }
  resume();
}

void QKLTaskManager::removeChain(const std::shared_ptr<QKLTask>& head) {
  followUser();
  auto queued = std::find_if(taskQueue_.begin(), taskQueue_.end(),
                             [&](const std::shared_ptr<QKLTask>& task) { return head && *task == *head; });
  if (queued == taskQueue_.end()) return;
  std::shared_ptr<QKLTask> chain = *queued;
  const bool stopped = stopRunningChain(chain);
  chain->clean();
  removeTask(chain);
  if (stopped) resume();
}
