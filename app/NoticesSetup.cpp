/*
 * Fills the table of functions and pointers through which the notice screens reach the running
 * core. noticeScreenServices builds it and lets addComposerServices add the composer's part before
 * handing it back; installSystemNoticeAlert stands apart and hooks an alert into the system-notice
 * manager. Many closures keep raw pointers to objects owned elsewhere, so they are valid only as
 * long as the core lives. The push manager is held weakly instead, and calls meant for it are
 * dropped once it is gone.
 */
#include "app/NoticesSetup.h"

#include "app/WebSetup.h"
#include "addressbook/QKLReceiverListManager.h"
#include "classinfo/QKLClassInfoManager.h"
#include "classinfo/QKLPersonPickerViewModel.h"
#include "classinfo/screens/QKLClassPickerController.h"
#include "classinfo/screens/QKLPersonPickerViewController.h"
#include "core/AddressBookModule.h"
#include "core/ClassInfoModule.h"
#include "core/ClientCore.h"
#include "core/NoticesModule.h"
#include "foundation/NotificationCenter.h"
#include "notices/QKLSystemNoticeManager.h"
#include "shell/QKLPushManager.h"
#include "shell/QKLStatisticManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/AlertController.h"
#include "ui/QtTextMeasurer.h"
#include "ui/Window.h"

namespace qkl {

NoticeScreenServices noticeScreenServices(ClientCore& core, UserDefaults* defaults, std::shared_ptr<ProgramModule> webModule) {
  NoticeScreenServices services;
  // The pointer is captured by value: the closure outlives this function, so it must not refer to
  // a local variable here.
  QKLThriftSession* session = &core.session();
  services.models.send = [session](std::shared_ptr<ProtocolStruct> request) {
    return session->sendHttpRequest(std::move(request));
  };
  services.models.storage = &core.storage();
  QKLUserProfileManager* profile = &core.profile();
  services.models.currentUser = [profile] { return profile->loginUser(); };
  services.models.channels = &core.channels();
  // The width is a fixed value taken from the window's default size, so these metrics do not
  // follow a later resize.
  services.models.metrics = {std::make_shared<QtTextMeasurer>(), Window::kDefaultSize.width()};
  services.models.statistic = [](const std::string& eventId, const std::map<std::string, std::string>& attributes) {
    // The recorder is looked up at each event, not kept, so an event sent while there is none is
    // lost and one installed later is still used.
    if (auto recorder = StatisticRecorder::shared()) recorder->event(eventId, attributes);
  };
  services.defaults = defaults;
  services.notifications = &NotificationCenter::defaultCenter();
  std::weak_ptr<QKLPushManager> push = core.pushManager();
  services.clearCount = [push](const std::string& key) {
    if (auto live = push.lock()) live->remoteNoticePluginFeed().sendKey(key);
  };
  services.pageEvent = [](const std::string& eventId) {
    // Page events need the concrete statistics manager; with no recorder, or one of another type,
    // the cast gives null and the call does nothing.
    if (auto manager = std::dynamic_pointer_cast<QKLStatisticManager>(StatisticRecorder::shared())) {
      manager->pageEvent(eventId, {});
    }
  };
  services.cancelPageEvent = [](const std::string& eventId) {
    if (auto manager = std::dynamic_pointer_cast<QKLStatisticManager>(StatisticRecorder::shared())) {
      manager->cancelPageEvent(eventId);
    }
  };
  services.makeWebBrowser = [webModule](const std::string& url) -> std::shared_ptr<ViewController> {
    return webModule ? makeWebBrowser(*webModule, url, true) : nullptr;
  };
  addComposerServices(core, services);
  return services;
}

void addComposerServices(ClientCore& core, NoticeScreenServices& services) {
  // Without the module or its manager, fetchClassList and makeClassPicker are left as they were,
  // so the composer must cope with both being absent.
  if (auto* module = core.module<ClassInfoModule>(); module && module->classes()) {
    QKLClassInfoManager* classes = module->classes();
    services.models.fetchClassList = [classes] {
      return classes->fetchClassList().map([](const std::shared_ptr<QKLClassInfoManager::ClassList>& list) {
        auto infos = std::make_shared<NoticeServices::ClassList>();
        // A null list becomes an empty one, so subscribers always receive a list they can read.
        if (list) infos->assign(list->begin(), list->end());
        return infos;
      });
    };
    services.makeClassPicker = [classes](const NoticeScreenServices::ClassInfos& selected,
                                         std::function<void(const NoticeScreenServices::ClassInfos&)> chosen) {
      auto picker = std::make_shared<QKLClassPickerController>(classes);
      picker->setAlreadySelectedClasses(selected);
      picker->setSelectedClassInfoDidChanged([chosen](const QKLClassPickerViewModel::ClassList& classList) {
        // The picker's list is copied into the notice screens' own type, so the receiver keeps no
        // reference into the picker's model.
        if (chosen) chosen(NoticeScreenServices::ClassInfos(classList.begin(), classList.end()));
      });
      picker->setHidesBottomBarWhenPushed(true);
      return std::static_pointer_cast<ViewController>(picker);
    };
  }
  if (auto* module = core.module<AddressBookModule>()) services.models.receiverList = module->receivers();
  std::weak_ptr<QKLPushManager> push = core.pushManager();
  services.models.fakeRemoteNotice = [push](std::shared_ptr<VQCount> count) {
    if (auto live = push.lock()) live->fakeRemoteNoticeWithUserCount(count);
  };
  // Each call makes a new model and picker, so pages share no selection. `screen` keeps the picker
  // alive, while the closures that drive it hold it weakly and do nothing once it is released. The
  // two queries own the model and can still answer then.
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
        // The picker reports its members, a count and a flag; just the count is passed on, and an
        // empty callback is skipped.
        live->setSelectedPersonDidChanged(
            [changed](const QKLPersonPickerViewModel::Members&, size_t distinct, bool) { if (changed) changed(distinct); });
      }
    };
    page.getSelectedPerson = [model] { return model->getSelectedPerson(); };
    page.isAllPersonSelectd = [model] { return model->isAllPersonSelectd(); };
    return page;
  };
}

void installSystemNoticeAlert(ClientCore& core, Window& window,
                              std::function<void(std::function<void()>)> whenMainShows) {
  auto* module = core.module<NoticesModule>();
  if (!module || !module->systemNotices()) return;
  // The manager keeps this raw pointer inside its alert function, so the window must still exist
  // whenever a notice is shown.
  Window* host = &window;
  module->systemNotices()->setAlert([host, whenMainShows](const std::optional<std::string>& title,
                                                          const std::optional<std::string>& message,
                                                          const std::string& button) {
    // The texts are copied into the inner closure because it may run long after this call, when
    // the references it was given are no longer valid. The top screen is looked up at that later
    // moment, so the alert lands over whatever shows then.
    whenMainShows([host, title, message, button] {
      ViewController* top = host->topViewController();
      // With no screen to present over, the alert is dropped and not tried again.
      if (!top) return;
      auto alert =
          AlertController::alertController(title.value_or(""), message.value_or(""), AlertControllerStyle::kAlert);
      // The alert's one button has an empty handler, so pressing it runs nothing from here.
      alert->addAction({button, AlertActionStyle::kDefault, {}});
      top->presentViewController(alert, true);
    });
  });
}

}  // namespace qkl
