#ifndef QKL_CORE_REPORTSMODULE_H_
#define QKL_CORE_REPORTSMODULE_H_

#include <memory>

#include "core/ClientModule.h"

class QKLBehaveRecordManager;

// The behaviour reports in the client core: the announcer of saved behaviour records, which the
// record screen sends on and the browse screen hears. The screens keep no user data of their
// own, so the session's steps leave it alone.
class ReportsModule : public ClientModule {
 public:
  ReportsModule();
  ~ReportsModule() override;
  void build(ClientCore& core) override;

  QKLBehaveRecordManager* recordManager() const { return recordManager_.get(); }

 private:
  std::unique_ptr<QKLBehaveRecordManager> recordManager_;
};

#endif  // QKL_CORE_REPORTSMODULE_H_
