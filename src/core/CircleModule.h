#ifndef QKL_CORE_CIRCLEMODULE_H_
#define QKL_CORE_CIRCLEMODULE_H_

#include <memory>

#include "core/ClientModule.h"

class QKLCirclePostService;
class QKLFeedManager;

// The class circle in the client core: the placeholder feeds of the signed-in user and the post
// service over the task queue, whose post task kind it registers. While it lives its feed manager
// is the running one (QKLFeedManager::sharedManager()).
class CircleModule : public ClientModule {
 public:
  // Stops being the running core's placeholder feeds.
  ~CircleModule() override;

  void registerKinds() override;
  void build(ClientCore& core) override;

  const std::shared_ptr<QKLFeedManager>& feeds() const { return feeds_; }
  const std::shared_ptr<QKLCirclePostService>& posts() const { return posts_; }

 private:
  std::shared_ptr<QKLFeedManager> feeds_;
  std::shared_ptr<QKLCirclePostService> posts_;
};

#endif  // QKL_CORE_CIRCLEMODULE_H_
