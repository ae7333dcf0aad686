#ifndef QKL_COMMON_COURSECOUNTSOURCE_H_
#define QKL_COMMON_COURSECOUNTSOURCE_H_

#include <memory>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "protocol/vq/VqTypes.h"

namespace qkl {

// Where the course tab's entries keep their unread counts: the push manager's counts of the keys
// that begin with "lesson". The application shell hands the push manager in; tests script one.
// Main thread only.
class CourseCountSource {
 public:
  using Counts = std::shared_ptr<std::vector<std::shared_ptr<VQCount>>>;

  virtual ~CourseCountSource() = default;

  // The stored counts of `key`; nullptr or empty when there are none.
  virtual Counts fetchUserCountWithKey(const std::string& key) const = 0;
  // The last list of one key's counts at once, then every new list (nullptr may come).
  virtual Signal<Counts> remoteNoticeCourse() const = 0;
  // Stores a count that came with the course list (nothing for none).
  virtual void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& count) = 0;
  // Clears the counts of `key` here and on the service.
  virtual void clearCourseKey(const std::string& key) = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_COURSECOUNTSOURCE_H_
