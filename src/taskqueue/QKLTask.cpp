/*
 * Implements what the task kinds share: identity, archived form, state and the links of a chain.
 * Encoding a task also encodes the one linked behind it, so a whole chain is stored through its
 * first task. Encoding, description() and setEnvironment() all walk to the chain's end, which is
 * why linkTask() has to keep it free of loops. The archive classes must be registered before a
 * stored task is decoded.
 */
#include "taskqueue/QKLTask.h"

#include <chrono>
#include <cmath>
#include <mutex>

#include "foundation/Log.h"
#include "foundation/Uuid.h"
#include "taskqueue/QKLThriftRequestTask.h"
#include "taskqueue/QKLUploadTask.h"

namespace {

qkl::ArchiveValue encodeDate(qkl::Clock::TimePoint time) {
  const auto since = std::chrono::duration<double>(time.time_since_epoch());
  return qkl::ArchiveValue::date(since.count());
}

// A date field: absent or null leaves none; another kind is a decoding failure.
bool decodeDate(const qkl::ArchiveValue* value, std::optional<qkl::Clock::TimePoint>& out) {
  if (value == nullptr || value->isNull()) return true;
  if (value->kind() != qkl::ArchiveValue::Kind::kDate) return false;
  // A moment beyond what a time point holds (about 292 years either side of 1970) is damage.
  if (!std::isfinite(value->asDouble()) || std::fabs(value->asDouble()) >= 9.2e9) return false;
  // The range check has to precede this cast: 64-bit nanoseconds reach about 9.22e9 seconds, just
  // past the 9.2e9 bound. NaN would pass a plain >= test, hence isfinite.
  out = qkl::Clock::TimePoint(
      std::chrono::duration_cast<qkl::Clock::TimePoint::duration>(std::chrono::duration<double>(value->asDouble())));
  return true;
}

// An absent or null key counts as success and keeps what `out` held, so an archive without
// "timeout" restores as 0. On a failed decode `out` is untouched.
template <class T>
bool decodeField(const qkl::ArchiveValue& coder, const char* key, T& out) {
  const qkl::ArchiveValue* value = coder.field(key);
  if (value == nullptr || value->isNull()) return true;
  std::optional<T> decoded = qkl::archiveDecode<T>(*value);
  if (!decoded) return false;
  out = std::move(*decoded);
  return true;
}

}  // namespace

// The queue takes one attempt off before each start, so the count runs 3, 2, 1, 0: the third
// failure finds 0 left and the task turns pending.
QKLTask::QKLTask()
    : taskID_(qkl::lowercaseUuidString()), createTime_(qkl::Clock::current().now()), retryCount_(3) {}

QKLTask::~QKLTask() = default;

// The start time and the environment are not archived; the queue hands a restored chain its
// environment again.
void QKLTask::encodeWithCoder(qkl::ArchiveValue& coder) const {
  coder.setField("taskID", qkl::ArchiveValue::string(taskID_));
  if (createTime_) coder.setField("createTime", encodeDate(*createTime_));
  if (linkedTask_) coder.setField("linkedTask", qkl::archiveEncode(linkedTask_));
  coder.setField("retryCount", qkl::ArchiveValue::integer(retryCount_));
  coder.setField("state", qkl::ArchiveValue::integer(state_));
  coder.setField("timeout", qkl::ArchiveValue::integer(timeout_));
}

// Stops at the first bad field and leaves the task half filled; the restore function in
// registerTaskClass() then discards it.
bool QKLTask::decodeWithCoder(const qkl::ArchiveValue& coder) {
  return decodeField(coder, "taskID", taskID_) && decodeDate(coder.field("createTime"), createTime_) &&
         decodeField(coder, "linkedTask", linkedTask_) && decodeField(coder, "retryCount", retryCount_) &&
         decodeField(coder, "state", state_) && decodeField(coder, "timeout", timeout_);
}

// A plain task at the head of the queue stays running, and the queue waits on it until it is
// removed or the queue closes.
QKLTaskSignal QKLTask::resume() { return QKLTaskSignal::never(); }

bool QKLTask::clean() { return true; }

void QKLTask::setState(int64_t state) { state_ = state; }

std::optional<std::string> QKLTask::stateString(int64_t state) {
  switch (state) {
    case TaskStateWaiting: return "TaskStateWaiting";
    case TaskStateRunning: return "TaskStateRunning";
    case TaskStateFinished: return "TaskStateFinished";
    case TaskStateClean: return "TaskStateClean";
    case TaskStateFailed: return "TaskStateFailed";
    case TaskStateCleanFailed: return "TaskStateCleanFailed";
    case TaskStatePending: return "TaskStatePending";
    // Decoding does not check the range of a stored state, so an unknown number can arrive here.
    default: return std::nullopt;
  }
}

std::optional<std::string> QKLTask::stateString() const { return stateString(state_); }

std::string QKLTask::description() const {
  return "<" + std::string(archiveClassName()) + ":taskID=" + taskID_ + ", retryCount=" + std::to_string(retryCount_) +
         ", state=" + stateString().value_or("(null)") +
         ", linkedTask:" + (linkedTask_ ? linkedTask_->description() : std::string("(null)")) + ">";
}

// The ids are compared as well as the objects: with A linked to B, adding C whose successor is
// another object with B's id is refused, and A keeps only B. The task must already be owned by a
// shared_ptr, or shared_from_this() throws.
std::shared_ptr<QKLTask> QKLTask::linkTask(std::shared_ptr<QKLTask> task) {
  QKLTask* last = this;
  while (last->linkedTask_) last = last->linkedTask_.get();
  // A task already in this chain, or one whose own chain leads into it, would make the chain a
  // loop: its work would never end and its archive would never finish.
  for (const QKLTask* linked = task.get(); linked != nullptr; linked = linked->linkedTask_.get()) {
    for (const QKLTask* own = this; own != nullptr; own = own->linkedTask_.get()) {
      if (linked == own || linked->isEqual(*own)) {
        QKL_LOG_WARNING("refused to link task {} into its own chain {}", task->taskID(), taskID_);
        return shared_from_this();
      }
    }
  }
  // A null `task` skips the loop check and changes nothing, since the last link is already null.
  last->linkedTask_ = std::move(task);
  return shared_from_this();
}

std::shared_ptr<const QKLTaskEnvironment> QKLTask::environment() const {
  // Openness is asked on each call, so a task notices a closed queue at its next access. An
  // environment without a context counts as open.
  if (!environment_ || (environment_->context && !environment_->context->isOpen())) return nullptr;
  return environment_;
}

void QKLTask::setEnvironment(const std::shared_ptr<const QKLTaskEnvironment>& environment) {
  // Reaches the tasks linked at this moment; linkTask() passes no environment on, so a successor
  // added later needs another call.
  for (QKLTask* task = this; task != nullptr; task = task->linkedTask_.get()) task->environment_ = environment;
}

void QKLTask::registerArchiveClasses() {
  static std::once_flag once;
  // Repeated calls register nothing twice. QKLPostFeedTask is not in this list and needs its own
  // registration before the queue restores.
  std::call_once(once, [] {
    registerTaskClass<QKLTask>("QKLTask");
    QKLThriftRequestTask::registerArchiveClass();
    QKLUploadTask::registerArchiveClass();
  });
}
