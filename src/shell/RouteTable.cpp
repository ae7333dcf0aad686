/*
 * Fills the navigator's registry with the client's routes: each call ties a link host to a
 * screen's class name and to the typed parameters a link may set on it. The small helpers build
 * those parameter entries. A route listed without parameters accepts no values from a link.
 */
#include "shell/RouteTable.h"

#include "shell/QKLSchemeNavigator.h"

namespace qkl {
namespace {

RouteParameter text(const char* name) { return {name, RouteValueType::kText, {}}; }
RouteParameter integer(const char* name) { return {name, RouteValueType::kInteger, {}}; }
RouteParameter boolean(const char* name) { return {name, RouteValueType::kBoolean, {}}; }
// Only archive parameters name a class, the one expected for the archived value; the other helpers
// leave that field empty.
RouteParameter archived(const char* name, const char* className) { return {name, RouteValueType::kArchive, className}; }

}  // namespace

void setUpNavigator(QKLSchemeNavigator& navigator) {
  navigator.addComponent("addressbook", "ContactAndCallViewController");
  navigator.addComponent("newscategorylist", "QKLTopicTableViewController");
  navigator.addComponent("activitylist", "QKLActivityListController");
  navigator.addComponent("homework", "HomeworkViewController", {integer("classId"), boolean("isMyUnchecked")});
  // addComponent() lower-cases the host, so this entry is stored as "classnotice".
  // classForComponent() does not lower-case, so asking it for "classNotice" finds nothing.
  navigator.addComponent("classNotice", "QKLSchoolNoticeController");
  navigator.addComponent("schoolNotice", "QKLSchoolNoticeController");
  navigator.addComponent("behaviour", "QKLBehaveBrowseViewController", {integer("classId"), text("subTitle")});
  navigator.addComponent("scoreReport", "QKLReportParentController");
  // QKLStatisticManager::eventWithJumpUrl() compares against this host and "activity", "news" and
  // "homeworkreview". Renaming one here without changing it there stops its entry event.
  navigator.addComponent("forgetpassword", "VerCodeViewController", {text("accountName")});
  navigator.addComponent("newsList", "QKLNewsListContainerController", {integer("categoryId")});
  navigator.addComponent("activity", "QKLActivityController", {integer("activityId")});
  navigator.addComponent("news", "QKLNewsController",
                         {integer("newsId"), text("jumpUrl"), text("bannerUrl"), text("newsTitle")});
  navigator.addComponent("user", "PersonalParticularsController", {integer("userId"), boolean("isSingleChat")});
  navigator.addComponent("homeworkreview", "QKLHomeworkCheckingListController");
  navigator.addComponent("homeworkpapers", "QKLZQPapersController",
                         {integer("homeworkId"), integer("homeworkState"), archived("marker", "ZQCheckMark")});
  navigator.addComponent("explainfeedback", "QKLExplainFeedbackController",
                         {archived("reasons", "NSArray"), integer("homeworkId"), integer("markerId")});
  navigator.addComponent("homeworkanalysis", "QKLLearningAnalysisController");
  navigator.addComponent("homeworkreviewposter", "QKLHomeworkCheckingSubmitController", {integer("selectedSubjectId")});
  // The navigator falls back to this entry for hosts it does not know, so the key has to stay
  // "default".
  navigator.addComponent("default", "QKLEmptyPluginController");
}

}  // namespace qkl
