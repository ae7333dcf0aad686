#ifndef QKL_TASKQUEUE_QKLTASKENVIRONMENT_H_
#define QKL_TASKQUEUE_QKLTASKENVIRONMENT_H_

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ObjectStorageClient.h"
#include "protocol/common/ProtocolStruct.h"
#include "storage/KeyValueStore.h"
#include "transport/QKLThriftSession.h"
#include "transport/QNAnalysisReporter.h"

class QKLTask;

// The results of finished steps that the tasks of the queue's chains pass to one another and to
// their own later attempts (the URLs of uploads), kept by the queue with its chains. Once the
// queue has been closed for its user (sign-out, role switch) the context of the earlier loading
// is closed: it reads as empty and keeps nothing, so a task of the previous user's queue can no
// longer read or write it.
// Main thread only.
class QKLTaskContext {
 public:
  virtual ~QKLTaskContext() = default;

  // False once the queue this context belongs to has been closed or has gone.
  virtual bool isOpen() = 0;
  // The result recorded for `taskID`; none when there is none or the context is closed.
  virtual std::optional<std::string> result(const std::string& taskID) = 0;
  // Records `result` for `taskID` and writes the queue with it at once: a kill right after must
  // not repeat the step. Nothing when the context is closed.
  virtual void record(const std::string& taskID, std::string result) = 0;
  // Forgets what `taskID` recorded.
  virtual void forget(const std::string& taskID) = 0;
  // Writes the queue with its tasks' fields as they are now (state that must be stored before
  // the work that follows it goes out).
  virtual void saveNow() = 0;
  // True when `task` is the first task of the chain the queue is running: the queue moves it
  // through its states; the other tasks of a chain move themselves.
  virtual bool isRunningChain(const QKLTask& task) = 0;
};

// Where the feature that queued a chain hears what came of it. Every sink added to the queue
// hears every chain and takes what is its own (a post service its post tasks).
// Main thread only.
class QKLTaskResultSink {
 public:
  virtual ~QKLTaskResultSink() = default;

  // `task` produced `result` (the response struct of a request) before it completes; what the
  // sink returns is the task's value instead (the same one unless the sink makes it something
  // of its own).
  virtual std::any taskProduced(const QKLTask& task, std::any result) { return result; }
  // The queue gave the chain of `head` up: kept, skipped until it is resent or removed.
  virtual void chainGivenUp(const std::shared_ptr<QKLTask>& head) {}
};

// What a task reaches while it works, handed to it by the queue when it is attached or
// restored: how requests leave, the object storage, where upload statistics go, the user's
// store the queue belongs to, the chain's shared context and the sinks of the features.
// A task used on its own by a screen has none (see each task kind for what it uses then).
struct QKLTaskEnvironment {
  using Sender = std::function<QKLResponseSignal(std::shared_ptr<qkl::ProtocolStruct>)>;

  Sender sender;
  std::shared_ptr<qkl::ObjectStorageClient> objectStorage;
  std::shared_ptr<QNAnalysisReporter> analysis;
  std::shared_ptr<KeyValueStore> store;
  std::shared_ptr<QKLTaskContext> context;
  std::shared_ptr<QKLTaskResultSink> results;
};

#endif  // QKL_TASKQUEUE_QKLTASKENVIRONMENT_H_
