// Tour entries of the notice screens over the development server's demo notices, asked in
// process: the list of a parent (tip row, rows to confirm and confirmed) and of a teacher ("发通知",
// his own notices), the unchecked list, the empty list, the buy guide, a load error, a folded row
// with nine photos and attachments, the feature guide and the system-notice alert.

#include <memory>

#include "TourRegistry.h"
#include "common/screens/FeatureGuideView.h"
#include "devserver/notices/NoticesService.h"
#include "common/screens/QKLReadStatusController.h"
#include "notices/QKLClassNoticeReadStatusModel.h"
#include "notices/QKLSchoolNoticeReadStatusModel.h"
#include "notices/screens/NoticeScreenServices.h"
#include "notices/screens/NoticeScreens.h"
#include "notices/screens/QKLSchoolNoticeController.h"
#include "platform/UserDefaults.h"
#include "ui/AlertController.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/QtTextMeasurer.h"
#include "ui/ScreenRegistry.h"
#include "ui/TableView.h"

namespace qkl::tour {
namespace {

devserver::MessageServer& server() {
  static devserver::MessageServer made{devserver::MessageServer::Options{}};
  return made;
}

devserver::NoticesService& service() {
  static devserver::NoticesService made(server(), [] {
    devserver::NoticesService::Options options;
    options.photoUrl = [](int i) { return "tour:photo" + std::to_string(i % 3 + 1); };
    options.isStoredPhoto = [](const std::string&) { return true; };
    return options;
  }());
  return made;
}

// The services of one signed-in user, each request answered at once from the demo notices (or
// failed, for the load error).
NoticeScreenServices servicesFor(int64_t viewer, bool failing = false) {
  NoticeScreenServices services;
  services.models.send = [viewer, failing](std::shared_ptr<ProtocolStruct> request) {
    if (failing) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, -1004, "", {}});
    devserver::MessageServer::ServiceReply reply = service().handle(request->command(), request->encode(), viewer);
    if (reply.code != 0) {
      return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
    }
    return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
  };
  std::shared_ptr<QKLUserInfo> me = server().userInfo(viewer);
  services.models.currentUser = [me] { return me; };
  services.models.metrics = {std::make_shared<QtTextMeasurer>(), 375};
  return services;
}

TourScene listScene(int64_t viewer, bool unchecked = false, bool failing = false) {
  auto screen = QKLSchoolNoticeController::instantiateWithUnchecked(unchecked, servicesFor(viewer, failing));
  if (!unchecked) screen->setTitle("通知");
  return TourScene{std::make_shared<NavigationController>(screen), {}};
}

constexpr int64_t kTeacher = 20001;
constexpr int64_t kParent = 20002;

QKL_TOUR_ENTRY("notices_list_parent", [] { return listScene(kParent); });
QKL_TOUR_ENTRY("notices_list_teacher", [] { return listScene(kTeacher); });
QKL_TOUR_ENTRY("notices_unchecked", [] { return listScene(kParent, true); });
QKL_TOUR_ENTRY("notices_empty", [] { return listScene(20031); });
QKL_TOUR_ENTRY("notices_buy_guide", [] { return listScene(20011); });
QKL_TOUR_ENTRY("notices_load_error", [] { return listScene(kParent, false, true); });

// The teacher's list scrolled to the notice with nine photos and two attachments, its text folded.
QKL_TOUR_ENTRY("notices_row_photos_attachments", [] {
  TourScene scene = listScene(kTeacher);
  scene.afterShown = [](ViewController& root) {
    auto* navigation = dynamic_cast<NavigationController*>(&root);
    auto list = navigation ? std::dynamic_pointer_cast<QKLSchoolNoticeController>(navigation->topViewController()) : nullptr;
    if (!list || !list->tableView()) return;
    const auto& model = list->viewModel();
    for (int64_t i = 0; i < model->notificationCount(); ++i) {
      const auto& row = model->cellModelForIndexpath(i);
      if (row->photoUrls() && row->photoUrls()->size() == 9) {
        list->tableView()->scrollToRow({list->numberOfSections(*list->tableView()) - 1, static_cast<int>(i)},
                                       TableViewScrollPosition::kTop, false);
        break;
      }
    }
  };
  return scene;
});

QKL_TOUR_ENTRY("notices_feature_guide", [] {
  TourScene scene = listScene(kTeacher);
  scene.afterShown = [](ViewController& root) {
    static UserDefaults defaults(std::filesystem::temp_directory_path() / "qkl-tour-feature-guide.json");
    defaults.removeObjectForKey(FeatureGuideView::defaultsKey(QKLSchoolNoticeController::kGuideKey));
    auto* navigation = dynamic_cast<NavigationController*>(&root);
    if (!navigation) return;
    NavigationBar* bar = navigation->navigationBar();
    const QPoint centre = bar->mapTo(navigation->view(), bar->rect().center());
    FeatureGuideView::showGuideViewWithItems(
        {FeatureGuideItem::withRect(QRectF(centre.x() - 23, centre.y() - 23, 46, 46), 23, {}, "txt_feature_notice_4.1.png",
                                    "我知道了")},
        navigation->view(), QKLSchoolNoticeController::kGuideKey, QKLSchoolNoticeController::kGuideVersion, defaults);
  };
  return scene;
});

QKL_TOUR_ENTRY("notices_system_notice_alert", [] {
  TourScene scene = listScene(kParent);
  scene.afterShown = [](ViewController& root) {
    auto alert = AlertController::alertController("系统通知", "本周六凌晨 2:00 至 4:00 系统维护，期间可能无法发送通知，敬请谅解。",
                                                  AlertControllerStyle::kAlert);
    alert->addAction({"知道了", AlertActionStyle::kDefault, {}});
    root.presentViewController(alert, false);
  };
  return scene;
});

// Read status of the teacher's class notice 1 (classes 301 and 302) with its class menu open, and
// of the staff's notice 3 to the whole school, which comes with rates only.
QKL_TOUR_ENTRY("notices_read_status_classes", [] {
  auto services = servicesFor(kTeacher);
  auto feed = std::make_shared<QKLNoticeFeed>();
  feed->setNoticeId(1);
  auto classes = std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>();
  for (int64_t id : {301, 302}) classes->push_back(server().data().classInfo(id, false));
  feed->setClassInfos(classes);
  auto screen = QKLReadStatusController::instantiateWithViewModel(QKLClassNoticeReadStatusModel::initWithNotice(feed, services.models));
  screen->setTitle("学校通知");
  TourScene scene{std::make_shared<NavigationController>(screen), {}};
  scene.afterShown = [](ViewController& root) {
    auto* navigation = dynamic_cast<NavigationController*>(&root);
    auto status = navigation ? std::dynamic_pointer_cast<QKLReadStatusController>(navigation->topViewController()) : nullptr;
    if (status && status->titleView()) status->titleView()->actionTitleTouched();
  };
  return scene;
});

QKL_TOUR_ENTRY("notices_read_status_ratio", [] {
  auto services = servicesFor(20003);
  auto feed = std::make_shared<QKLSchoolNoticeFeed>();
  feed->setNoticeId(3);
  auto screen = QKLReadStatusController::instantiateWithViewModel(QKLSchoolNoticeReadStatusModel::initWithNotice(feed, services.models));
  screen->setTitle("学校通知");
  return TourScene{std::make_shared<NavigationController>(screen), {}};
});

}  // namespace
}  // namespace qkl::tour
