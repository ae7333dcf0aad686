#ifndef QKL_REPORTS_QKLBEHAVERECORDMANAGER_H_
#define QKL_REPORTS_QKLBEHAVERECORDMANAGER_H_

#include <cstdint>
#include <vector>

#include "foundation/Subject.h"

// Announces saved behaviour records: each value is a one-element list holding the recorded
// class id. No replay: a listener hears only what is sent after it subscribed. One per running
// client core, handed to the screens.
class QKLBehaveRecordManager {
 public:
  using Announcement = std::vector<int64_t>;

  qkl::Subject<Announcement>& behaveRecordSucessd() { return behaveRecordSucessd_; }

 private:
  qkl::Subject<Announcement> behaveRecordSucessd_;
};

#endif  // QKL_REPORTS_QKLBEHAVERECORDMANAGER_H_
