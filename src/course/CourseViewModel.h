#ifndef QKL_COURSE_COURSEVIEWMODEL_H_
#define QKL_COURSE_COURSEVIEWMODEL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ReactiveViewModel.h"
#include "course/CourseServices.h"
#include "foundation/Disposable.h"
#include "foundation/Property.h"

class VQCount;
class VQCourseModule;
class VQGetCourseInfoPluginListRsp;
class VQPlugin;

namespace qkl {

// The course tab's modules: restored from the user store when made, replaced by each reply
// (which is stored, and whose entries' counts go to the push manager), and forgotten on a role
// switch until the next load. The layout sums of the grid live here too, without Qt.
// Main thread only.
class CourseViewModel : public ReactiveViewModel {
 public:
  static constexpr const char* kStoreKey = "CourseViewModel_VQGetCourseInfoPluginListRsp";
  using ModuleList = std::vector<std::shared_ptr<VQCourseModule>>;
  using Reply = std::shared_ptr<VQGetCourseInfoPluginListRsp>;

  explicit CourseViewModel(CourseServices services);
  ~CourseViewModel() override;

  // Sends the course request; the reply (nullptr for none) after it was stored and its counts
  // handed on, then completion; or the transport's error.
  Signal<Reply> getCourseModules();
  // Clears the unread count of one entry; nothing outside the modules.
  void clearNoticeDataForIndexPath(int64_t section, int64_t row);
  // A tap on an entry: its count cleared, its link opened (web pages and our own links only,
  // with "navigationButtonsHidden=1"), and "70000_01" recorded with its title.
  void didSelect(int64_t section, int64_t row);

  // None until the cache or a reply gives modules, and again after a role switch.
  const Property<std::optional<ModuleList>>& courseModules() const { return courseModules_; }
  std::shared_ptr<VQPlugin> entry(int64_t section, int64_t row) const;
  // "优质内容" for a module without a title.
  std::string sectionTitle(int64_t section) const;

  // The width of the first and third columns for a screen `width` wide; the middle column takes
  // the rest.
  static double itemWidth(double width);
  // 100 a row of three, 30 a section title, over the modules that have entries.
  static double collectionViewHeight(const ModuleList& modules);

  // What a cell shows for one count.
  struct Badge {
    std::optional<bool> dot;          // none: unchanged
    std::optional<std::string> text;  // none: unchanged; "0" hides the badge
    std::optional<double> shift;      // none: unchanged
    bool showWrapper = false;         // false: unchanged
  };
  static Badge badgeWithCount(const std::shared_ptr<VQCount>& count);

 private:
  const CourseServices services_;
  Property<std::optional<ModuleList>> courseModules_{std::nullopt};
  ScopedDisposable following_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_COURSE_COURSEVIEWMODEL_H_
