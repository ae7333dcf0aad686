#ifndef QKL_ACTIVITY_QKLACTIVITYMANAGER_H_
#define QKL_ACTIVITY_QKLACTIVITYMANAGER_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/Subject.h"

class QKLShare;

namespace qkl {

// The broadcaster through which the places that change an activity tell the screens that show
// activities: a published activity (the invitation item of the publish reply, nullptr when the
// reply carried none), a changed one and a deleted one (their ids, none when the reply carried
// none). Hot: a listener gets only what is sent after it subscribed; nothing ends. Sends reach
// the listeners synchronously on the sender's thread.
// One per client core, handed to the activity screens and view models. Main thread only.
class QKLActivityManager {
 public:
  const Subject<std::shared_ptr<QKLShare>>& createActivitySubject() const { return create_; }
  const Subject<std::optional<int64_t>>& updateActivitySubject() const { return update_; }
  const Subject<std::optional<int64_t>>& deleteActivitySubject() const { return delete_; }

 private:
  Subject<std::shared_ptr<QKLShare>> create_;
  Subject<std::optional<int64_t>> update_;
  Subject<std::optional<int64_t>> delete_;
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_QKLACTIVITYMANAGER_H_
