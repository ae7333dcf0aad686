// Tour entries of the behaviour browse screen over the development server's demo reports, asked
// in process: the teacher's grid (collapsed, one report expanded), a parent's and a pupil's
// reports, school staff on one class, the buy guide and the empty state with "立即登记".

#include <memory>

#include "TourRegistry.h"
#include "devserver/reports/ReportsService.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "reports/QKLBehaveRecordManager.h"
#include "reports/screens/QKLBehaveBrowseViewController.h"
#include "reports/screens/ReportScreenServices.h"
#include "ui/NavigationController.h"

namespace qkl::tour {
namespace {

devserver::MessageServer& reportServer() {
  static devserver::MessageServer made{devserver::MessageServer::Options{}};
  return made;
}

devserver::ReportsService& reportService() {
  static devserver::ReportsService made(reportServer(), {});
  return made;
}

ReportScreenServices reportServicesFor(int64_t viewer, bool empty = false) {
  ReportScreenServices services;
  services.models.send = [viewer, empty](std::shared_ptr<ProtocolStruct> request) {
    auto reply = reportService().handle(request->command(), request->encode(), viewer);
    if (reply.code != 0) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
    if (empty) {
      if (auto page = std::dynamic_pointer_cast<QKLGetPerformanceReportRsp>(reply.body)) page->reports()->clear();
    }
    return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
  };
  std::shared_ptr<QKLUserInfo> me = reportServer().userInfo(viewer);
  services.models.currentUser = [me] { return me; };
  auto classes = std::make_shared<ReportServices::ClassList>();
  for (const auto& info : reportServer().data().classList(viewer)) {
    classes->push_back(QKLClassInfoExtension::classInfoExtesionWithClassInfo(reportServer().data().classInfo(info->classId(), true)));
  }
  services.models.fetchClassList = [classes] { return Signal<std::shared_ptr<ReportServices::ClassList>>::just(classes); };
  auto configs = std::make_shared<ReportServices::BehaviourConfig>(reportServer().data().behaviourConfigs(20001));
  services.models.fetchBehaviourConfig = [configs] { return Signal<std::shared_ptr<ReportServices::BehaviourConfig>>::just(configs); };
  services.models.behaviourConfig = [configs] { return configs; };
  static QKLBehaveRecordManager records;
  services.models.recordManager = &records;
  return services;
}

TourScene browseScene(int64_t viewer, int64_t classId = 0, bool empty = false, bool expandFirst = false) {
  auto screen = QKLBehaveBrowseViewController::instantiate(reportServicesFor(viewer, empty));
  screen->setClassId(classId);
  TourScene scene{std::make_shared<NavigationController>(screen), {}};
  if (expandFirst) {
    scene.afterShown = [](ViewController& root) {
      auto* navigation = dynamic_cast<NavigationController*>(&root);
      auto browse = navigation ? std::dynamic_pointer_cast<QKLBehaveBrowseViewController>(navigation->topViewController()) : nullptr;
      if (!browse || !browse->viewModel() || browse->viewModel()->reportCount() == 0) return;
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
QKL_TOUR_ENTRY("reports_behaviour_staff", [] { return browseScene(20003, 301); });
QKL_TOUR_ENTRY("reports_behaviour_buy_guide", [] { return browseScene(20011); });
QKL_TOUR_ENTRY("reports_behaviour_empty", [] { return browseScene(20001, 0, true); });

}  // namespace
}  // namespace qkl::tour
