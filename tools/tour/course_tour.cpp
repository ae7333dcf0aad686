// Tour entries of the course tab: the grid of the development server's demo modules with their
// counts, the loading tip, and the failure tip with its retry button; the introduction header
// and lesson rows of a lesson list.

#include <memory>

#include "TourRegistry.h"
#include "common/CourseCountSource.h"
#include "course/screens/CourseController.h"
#include "course/screens/CourseHeaderView.h"
#include "course/screens/LessonCell.h"
#include "protocol/accounts/AccountsTypes.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "devserver/counts/ShellService.h"
#include "protocol/vq/VqTypes.h"
#include "ui/NavigationController.h"

namespace qkl::tour::course_tour {
namespace {

constexpr int64_t kTeacher = 20001;

// The counts that came with the demo list, as the push manager would hold them.
class DemoCourseCounts : public CourseCountSource {
 public:
  // An unknown key gives null, not an empty list. A known one gives a list holding exactly one
  // count, since the map keeps one per key.
  Counts fetchUserCountWithKey(const std::string& key) const override {
    auto found = counts_.find(key);
    if (found == counts_.end()) return nullptr;
    return std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, found->second);
  }
  // No count is pushed during the tour, so this signal stays silent and the map changes just
  // through the two methods below.
  Signal<Counts> remoteNoticeCourse() const override { return Signal<Counts>::never(); }
  void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& count) override {
    // A null count or one without a key is dropped. A count with a known key replaces the earlier
    // one.
    if (count && count->key()) counts_[*count->key()] = count;
  }
  void clearCourseKey(const std::string& key) override { counts_.erase(key); }

 private:
  std::map<std::string, std::shared_ptr<VQCount>> counts_;
};

enum class Answer { kModules, kNever, kFailure };

// The answer decides what the sender does with every request of the screen. The shell service is
// static and shared by the entries, while each call gets a new and empty count store.
CourseScreenServices services(Answer answer) {
  static devserver::ShellService shell;
  CourseScreenServices made;
  made.model.sender = [answer](std::shared_ptr<ProtocolStruct> request) {
    // The request stays open forever, which holds the screen in its loading state.
    if (answer == Answer::kNever) return Signal<std::shared_ptr<ProtocolStruct>>::never();
    if (answer == Answer::kFailure) {
      // In this error domain -1009 is the platform's code for a missing internet connection, which
      // the message also says.
      return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kURLErrorDomain, -1009, "似乎已断开与互联网的连接。", {}});
    }
    auto reply = shell.asService()(request->command(), request->encode(), kTeacher);
    // If the service has no reply for a command, the screen receives a null body as a normal
    // value, not an error.
    return Signal<std::shared_ptr<ProtocolStruct>>::just(reply ? reply->body : nullptr);
  };
  made.model.counts = std::make_shared<DemoCourseCounts>();
  return made;
}

TourScene courseScene(Answer answer) {
  auto screen = std::make_shared<CourseController>(services(answer));
  return TourScene{std::make_shared<NavigationController>(screen), {}};
}

// A lesson list as a screen would place the two views: the header over lesson rows.
class LessonListScreen : public ViewController, public TableViewDataSource {
 public:
  LessonListScreen() { setTitle("家庭教育"); }
  void loadView() override {
    auto* table = new TableView(TableViewStyle::kPlain);
    // cellForRow casts the dequeued cell to LessonCell without a check, which holds because this
    // identifier is registered with that class.
    table->registerCell(LessonCell::kIdentifier, [] { return new LessonCell; });
    table->setRowHeight(LessonCell::kRowHeight);
    auto* header = CourseHeaderView::instantiate();
    auto me = std::make_shared<QKLUserInfo>();
    me->setUserId(kTeacher);
    me->setRole(1);
    me->setNickName("王老师");
    me->setTag("·教师");
    // The user must be complete before this call, as its data fills the placeholders in the text.
    // It is passed as a plain pointer and released when loadView ends, so the header can use it
    // just during the call.
    header->setIntroduce("[tab]欢迎[name]加入家庭教育课堂，每周一课，和孩子一起成长。", me.get());
    table->setTableHeaderView(header);
    table->setDataSource(this);
    setView(table);
  }
  // Must not exceed the number of titles in cellForRow, which are indexed by row without a check.
  int numberOfRows(TableView&, int) override { return 3; }
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override {
    static const char* kTitles[] = {"第1讲：如何与孩子沟通", "第2讲：培养阅读习惯", "第3讲：时间管理"};
    auto* cell = static_cast<LessonCell*>(table.dequeueReusableCell(LessonCell::kIdentifier));
    cell->icon()->setImage(Image::named("icon_study_normal"));
    cell->titleLabel()->setText(std::string(kTitles[indexPath.row]));
    cell->descLabel()->setText(std::string("专家讲解，十分钟一课"));
    auto count = std::make_shared<VQCount>();
    count->setKey("lesson." + std::to_string(indexPath.row));
    // Rows 0, 1 and 2 get types 2, 1 and 0, with the values "120", "1" and "1", so each row has a
    // different kind of badge. Just row 0 also carries a content text.
    count->setType(indexPath.row == 0 ? 2 : (indexPath.row == 1 ? 1 : 0));
    count->setValue(indexPath.row == 0 ? "120" : "1");
    if (indexPath.row == 0) count->setContent("新课：亲子沟通的三个误区");
    // The badge is set for every row, including the one of type 0, because a reused cell could
    // still show the badge of its former row.
    cell->updateBadgeWithCount(count);
    return cell;
  }
};

QKL_TOUR_ENTRY("course_lessons", [] {
  return TourScene{std::make_shared<NavigationController>(std::make_shared<LessonListScreen>()), {}};
});
// The three course entries build the same screen and differ only in how its requests are answered.
QKL_TOUR_ENTRY("course_grid", [] { return courseScene(Answer::kModules); });
QKL_TOUR_ENTRY("course_loading", [] { return courseScene(Answer::kNever); });
QKL_TOUR_ENTRY("course_failure", [] { return courseScene(Answer::kFailure); });

}  // namespace
}  // namespace qkl::tour::course_tour
