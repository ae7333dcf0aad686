// Tour entries of the report screens over the development server's demo reports, asked in
// process: the behaviour browse screen (the teacher's grid collapsed and with one report
// expanded, a parent's and a pupil's reports, school staff on one class, the buy guide, the empty
// state with "立即登记"), the categories behind "登记" and the record list (by initials with the
// index bar, by seats, with the give buttons); a parent's score reports and the empty list; the
// behaviour statistics with each figure, the homework statistics with each button and both class
// lists.

#include <memory>

#include "TourRegistry.h"
#include "devserver/reports/ReportsService.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "reports/QKLBehaveRecordManager.h"
#include "reports/screens/QKLBehaveBrowseViewController.h"
#include "reports/screens/QKLBehaveCategoryViewController.h"
#include "reports/screens/QKLBehaveRecordViewController.h"
#include "reports/screens/QKLReportParentController.h"
#include "reports/screens/ReportScreenServices.h"
#include "reports/screens/ReportScreens.h"
#include "reports/screens/StatisticsScreens.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"

namespace qkl::tour::reports_tour {
namespace {

// Built on first use and shared by all report scenes, so data changed on the server through one
// scene is still changed for the scenes made after it.
devserver::MessageServer& reportServer() {
  static devserver::MessageServer made{devserver::MessageServer::Options{}};
  return made;
}

devserver::ReportsService& reportService() {
  // The constructor call builds reportServer() first. Statics are destroyed in reverse order, so
  // the server also outlives the service that refers to it.
  static devserver::ReportsService made(reportServer(), {});
  return made;
}

ReportScreenServices reportServicesFor(int64_t viewer, bool empty = false) {
  ReportScreenServices services;
  services.models.send = [viewer, empty](std::shared_ptr<ProtocolStruct> request) {
    // The request is encoded as it would be for the network, but handled on the calling thread, so
    // the reply is there before the signal is returned. `viewer` is fixed per set of services, and
    // the server answers for that user.
    auto reply = reportService().handle(request->command(), request->encode(), viewer);
    // Any code other than 0 becomes an error with the server's own code and message, so a screen
    // takes its error path just as it would for a refused request.
    if (reply.code != 0) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
    // The empty state starts from a real reply whose rows are then removed, so the remaining
    // fields keep the server's values. Behaviour reports are cleared in place; the exam list is
    // replaced by a new one and "has more" is switched off, so that no further page is asked for.
    // Replies of other types pass through unchanged.
    if (empty) {
      if (auto page = std::dynamic_pointer_cast<QKLGetPerformanceReportRsp>(reply.body)) page->reports()->clear();
      if (auto page = std::dynamic_pointer_cast<QKLGetExamSumRsp>(reply.body)) {
        page->setExamInfo(std::make_shared<std::vector<std::shared_ptr<QKLExamInfo>>>());
        page->setHasMore(false);
      }
    }
    return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
  };
  // Looked up once, when the services are made; the closure below then returns this same object on
  // each call.
  std::shared_ptr<QKLUserInfo> me = reportServer().userInfo(viewer);
  services.models.currentUser = [me] { return me; };
  // A snapshot of the viewer's classes. The list gives the ids, and each class is then read again
  // by id and wrapped. The two closures below share the list, so a class found by id is the very
  // object that the list shows.
  auto classes = std::make_shared<ReportServices::ClassList>();
  for (const auto& info : reportServer().data().classList(viewer)) {
    classes->push_back(QKLClassInfoExtension::classInfoExtesionWithClassInfo(reportServer().data().classInfo(info->classId(), true)));
  }
  services.models.fetchClassList = [classes] { return Signal<std::shared_ptr<ReportServices::ClassList>>::just(classes); };
  // Gives null for an id outside the viewer's own classes, so callers must test the result even
  // where the server knows the class.
  services.models.classInfoWithId = [classes](int64_t id) -> std::shared_ptr<QKLClassInfoExtension> {
    for (const auto& made : *classes) {
      if (made->classId() == id) return made;
    }
    return nullptr;
  };
  auto scores = std::make_shared<ReportServices::ScoreConfig>();
  // Keyed by the action id written in decimal, so a lookup needs the id as a string. If two
  // entries had the same id, the later one would replace the earlier.
  for (const auto& entry : reportServer().data().examConfigs()) (*scores)[std::to_string(entry->actionId())] = entry;
  services.models.fetchScoreConfig = [scores] { return Signal<std::shared_ptr<ReportServices::ScoreConfig>>::just(scores); };
  services.domain = "127.0.0.1:8081";
  // Asked for user 20001 whoever the viewer is, so a parent or the school staff gets the same
  // behaviour settings as the teacher.
  auto configs = std::make_shared<ReportServices::BehaviourConfig>(reportServer().data().behaviourConfigs(20001));
  services.models.fetchBehaviourConfig = [configs] { return Signal<std::shared_ptr<ReportServices::BehaviourConfig>>::just(configs); };
  // Hands out the object that the signal above delivers, for code that needs the settings at once
  // and cannot wait for a signal.
  services.models.behaviourConfig = [configs] { return configs; };
  // Static because the services carry a plain pointer to it and outlive this function. All scenes
  // share it, so records kept in it pass from one scene to the next.
  static QKLBehaveRecordManager records;
  services.models.recordManager = &records;
  return services;
}

TourScene browseScene(int64_t viewer, int64_t classId = 0, bool empty = false, bool expandFirst = false) {
  auto screen = QKLBehaveBrowseViewController::instantiate(reportServicesFor(viewer, empty));
  // Set before the screen is shown, so that its first load can already use the class.
  screen->setClassId(classId);
  TourScene scene{std::make_shared<NavigationController>(screen), {}};
  // The expansion has to wait until the screen is shown: it needs the view model with its reports,
  // and a grid to redraw.
  if (expandFirst) {
    scene.afterShown = [](ViewController& root) {
      auto* navigation = dynamic_cast<NavigationController*>(&root);
      auto browse = navigation ? std::dynamic_pointer_cast<QKLBehaveBrowseViewController>(navigation->topViewController()) : nullptr;
      // Path {0, 0} below names the first report, so with no reports there would be nothing to
      // turn over; the scene then stays as it was loaded.
      if (!browse || !browse->viewModel() || browse->viewModel()->reportCount() == 0) return;
      // This flips the state rather than setting it, so a second call would collapse the report
      // again. The grid is reloaded afterwards to draw its cells from the new state.
      browse->viewModel()->reverseReprotStatusWithIndexPath({0, 0});
      if (browse->collectionView()) browse->collectionView()->reloadData();
    };
  }
  return scene;
}

QKL_TOUR_ENTRY("reports_behaviour_teacher", [] { return browseScene(20001); });
QKL_TOUR_ENTRY("reports_behaviour_teacher_expanded", [] { return browseScene(20001, 0, false, true); });
QKL_TOUR_ENTRY("reports_behaviour_parent", [] { return browseScene(20002); });
QKL_TOUR_ENTRY("reports_behaviour_tip_bar", [] { return browseScene(20021); });
// The one browse entry that names a class, 301; the others leave the class id at 0.
QKL_TOUR_ENTRY("reports_behaviour_staff", [] { return browseScene(20003, 301); });
QKL_TOUR_ENTRY("reports_behaviour_buy_guide", [] { return browseScene(20011); });
// The viewer is the one of the first entry, who does have reports to show expanded, so the empty
// page comes from the `empty` flag alone and not from the demo data.
QKL_TOUR_ENTRY("reports_behaviour_empty", [] { return browseScene(20001, 0, true); });

// The screens by class name, as the app registers them, for those that open others.
ScreenRegistry& reportScreens() {
  // Static, because the statistics services hold its address and a screen may open another long
  // after the scene was made.
  static ScreenRegistry made;
  return made;
}

// Returns null if the root is not a navigation controller or if its top screen is of another type,
// so callers test the result. The pointer owns nothing: it is good only while the navigation
// controller keeps that screen.
template <typename T>
T* topOf(ViewController& root) {
  auto* navigation = dynamic_cast<NavigationController*>(&root);
  return navigation ? dynamic_cast<T*>(navigation->topViewController().get()) : nullptr;
}

TourScene categoryScene() {
  auto screen = QKLBehaveCategoryViewController::instantiate(reportServicesFor(20001));
  screen->setClassId(301);
  return TourScene{std::make_shared<NavigationController>(screen), {}};
}

// The record list of a class on the subject 300; `give` gives the first three pupils the second
// mark (a flower) and checks them again, which shows the counts and the give buttons.
TourScene recordScene(int64_t classId, bool give) {
  auto screen = QKLBehaveRecordViewController::instantiate(reportServicesFor(20001));
  screen->setClassId(classId);
  screen->setSubjectedId(300);
  TourScene scene{std::make_shared<NavigationController>(screen), {}};
  // Without `give` the scene has no step and shows the list as it was loaded.
  if (give) {
    scene.afterShown = [](ViewController& root) {
      auto* record = topOf<QKLBehaveRecordViewController>(root);
      // The table is there only once the view is loaded, and a list without sections has no pupil
      // to check.
      if (!record || !record->tableView() || record->tableView()->numberOfSections() == 0) return;
      TableView& table = *record->tableView();
      // Holds the table by reference and the screen by plain pointer, which works because it is
      // called only inside this step and not stored.
      auto checkFirstThree = [record, &table] {
        int checked = 0;
        // Counts pupils across sections, as a section may hold fewer than three. With sections of
        // 1, 1 and 4 rows it selects {0,0}, {1,0} and {2,0}, then both loops stop at 3. With fewer
        // than three pupils in all it selects each of them.
        for (int section = 0; section < table.numberOfSections() && checked < 3; ++section) {
          for (int row = 0; row < table.numberOfRows(section) && checked < 3; ++row, ++checked) {
            // Goes through the screen's own row handler, as a tap would, so that everything the
            // screen updates on a selection is updated here too.
            record->didSelectRow(table, {section, row});
          }
        }
      };
      // A flower given clears the checks; checked again, the give buttons show.
      checkFirstThree();
      record->giveSecond();
      checkFirstThree();
      // Comes last, so that the redrawn rows show the new counts together with the second round of
      // checks.
      table.reloadData();
    };
  }
  return scene;
}

TourScene scoreScene(int64_t viewer, bool empty) {
  // `empty` reaches the send closure, where the exam branch drops the rows. Both entries ask as
  // viewer 20011, so the flag is their only difference.
  auto screen = QKLReportParentController::instantiate(reportServicesFor(viewer, empty));
  return TourScene{std::make_shared<NavigationController>(screen), {}};
}

TourScene behaviourStatisticsScene(bool teachers) {
  ReportScreenServices services = reportServicesFor(20003);
  // Registers anew for each scene, so screens opened from this one get the services of the current
  // viewer. The registry pointer is set before the screen is made, because the screen receives its
  // services at that moment.
  registerReportScreens(reportScreens(), services);
  services.screens = &reportScreens();
  auto screen = QKLCount4BehaviorController::instantiate(services);
  TourScene scene{std::make_shared<NavigationController>(screen), {}};
  // The class figures are what the screen starts with, so only the teachers' entry needs a step,
  // and the choice is made once the screen is shown.
  if (teachers) {
    scene.afterShown = [](ViewController& root) {
      if (auto* statistics = topOf<QKLCount4BehaviorController>(root)) statistics->choose(true);
    };
  }
  return scene;
}

TourScene homeworkStatisticsScene(int button) {
  ReportScreenServices services = reportServicesFor(20003);
  registerReportScreens(reportScreens(), services);
  services.screens = &reportScreens();
  auto screen = HomeworkStatisticsController::instantiate(services);
  TourScene scene{std::make_shared<NavigationController>(screen), {}};
  // A button is pressed in every case, even for the first one, so the picture does not depend on
  // which button the header starts with.
  scene.afterShown = [button](ViewController& root) {
    auto* statistics = topOf<HomeworkStatisticsController>(root);
    // The header can be null, for instance when the view is not loaded; the press is then left
    // out.
    if (statistics && statistics->header()) statistics->header()->press(button);
  };
  return scene;
}

// `type` picks the list: the entries below pass 0 for homework and 1 for behaviour.
TourScene classListScene(unsigned type) {
  auto screen = QKLStatisticClassListViewController::instantiateWhithType(reportServicesFor(20003), type);
  return TourScene{std::make_shared<NavigationController>(screen), {}};
}

QKL_TOUR_ENTRY("reports_behaviour_categories", [] { return categoryScene(); });
QKL_TOUR_ENTRY("reports_behaviour_record_initials", [] { return recordScene(301, false); });
// Differs from the entry before it only in the class: recordScene does not choose an order, so it
// is the data of class 302 that leads to seats instead of initials.
QKL_TOUR_ENTRY("reports_behaviour_record_seats", [] { return recordScene(302, false); });
QKL_TOUR_ENTRY("reports_behaviour_record_give", [] { return recordScene(301, true); });
QKL_TOUR_ENTRY("reports_score_list", [] { return scoreScene(20011, false); });
QKL_TOUR_ENTRY("reports_score_empty", [] { return scoreScene(20011, true); });
QKL_TOUR_ENTRY("reports_stats_behaviour_classes", [] { return behaviourStatisticsScene(false); });
QKL_TOUR_ENTRY("reports_stats_behaviour_teachers", [] { return behaviourStatisticsScene(true); });
// The header's buttons are numbered from 1 here, not from 0.
QKL_TOUR_ENTRY("reports_stats_homework_classes", [] { return homeworkStatisticsScene(1); });
QKL_TOUR_ENTRY("reports_stats_homework_homework", [] { return homeworkStatisticsScene(2); });
QKL_TOUR_ENTRY("reports_stats_homework_amount", [] { return homeworkStatisticsScene(3); });
QKL_TOUR_ENTRY("reports_stats_class_list_homework", [] { return classListScene(0); });
QKL_TOUR_ENTRY("reports_stats_class_list_behaviour", [] { return classListScene(1); });

}  // namespace
}  // namespace qkl::tour::reports_tour
