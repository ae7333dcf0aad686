/*
 * Fills the screen registry with one factory per homework screen, keyed by class name. The
 * services are copied once, pointed at the registry and then captured by value in each factory, so
 * a screen made later by name gets the same services and can look up other screens itself. The
 * screens listed here are constructed only when their factory runs.
 */
#include "homework/screens/HomeworkScreens.h"

#include "homework/screens/HomeworkScreenServices.h"
#include "homework/screens/HomeworkViewController.h"
#include "homework/screens/QKLExplainFeedbackController.h"
#include "homework/screens/QKLHomeworkCheckingListController.h"
#include "homework/screens/QKLHomeworkCheckingSubmitController.h"
#include "homework/screens/QKLLearningAnalysisController.h"
#include "homework/screens/QKLNoAnalysisController.h"
#include "homework/screens/QKLNotPayedController.h"
#include "homework/screens/QKLZQPapersController.h"
#include "homework/screens/TutorPageModels.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerHomeworkScreens(ScreenRegistry& registry, const HomeworkScreenServices& services) {
  HomeworkScreenServices made = services;
  // Set before the copies below are taken: a factory captures `made` as it stands, so a later
  // change would not reach it. The pointer owns nothing, so the registry must outlive the screens
  // that use it.
  made.screens = &registry;
  registerTutorPages(made);
  registry.add("HomeworkViewController", [made]() -> std::shared_ptr<ViewController> {
    return HomeworkViewController::instantiate(made);
  });
  registry.add("QKLZQPapersController", [made]() -> std::shared_ptr<ViewController> {
    return QKLZQPapersController::instantiate(made);
  });
  registry.add("QKLExplainFeedbackController", [made]() -> std::shared_ptr<ViewController> {
    return QKLExplainFeedbackController::instantiate(made);
  });
  registry.add("QKLLearningAnalysisController", [made]() -> std::shared_ptr<ViewController> {
    return QKLLearningAnalysisController::instantiate(made);
  });
  registry.add("QKLHomeworkCheckingListController", [made]() -> std::shared_ptr<ViewController> {
    return QKLHomeworkCheckingListController::instantiate(made);
  });
  registry.add("QKLHomeworkCheckingSubmitController", [made]() -> std::shared_ptr<ViewController> {
    return QKLHomeworkCheckingSubmitController::instantiate(made);
  });
  registry.add("QKLNotPayedController", [made]() -> std::shared_ptr<ViewController> {
    return QKLNotPayedController::instantiate(made);
  });
  registry.add("QKLNoAnalysisController", [made]() -> std::shared_ptr<ViewController> {
    return QKLNoAnalysisController::instantiate(made);
  });
}

}  // namespace qkl
