#ifndef QKL_TASKQUEUE_QKLTHRIFTREQUESTTASK_H_
#define QKL_TASKQUEUE_QKLTHRIFTREQUESTTASK_H_

#include <functional>
#include <memory>

#include "protocol/common/ProtocolStruct.h"
#include "taskqueue/QKLTask.h"

// A queued request to the message server: keeps one generated request struct, archived with the
// task under "request", and sends it through its environment's sender (the service session) when
// started. Its signal sends the response struct once and completes, or fails with the session's
// error; events arrive on the main thread. When the task has gone by the time the answer comes,
// the signal fails with qkl::lostError(). Ending a subscription does not cancel the request.
// Without an environment (not queued) the signal fails at once.
// Main thread only.
class QKLThriftRequestTask : public QKLTask {
 public:
  QKLThriftRequestTask() = default;
  explicit QKLThriftRequestTask(RestoreTag tag) : QKLTask(tag) {}

  static std::shared_ptr<QKLThriftRequestTask> createTask(std::shared_ptr<qkl::ProtocolStruct> request);

  const char* archiveClassName() const override { return "QKLThriftRequestTask"; }
  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  bool decodeWithCoder(const qkl::ArchiveValue& coder) override;

  QKLTaskSignal resume() override;

  const std::shared_ptr<qkl::ProtocolStruct>& request() const { return request_; }
  void setRequest(std::shared_ptr<qkl::ProtocolStruct> request) { request_ = std::move(request); }

  static void registerArchiveClass();

 protected:
  // The signal of sending `request_`, as described above.
  QKLTaskSignal sendRequest();

 private:
  std::shared_ptr<qkl::ProtocolStruct> request_;
};

#endif  // QKL_TASKQUEUE_QKLTHRIFTREQUESTTASK_H_
