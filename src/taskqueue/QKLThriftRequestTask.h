#ifndef QKL_TASKQUEUE_QKLTHRIFTREQUESTTASK_H_
#define QKL_TASKQUEUE_QKLTHRIFTREQUESTTASK_H_

#include <functional>
#include <memory>

#include "protocol/common/ProtocolStruct.h"
#include "taskqueue/QKLTask.h"
#include "transport/QKLThriftSession.h"

// A queued request to the message server: keeps one generated request struct, archived with the
// task under "request", and sends it through the service session when started. Its signal sends
// the response struct once and completes, or fails with the session's error; events arrive on
// the main thread and stop when the task goes away. Ending a subscription does not cancel the
// request.
// Main thread only.
class QKLThriftRequestTask : public QKLTask {
 public:
  // How requests leave; the service session unless a test installed another.
  using Sender = std::function<QKLResponseSignal(std::shared_ptr<qkl::ProtocolStruct>)>;

  QKLThriftRequestTask() = default;
  explicit QKLThriftRequestTask(RestoreTag tag) : QKLTask(tag) {}

  static std::shared_ptr<QKLThriftRequestTask> createTask(std::shared_ptr<qkl::ProtocolStruct> request);

  const char* archiveClassName() const override { return "QKLThriftRequestTask"; }
  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  bool decodeWithCoder(const qkl::ArchiveValue& coder) override;

  QKLTaskSignal resume() override;

  const std::shared_ptr<qkl::ProtocolStruct>& request() const { return request_; }
  void setRequest(std::shared_ptr<qkl::ProtocolStruct> request) { request_ = std::move(request); }

  // Installs the way requests are sent (nullptr: the service session again).
  static void setSender(Sender sender);

  static void registerArchiveClass();

 protected:
  // The signal of sending `request_`, as described above.
  QKLTaskSignal sendRequest();

 private:
  std::shared_ptr<qkl::ProtocolStruct> request_;
};

#endif  // QKL_TASKQUEUE_QKLTHRIFTREQUESTTASK_H_
