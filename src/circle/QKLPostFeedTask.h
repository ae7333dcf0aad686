#ifndef QKL_CIRCLE_QKLPOSTFEEDTASK_H_
#define QKL_CIRCLE_QKLPOSTFEEDTASK_H_

#include <memory>
#include <string>

#include "protocol/circle/CircleTypes.h"
#include "taskqueue/QKLThriftRequestTask.h"

// The post of a class-circle feed: the last task of a chain behind the post's upload tasks. Its
// request's photo list holds the upload tasks' ids until the task runs; it then swaps them for
// the URLs those uploads recorded in the chain's context (once: "ready" is archived with the
// rewritten request), posts, and hands the response to its environment's result sinks, where
// the post service turns it into the stored feed that replaces the placeholder; that feed is the
// task's value.
//
// A photo id without a recorded URL fails the attempt (the chain is retried or given up like any
// failed chain): a post never goes out short of its photos.
// Main thread only.
class QKLPostFeedTask : public QKLThriftRequestTask {
 public:
  QKLPostFeedTask() = default;
  explicit QKLPostFeedTask(RestoreTag tag) : QKLThriftRequestTask(tag) {}

  static std::shared_ptr<QKLPostFeedTask> createTask(std::shared_ptr<QKLPostFeedReq> request);

  const char* archiveClassName() const override { return "QKLPostFeedTask"; }
  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  bool decodeWithCoder(const qkl::ArchiveValue& coder) override;

  QKLTaskSignal resume() override;

  bool ready() const { return ready_; }
  void setReady(bool ready) { ready_ = ready; }

  std::shared_ptr<QKLPostFeedReq> postRequest() const { return std::dynamic_pointer_cast<QKLPostFeedReq>(request()); }
  // The request's fakeId (the placeholder's uuid), empty when it has none.
  std::string fakeId() const;

  static void registerArchiveClass();

 private:
  // Swaps the photo ids for recorded URLs; an error when one has none.
  std::optional<qkl::Error> rewritePhotoList();

  bool ready_ = false;
};

#endif  // QKL_CIRCLE_QKLPOSTFEEDTASK_H_
