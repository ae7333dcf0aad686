#ifndef QKL_CORE_ACTIVITYMODULE_H_
#define QKL_CORE_ACTIVITYMODULE_H_

#include <memory>

#include "core/ClientModule.h"

namespace qkl {
class QKLActivityManager;
}

// The class activities in the client core: the broadcaster of published, changed and deleted
// activities, which lives as long as the core, across sign-outs and role switches.
class ActivityModule : public ClientModule {
 public:
  ActivityModule();
  ~ActivityModule() override;
  void build(ClientCore& core) override;

  const std::shared_ptr<qkl::QKLActivityManager>& manager() const { return manager_; }

 private:
  std::shared_ptr<qkl::QKLActivityManager> manager_;
};

#endif  // QKL_CORE_ACTIVITYMODULE_H_
