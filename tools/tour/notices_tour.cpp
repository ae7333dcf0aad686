// Tour entries of the notice screens over the development server's demo notices, asked in
// process: the list of a parent (tip row, rows to confirm and confirmed) and of a teacher ("发通知",
// his own notices), the unchecked list, the empty list, the buy guide, a load error, a folded row
// with nine photos and attachments, the feature guide and the system-notice alert.

#include <QImage>
#include <filesystem>
#include <memory>

#include "TourRegistry.h"
#include "common/screens/FeatureGuideView.h"
#include "devserver/notices/NoticesService.h"
#include "common/screens/QKLReadStatusController.h"
#include "notices/QKLClassNoticeReadStatusModel.h"
#include "notices/QKLSchoolNoticeReadStatusModel.h"
#include "notices/screens/NoticeScreenServices.h"
#include "notices/screens/NoticeScreens.h"
#include "notices/screens/QKLReceiverListViewController.h"
#include "notices/screens/QKLSchoolNoticeController.h"
#include "notices/screens/QKLSendNotificationController.h"
#include "classinfo/QKLPersonPickerViewModel.h"
#include "classinfo/screens/QKLPersonPickerViewController.h"
#include "ui/TextView.h"
#include "platform/UserDefaults.h"
#include "storage/FakeKeyValueStore.h"
#include "ui/AlertController.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/QtTextMeasurer.h"
#include "ui/ScreenRegistry.h"
#include "ui/TableView.h"

