/*
 * Builds the callbacks and pointers through which the activity screens reach the rest of the
 * program. The callbacks capture pointers or weak references to parts of the core and do their
 * work only when a screen calls them. Fetches go through the core's managers and come back as flat
 * lists, while the picker and share callbacks create a screen and report the choice through a
 * function the caller supplies. What depends on a core module is filled in only when that module
 * exists, so a screen has to expect an empty callback.
 */
#include "app/ActivitySetup.h"

#include "app/CircleSetup.h"

#include "addressbook/QKLReceiverListManager.h"
#include "circle/QKLCirclePostService.h"
#include "circle/QKLPostFeedTask.h"
#include "classinfo/QKLClassInfoManager.h"
#include "classinfo/screens/QKLClassPickerController.h"
#include "classinfo/screens/QKLPersonPickerViewController.h"
#include "common/screens/ProgressOverlay.h"
#include "core/ActivityModule.h"
#include "core/AddressBookModule.h"
#include "core/CircleModule.h"
#include "core/ClassInfoModule.h"
#include "core/ClientCore.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "share/QKLCircleActivity.h"
#include "share/QKLClassCircleActivity.h"
#include "share/QKLQQActivity.h"
#include "share/QKLQzoneActivity.h"
#include "share/QKLWeChatActivity.h"
#include "share/screens/QKLActivityViewController.h"
#include "shell/QKLStatisticManager.h"
#include "storage/QKLUserProfileManager.h"
#include "taskqueue/QKLTaskManager.h"
#include "transport/QKLThriftSession.h"

