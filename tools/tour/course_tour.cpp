// Tour entries of the course tab: the grid of the development server's demo modules with their
// counts, the loading tip, and the failure tip with its retry button.

#include <memory>

#include "TourRegistry.h"
#include "common/CourseCountSource.h"
#include "course/screens/CourseController.h"
#include "devserver/counts/ShellService.h"
#include "protocol/vq/VqTypes.h"
#include "ui/NavigationController.h"

namespace qkl::tour {
namespace {

constexpr int64_t kTeacher = 20001;

// The counts that came with the demo list, as the push manager would hold them.
class DemoCourseCounts : public CourseCountSource {
 public:
  Counts fetchUserCountWithKey(const std::string& key) const override {
    auto found = counts_.find(key);
    if (found == counts_.end()) return nullptr;
    return std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, found->second);
  }
  Signal<Counts> remoteNoticeCourse() const override { return Signal<Counts>::never(); }
  void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& count) override {
    if (count && count->key()) counts_[*count->key()] = count;
  }
  void clearCourseKey(const std::string& key) override { counts_.erase(key); }

 private:
  std::map<std::string, std::shared_ptr<VQCount>> counts_;
};

enum class Answer { kModules, kNever, kFailure };

CourseScreenServices services(Answer answer) {
  static devserver::ShellService shell;
  CourseScreenServices made;
  made.model.sender = [answer](std::shared_ptr<ProtocolStruct> request) {
    if (answer == Answer::kNever) return Signal<std::shared_ptr<ProtocolStruct>>::never();
    if (answer == Answer::kFailure) {
      return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kURLErrorDomain, -1009, "似乎已断开与互联网的连接。", {}});
    }
    auto reply = shell.asService()(request->command(), request->encode(), kTeacher);
    return Signal<std::shared_ptr<ProtocolStruct>>::just(reply ? reply->body : nullptr);
  };
  made.model.counts = std::make_shared<DemoCourseCounts>();
  return made;
}

TourScene courseScene(Answer answer) {
  auto screen = std::make_shared<CourseController>(services(answer));
  return TourScene{std::make_shared<NavigationController>(screen), {}};
}

QKL_TOUR_ENTRY("course_grid", [] { return courseScene(Answer::kModules); });
QKL_TOUR_ENTRY("course_loading", [] { return courseScene(Answer::kNever); });
QKL_TOUR_ENTRY("course_failure", [] { return courseScene(Answer::kFailure); });

}  // namespace
}  // namespace qkl::tour