namespace qkl::tour::notices_tour {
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
      if (row->photoUrls() && row->photoUrls()->size() == 9 && row->attachments() && !row->attachments()->empty()) {
        list->tableView()->scrollToRow({list->numberOfSections(*list->tableView()) - 1, static_cast<int>(i)},
                                       TableViewScrollPosition::kBottom, false);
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

// The composer of each kind: nothing chosen yet (the red line) with photo files, a class notice
// to two classes, homework's own first line, and a school notice to all staff and a class.
std::filesystem::path tourPhoto(int index) {
  const auto path = std::filesystem::temp_directory_path() / ("qkl-tour-composer-" + std::to_string(index) + ".png");
  QImage image(240, 240, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(index * 70 % 360, 120, 220));
  image.save(QString::fromStdString(path.string()));
  return path;
}

std::shared_ptr<QKLGetReceiverListRsp> tourReceivers() {
  auto member = [](int64_t id, const char* name, bool isGroup) {
    auto m = std::make_shared<QKLMember>();
    m->setUserId(id);
    m->setName(std::string(name));
    m->setIsGroup(isGroup);
    return m;
  };
  auto group = [](const char* name, std::vector<std::shared_ptr<QKLMember>> members) {
    auto g = std::make_shared<QKLGroupV2>();
    g->setGroupName(std::string(name));
    g->setMemberList(std::make_shared<std::vector<std::shared_ptr<QKLMember>>>(std::move(members)));
    return g;
  };
  auto reply = std::make_shared<QKLGetReceiverListRsp>();
  reply->setOrganizations(std::make_shared<NoticeScreenServices::Groups>(NoticeScreenServices::Groups{
      group("校长室", {member(30001, "赵校长", false)}),
      group("教务处", {member(30002, "钱主任", false), member(30003, "孙老师", false), member(30001, "赵校长", false)})}));
  reply->setClasses(std::make_shared<NoticeScreenServices::Groups>(NoticeScreenServices::Groups{
      group("三年级", {member(301, "三年级一班", true), member(302, "三年级二班", true)})}));
  return reply;
}

NoticeScreenServices composerServices(int64_t viewer) {
  NoticeScreenServices services = servicesFor(viewer);
  auto send = services.models.send;
  services.models.send = [send](std::shared_ptr<ProtocolStruct> request) {
    if (request->command() == "GetReceiverListReq") return Signal<std::shared_ptr<ProtocolStruct>>::just(tourReceivers());
    return send(std::move(request));
  };
  services.models.fetchClassList = [] {
    auto classes = std::make_shared<NoticeServices::ClassList>();
    for (int64_t id : {301, 302}) classes->push_back(server().data().classInfo(id, false));
    return Signal<std::shared_ptr<NoticeServices::ClassList>>::just(classes);
  };
  // The manager keeps the lists it fetched in the signed-in user's store.
  std::shared_ptr<KeyValueStore> store = FakeKeyValueStore::create("tour_receivers");
  services.models.receiverList = QKLReceiverListManager::create(services.models.send, [store] { return store; });
  services.makePersonPage = [] {
    auto model = std::make_shared<QKLPersonPickerViewModel>();
    auto picker = QKLPersonPickerViewController::instantiateWithViewModel(model);
    NoticeScreenServices::PersonPage page;
    page.screen = picker;
    std::weak_ptr<QKLPersonPickerViewController> weak = picker;
    page.setGroupList = [model](std::shared_ptr<NoticeScreenServices::Groups> groups) { model->setGroupList(std::move(groups)); };
    page.selectPersons = [weak](NoticeScreenServices::Members members) {
      if (auto live = weak.lock()) live->selectPersons(std::move(members));
    };
    page.setSelectionChanged = [weak](std::function<void(size_t)> changed) {
      if (auto live = weak.lock()) {
        live->setSelectedPersonDidChanged(
            [changed](const QKLPersonPickerViewModel::Members&, size_t distinct, bool) { if (changed) changed(distinct); });
      }
    };
    page.getSelectedPerson = [model] { return model->getSelectedPerson(); };
    page.isAllPersonSelectd = [model] { return model->isAllPersonSelectd(); };
    return page;
  };
  return services;
}

TourScene composerScene(int64_t viewer, int64_t kind, std::function<void(QKLSendNotificationController&)> fill) {
  auto composer = QKLSendNotificationController::instantiate(composerServices(viewer));
  composer->setNotificationType(kind);
  TourScene scene{std::make_shared<NavigationController>(composer), {}};
  scene.afterShown = [composer, fill](ViewController&) {
    if (fill) fill(*composer);
  };
  return scene;
}

QKL_TOUR_ENTRY("notices_composer_class_unchosen", [] {
  return composerScene(kTeacher, 2, [](QKLSendNotificationController& composer) {
    composer.textView()->setTextString("下周一上午九点在操场举行升旗仪式，请同学们穿好校服，佩戴红领巾，准时到校。");
    composer.addPhotos({tourPhoto(1), tourPhoto(2)});
  });
});

QKL_TOUR_ENTRY("notices_composer_class_chosen", [] {
  return composerScene(kTeacher, 2, [](QKLSendNotificationController& composer) {
    composer.viewModel()->setSelectedRecivers(*composer.viewModel()->reciverList());
    composer.tableView()->reloadData();
    composer.textView()->setTextString("明天下午春游，请带好水杯和帽子。");
    composer.addPhotos({tourPhoto(3)});
  });
});

QKL_TOUR_ENTRY("notices_composer_homework", [] {
  return composerScene(kTeacher, 0, [](QKLSendNotificationController& composer) {
    composer.addPhotos({tourPhoto(1), tourPhoto(2), tourPhoto(3)});
  });
});

QKL_TOUR_ENTRY("notices_composer_school", [] {
  return composerScene(20003, 1, [](QKLSendNotificationController& composer) {
    auto receivers = tourReceivers();
    QKLSendNotificationViewModel::Receivers chosen;
    for (const auto& m : *receivers->organizations()->at(1)->memberList()) chosen.push_back(m);
    chosen.push_back(receivers->classes()->front()->memberList()->front());
    composer.viewModel()->setSelectedRecivers(chosen);
    composer.viewModel()->setIsSelectStaffAll(true);
    composer.tableView()->reloadData();
    composer.textView()->setTextString("本周五下午三点全体教职工在会议室开会，请准时参加。");
  });
});

TourScene chooserScene(int page) {
  auto chooser = QKLReceiverListViewController::instantiate(composerServices(20003));
  auto receivers = tourReceivers();
  chooser->setAlreadySelectedMembers({receivers->organizations()->at(1)->memberList()->at(0),
                                      receivers->classes()->front()->memberList()->at(1)});
  TourScene scene{std::make_shared<NavigationController>(chooser), {}};
  scene.afterShown = [chooser, page](ViewController&) {
    if (page > 0) chooser->didSelectItem(page);
  };
  return scene;
}

QKL_TOUR_ENTRY("notices_receiver_chooser_staff", [] { return chooserScene(0); });
QKL_TOUR_ENTRY("notices_receiver_chooser_classes", [] { return chooserScene(1); });

}  // namespace
}  // namespace qkl::tour::notices_tour