namespace qkl {

ActivityScreenServices activityScreenServices(ClientCore& core, std::shared_ptr<QKLStatisticManager> statistics,
                                              UserDefaults* defaults) {
  ActivityScreenServices services;
  ActivityServices& model = services.model;
  QKLThriftSession* session = &core.session();
  model.sender = [session](std::shared_ptr<ProtocolStruct> request) { return session->sendHttpRequest(std::move(request)); };
  QKLUserProfileManager* profile = &core.profile();
  // Asked anew at each call, so a screen gets the profile's current user, not the one from when
  // the services were built.
  model.loginUser = [profile] { return profile->loginUser(); };
  if (auto* activities = core.module<ActivityModule>()) model.manager = activities->manager();
  if (auto* circle = core.module<CircleModule>()) {
    model.feeds = circle->feeds();
    // Held weakly so that these callbacks do not keep the post service alive: once it is gone, the
    // list of given-up posts is empty and resending or removing does nothing.
    std::weak_ptr<QKLCirclePostService> posts = circle->posts();
    // The posts whose chains the queue gave up: their placeholders show as failed, with resend.
    model.givenUpPosts = [posts] {
      auto live = posts.lock();
      return live ? live->givenUpFakeIds() : std::vector<std::string>();
    };
    model.resendFakeFeed = [posts](const std::string& uuid) {
      if (auto live = posts.lock()) live->resendFakeFeed(uuid);
    };
    model.removePostFeedTask = [posts](const std::string& uuid) {
      if (auto live = posts.lock()) live->removePostFeedTask(uuid);
    };
  }
  // Without the module or its manager, both the class fetch and the class picker stay unset. The
  // manager is captured as a bare pointer, so it has to live as long as the callbacks.
  if (auto* classes = core.module<ClassInfoModule>(); classes && classes->classes()) {
    QKLClassInfoManager* manager = classes->classes();
    model.fetchClasses = [manager] {
      return manager->fetchClassList().map([](const std::shared_ptr<QKLClassInfoManager::ClassList>& list) {
        ActivityServices::ClassList out;
        // A null reply becomes an empty list, so the caller needs no null check.
        if (list) {
          for (const auto& info : *list) out.push_back(info);
        }
        return out;
      });
    };
    services.makeClassPicker = [manager](const std::vector<std::shared_ptr<QKLClassInfo>>& selected,
                                         std::function<void(std::vector<std::shared_ptr<QKLClassInfo>>)> chosen) {
      auto picker = std::make_shared<QKLClassPickerController>(manager);
      picker->setAlreadySelectedClasses(selected);
      picker->setSelectedClassInfoDidChanged([chosen](const QKLClassPickerViewModel::ClassList& classes) {
        if (chosen) chosen(std::vector<std::shared_ptr<QKLClassInfo>>(classes.begin(), classes.end()));
      });
      picker->setHidesBottomBarWhenPushed(true);
      return std::static_pointer_cast<ViewController>(picker);
    };
  }
  if (auto* book = core.module<AddressBookModule>(); book && book->receivers()) {
    std::shared_ptr<QKLReceiverListManager> receivers = book->receivers();
    model.fetchSchoolClasses = [receivers] {
      // The reply itself is ignored: the classes are read from the manager once the fetch has
      // delivered. The captured shared pointer keeps the manager alive until then.
      return receivers->asyncFetchReceiverList().map([receivers](const std::shared_ptr<QKLGetReceiverListRsp>&) {
        ActivityServices::MemberList out;
        if (const auto& groups = receivers->classes()) {
          for (const auto& group : *groups) {
            // Groups are flattened into one list in their order, skipping a null group or one
            // without members: groups of 2 members, null and 3 members give 5 entries. A member
            // listed in two classes is kept once for each.
            if (!group || !group->memberList()) continue;
            for (const auto& member : *group->memberList()) out.push_back(member);
          }
        }
        return out;
      });
    };
    services.makePersonPicker = [receivers](const std::vector<std::shared_ptr<QKLMember>>& selected,
                                            std::function<void(std::vector<std::shared_ptr<QKLMember>>)> chosen) {
      auto picker = std::make_shared<QKLPersonPickerViewController>(receivers);
      // The picker's two further arguments are dropped; the caller gets just the members, copied
      // into a vector.
      picker->setSelectedPersonDidChanged(
          [chosen](const QKLPersonPickerViewModel::Members& members, size_t, bool) {
            if (chosen) chosen(std::vector<std::shared_ptr<QKLMember>>(members.begin(), members.end()));
          });
      picker->selectPersons(QKLPersonPickerViewModel::Members(selected.begin(), selected.end()));
      picker->setHidesBottomBarWhenPushed(true);
      return std::static_pointer_cast<ViewController>(picker);
    };
  }
  model.statistic = [](const std::string& eventId, const std::map<std::string, std::string>& attributes) {
    if (auto recorder = StatisticRecorder::shared()) recorder->event(eventId, attributes);
  };
  // With null `statistics`, or once the manager is gone, the lock yields nothing and page events
  // are dropped.
  std::weak_ptr<QKLStatisticManager> weakStatistics = statistics;
  services.pageEvent = [weakStatistics](const std::string& eventId) {
    if (auto live = weakStatistics.lock()) live->pageEvent(eventId, {});
  };
  services.cancelPageEvent = [weakStatistics](const std::string& eventId) {
    if (auto live = weakStatistics.lock()) live->cancelPageEvent(eventId);
  };
  services.status = [](bool success, const std::string& text) {
    ProgressOverlay::showWithImage(success ? "hud_success" : "hud_error", QString::fromStdString(text));
  };
  services.loading = [](const std::string& text) { ProgressOverlay::showLoadingWithTip(QString::fromStdString(text)); };
  services.hideStatus = [] { ProgressOverlay::hide(); };
  services.userDefaults = defaults;
  services.drafts = &core.drafts();
  services.rows = feedRowServices(core);
  services.presentShare = [session, profile](std::shared_ptr<QKLShare> item, bool classCircle, QWidget* host,
                                             std::function<void(const std::string&)> chosen) -> std::shared_ptr<void> {
    // Null tells the caller that no sheet was shown.
    if (!host || !item) return nullptr;
    std::vector<std::shared_ptr<QKLSNSShareActivity>> targets;
    // The class circle comes first and only when asked for, so the sheet gets five targets with
    // `classCircle` set and four without.
    if (classCircle) {
      targets.push_back(std::make_shared<QKLClassCircleActivity>(
          *session, [profile] { return profile->tabBar2(); },
          [](bool success, const std::string& text) {
            ProgressOverlay::showWithImage(success ? "hud_success" : "hud_error", QString::fromStdString(text));
          }));
    }
    targets.push_back(std::make_shared<QKLWeChatActivity>());
    targets.push_back(std::make_shared<QKLCircleActivity>());
    targets.push_back(std::make_shared<QKLQQActivity>());
    targets.push_back(std::make_shared<QKLQzoneActivity>());
    auto sheet = std::make_shared<QKLActivityViewController>(std::vector<std::shared_ptr<ProtocolStruct>>{item}, targets);
    // The caller learns the target's event name, not the target itself.
    sheet->setCompletionHandler([chosen](QKLSNSShareActivity& target) {
      if (chosen) chosen(target.eventName());
    });
    sheet->presentInView(host);
    // Returned as an untyped handle: holding it keeps the sheet alive without the caller knowing
    // its class.
    return sheet;
  };
  return services;
}

}  // namespace qkl
