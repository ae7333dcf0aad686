#ifndef QKL_CORE_CLASSINFOMODULE_H_
#define QKL_CORE_CLASSINFOMODULE_H_

#include <memory>

#include "core/ClientModule.h"

class QKLClassInfoManager;

// The class information in the client core: the class list in front of the profile, dropped at
// sign-out so that the next user's first look fetches his own. While it lives its manager is the
// running one (QKLClassInfoManager::sharedInstance()).
class ClassInfoModule : public ClientModule {
 public:
  ClassInfoModule();
  ~ClassInfoModule() override;

  void build(ClientCore& core) override;
  void userDataCleaned() override;

  QKLClassInfoManager* classes() const { return classes_.get(); }

 private:
  std::unique_ptr<QKLClassInfoManager> classes_;
};

#endif  // QKL_CORE_CLASSINFOMODULE_H_
