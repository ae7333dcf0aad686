/*
 * Enters a maker for each report screen into the registry under its class name; a maker calls the
 * screen's own factory each time it runs, so nothing is built at registration.
 */
#include "reports/screens/ReportScreens.h"

#include "reports/screens/QKLBehaveBrowseViewController.h"
#include "reports/screens/QKLBehaveCategoryViewController.h"
#include "reports/screens/QKLBehaveRecordViewController.h"
#include "reports/screens/QKLReportParentController.h"
#include "reports/screens/StatisticsScreens.h"
#include "reports/screens/ReportScreenServices.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerReportScreens(ScreenRegistry& registry, const ReportScreenServices& services) {
  // The makers run after this call has returned, so each captures its own copy of the services.
  // `screens` has to be set before the captures, as later changes to `made` would not reach them.
  // It is a raw pointer that the screens carry on, so the registry must outlive them.
  ReportScreenServices made = services;
  made.screens = &registry;
  registry.add("QKLBehaveBrowseViewController",
               [made]() -> std::shared_ptr<ViewController> { return QKLBehaveBrowseViewController::instantiate(made); });
  registry.add("QKLBehaveCategoryViewController",
               [made]() -> std::shared_ptr<ViewController> { return QKLBehaveCategoryViewController::instantiate(made); });
  registry.add("QKLBehaveRecordViewController",
               [made]() -> std::shared_ptr<ViewController> { return QKLBehaveRecordViewController::instantiate(made); });
  registry.add("QKLReportParentController",
               [made]() -> std::shared_ptr<ViewController> { return QKLReportParentController::instantiate(made); });
  registry.add("QKLCount4BehaviorController",
               [made]() -> std::shared_ptr<ViewController> { return QKLCount4BehaviorController::instantiate(made); });
  registry.add("HomeworkStatisticsController",
               [made]() -> std::shared_ptr<ViewController> { return HomeworkStatisticsController::instantiate(made); });
  // By name the homework kind; the behaviour kind is opened by its statistics screen.
  registry.add("QKLStatisticClassListViewController", [made]() -> std::shared_ptr<ViewController> {
    // Type 0 is fixed here because a maker receives no arguments.
    return QKLStatisticClassListViewController::instantiateWhithType(made, 0);
  });
}

}  // namespace qkl
