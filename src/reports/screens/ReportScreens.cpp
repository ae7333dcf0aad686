#include "reports/screens/ReportScreens.h"

#include "reports/screens/QKLBehaveBrowseViewController.h"
#include "reports/screens/ReportScreenServices.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerReportScreens(ScreenRegistry& registry, const ReportScreenServices& services) {
  ReportScreenServices made = services;
  made.screens = &registry;
  registry.add("QKLBehaveBrowseViewController",
               [made]() -> std::shared_ptr<ViewController> { return QKLBehaveBrowseViewController::instantiate(made); });
}

}  // namespace qkl
