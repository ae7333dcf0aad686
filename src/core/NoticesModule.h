#ifndef QKL_CORE_NOTICESMODULE_H_
#define QKL_CORE_NOTICESMODULE_H_

#include <memory>

#include "core/ClientModule.h"

class QKLSystemNoticeManager;

// The notices in the client core: the system-notice manager over the service session and the
// common store, asking only while someone is signed in. While it lives its manager is the
// running one (QKLSystemNoticeManager::sharedManager()); the app gives it its alert.
class NoticesModule : public ClientModule {
 public:
  ~NoticesModule() override;
  void build(ClientCore& core) override;

  const std::shared_ptr<QKLSystemNoticeManager>& systemNotices() const { return systemNotices_; }

 private:
  std::shared_ptr<QKLSystemNoticeManager> systemNotices_;
};

#endif  // QKL_CORE_NOTICESMODULE_H_
