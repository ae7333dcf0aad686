#include "homework/screens/HomeworkScreens.h"

#include "homework/screens/HomeworkScreenServices.h"
#include "homework/screens/HomeworkViewController.h"
#include "homework/screens/QKLExplainFeedbackController.h"
#include "homework/screens/QKLZQPapersController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerHomeworkScreens(ScreenRegistry& registry, const HomeworkScreenServices& services) {
  HomeworkScreenServices made = services;
  made.screens = &registry;
  registry.add("HomeworkViewController", [made]() -> std::shared_ptr<ViewController> {
    return HomeworkViewController::instantiate(made);
  });
  registry.add("QKLZQPapersController", [made]() -> std::shared_ptr<ViewController> {
    return QKLZQPapersController::instantiate(made);
  });
  registry.add("QKLExplainFeedbackController", [made]() -> std::shared_ptr<ViewController> {
    return QKLExplainFeedbackController::instantiate(made);
  });
}

}  // namespace qkl
