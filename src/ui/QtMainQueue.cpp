#include "ui/QtMainQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <map>
#include <utility>

namespace qkl {

// Delayed tasks in due order, driven by one single-shot timer on the main thread. A key of
// (due time, sequence) keeps tasks of equal due time in posting order.
// Confined to the main thread.
class QtMainQueue::Timers {
 public:
  Timers() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
  }

  void add(std::chrono::steady_clock::time_point due, std::function<void()> task) {
    tasks_.emplace(Key{due, next_++}, std::move(task));
    arm();
  }

 private:
  using Key = std::pair<std::chrono::steady_clock::time_point, uint64_t>;

  void arm() {
    if (tasks_.empty()) return;
    const auto wait = tasks_.begin()->first.first - std::chrono::steady_clock::now();
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    timer_.start(static_cast<int>(std::max<int64_t>(0, ms)));
  }

  void fire() {
    const auto now = std::chrono::steady_clock::now();
    // Take the due tasks first: a task may post more.
    std::vector<std::function<void()>> due;
    while (!tasks_.empty() && tasks_.begin()->first.first <= now) {
      due.push_back(std::move(tasks_.begin()->second));
      tasks_.erase(tasks_.begin());
    }
    arm();
    for (auto& task : due) task();
  }

  QTimer timer_;
  std::map<Key, std::function<void()>> tasks_;
  uint64_t next_ = 0;
};

QtMainQueue::QtMainQueue() : timers_(std::make_shared<Timers>()) {}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::post(std::function<void()> task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void QtMainQueue::postAfter(Duration delay, std::function<void()> task) {
  if (delay <= Duration::zero()) {
    post(std::move(task));
    return;
  }
  const auto due = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay);
  std::weak_ptr<Timers> weak = timers_;
  post([weak, due, task = std::move(task)]() mutable {
    if (auto timers = weak.lock()) timers->add(due, std::move(task));
  });
}

bool QtMainQueue::isMainThread() const {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace qkl
