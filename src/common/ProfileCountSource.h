#ifndef QKL_COMMON_PROFILECOUNTSOURCE_H_
#define QKL_COMMON_PROFILECOUNTSOURCE_H_

#include <memory>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "protocol/vq/VqTypes.h"

namespace qkl {

// Where the profile's plugin rows read their unread counts: the push manager's stored counts
// per key and its channel of the counts whose keys begin with "profile". The application shell
// hands the push manager in; tests script one.
class ProfileCountSource {
 public:
  using Counts = std::shared_ptr<std::vector<std::shared_ptr<VQCount>>>;

  virtual ~ProfileCountSource() = default;

  // The stored counts of `key`; nullptr or empty when there are none.
  virtual Counts fetchUserCountWithKey(const std::string& key) const = 0;
  // The last list of one key's counts at once, then every new list (nullptr may come and is
  // skipped by followers). Delivered on the main thread.
  virtual Signal<Counts> remoteNoticeProfile() const = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_PROFILECOUNTSOURCE_H_
