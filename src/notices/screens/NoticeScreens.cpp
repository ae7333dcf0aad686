/*
 * Adds the factories of three notice screens to a registry. Each factory holds its own copy of the
 * services, so the caller's struct need not outlive the call.
 */
#include "notices/screens/NoticeScreens.h"

#include "notices/screens/NoticeScreenServices.h"
#include "notices/screens/QKLReceiverListViewController.h"
#include "notices/screens/QKLSchoolNoticeController.h"
#include "notices/screens/QKLSendNotificationController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerNoticeScreens(ScreenRegistry& registry, const NoticeScreenServices& services) {
  NoticeScreenServices made = services;
  // Has to be set before the lambdas below copy made. It is a plain pointer, so the factories must
  // not be run after the registry is gone.
  made.screens = &registry;
  registry.add("QKLSchoolNoticeController", [made]() -> std::shared_ptr<ViewController> {
    auto screen = QKLSchoolNoticeController::instantiate(made);
    screen->setTitle("通知");
    return screen;
  });
  registry.add("QKLSendNotificationController", [made]() -> std::shared_ptr<ViewController> {
    return QKLSendNotificationController::instantiate(made);
  });
  registry.add("QKLReceiverListViewController", [made]() -> std::shared_ptr<ViewController> {
    return QKLReceiverListViewController::instantiate(made);
  });
}

}  // namespace qkl
