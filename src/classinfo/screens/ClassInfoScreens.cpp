/*
 * Puts the pickers and the class list into the screen registry and joins the class list's view
 * model to its concrete cell type. A class list created through the registry starts without names;
 * its opener then passes the screen to setClassListNames(), which finds the view model behind it
 * and sets them.
 */
#include "classinfo/screens/ClassInfoScreens.h"

#include "classinfo/QKLClassListViewModel.h"
#include "classinfo/screens/QKLClassPickerController.h"
#include "classinfo/screens/QKLPersonPickerViewController.h"
#include "common/screens/LayoutController.h"
#include "common/screens/QKLBaseValue1Cell.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerClassInfoScreens(ScreenRegistry& registry, QKLClassInfoManager* classes,
                              std::shared_ptr<QKLReceiverListManager> receivers) {
  registry.add<QKLClassPickerController>("QKLClassPickerController", classes);
  registry.add<QKLPersonPickerViewController>("QKLPersonPickerViewController", receivers);
  registry.add("QKLClassListViewModel", []() -> std::shared_ptr<ViewController> { return makeClassListScreen(); });
}

std::shared_ptr<LayoutController> makeClassListScreen(std::vector<std::string> names) {
  auto viewModel = std::make_shared<QKLClassListViewModel>([](TableViewCell* cell, const std::string& title,
                                                              const std::string& detail) {
    // A cell of another type gives null here and is left as it is.
    auto* row = dynamic_cast<QKLBaseValue1Cell*>(cell);
    if (!row) return;
    row->title()->setText(title);
    row->detail()->setText(detail);
  });
  viewModel->setClassList(std::move(names));
  return LayoutController::instantiateWithStoryboardName("Table", std::move(viewModel));
}

bool setClassListNames(ViewController& screen, std::vector<std::string> names) {
  auto* layout = dynamic_cast<LayoutController*>(&screen);
  // The controller type alone does not identify a class list, so the view model's type is checked
  // as well.
  auto viewModel = layout ? std::dynamic_pointer_cast<QKLClassListViewModel>(layout->viewModel()) : nullptr;
  if (!viewModel) return false;
  // Replaces only the names and does not rebuild the table, which is why it has to come before the
  // view loads.
  viewModel->setClassList(std::move(names));
  return true;
}

}  // namespace qkl
