#ifndef QKL_CIRCLE_QKLCIRCLEPOSTSERVICE_H_
#define QKL_CIRCLE_QKLCIRCLEPOSTSERVICE_H_

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "circle/QKLPostFeedTask.h"
#include "circlemodel/QKLFeedManager.h"
#include "taskqueue/QKLTaskManager.h"

// The class circle's posts in the task queue. A post is one chain: an upload task per photo,
// then the post task. The service queues such chains, finds, resends and removes them by their
// placeholder's uuid (the post request's fakeId), and, as a result sink of the queue, hands what
// comes of them to the placeholder feeds:
//  - a stored post: the placeholder's activity is forgotten, the stored feed takes the
//    placeholder's uuid and the links found in its text, and goes on the following terminal of
//    the post channel, where the feed manager replaces the placeholder with it;
//  - a given-up chain: its placeholder is announced again on the leading terminal so that the
//    lists redraw it as failed (a post without photos also gives it the request's photo list).
// Main thread only.
class QKLCirclePostService : public QKLTaskResultSink, public std::enable_shared_from_this<QKLCirclePostService> {
 public:
  // Registers the circle's task kinds with the archive registry; done before the queue is made,
  // so that the stored posts restore.
  static void registerTaskKinds();

  // A service over `tasks` and `feeds`, added to the queue's sinks.
  static std::shared_ptr<QKLCirclePostService> create(std::shared_ptr<QKLTaskManager> tasks,
                                                      std::shared_ptr<QKLFeedManager> feeds);

  // Queues the chain of a post by its first task and resumes the queue.
  void enqueuePost(const std::shared_ptr<QKLTask>& head);
  // First tasks whose post task carries `fakeId`, in queue order.
  std::vector<std::shared_ptr<QKLTask>> chainsWithFakeId(const std::string& fakeId) const;
  // Gives the chains of the post 3 attempts each and resumes; a running one is left to its work.
  void resendFakeFeed(const std::string& fakeId);
  // Removes and cleans the first chain of the post; running, it is stopped first, so the deleted
  // post is never sent.
  void removePostFeedTask(const std::string& fakeId);

  // The placeholder ids (fakeId) of the posts whose chains the queue gave up, in queue order: the
  // rows that show them failed, with resend and delete.
  std::vector<std::string> givenUpFakeIds() const;

  // The post task a chain stands for: the first task itself, or for a chain of uploads the first
  // post task behind them; none otherwise.
  static std::shared_ptr<QKLPostFeedTask> postTaskOfChain(const std::shared_ptr<QKLTask>& head);

  std::any taskProduced(const QKLTask& task, std::any result) override;
  void chainGivenUp(const std::shared_ptr<QKLTask>& head) override;

 private:
  QKLCirclePostService(std::shared_ptr<QKLTaskManager> tasks, std::shared_ptr<QKLFeedManager> feeds);
  std::shared_ptr<QKLFeed> storedPost(const std::shared_ptr<QKLPostFeedRsp>& response, const QKLTask& task) const;

  const std::shared_ptr<QKLTaskManager> tasks_;
  const std::shared_ptr<QKLFeedManager> feeds_;
};

#endif  // QKL_CIRCLE_QKLCIRCLEPOSTSERVICE_H_
