#include "classinfo/screens/ClassInfoScreens.h"

#include "classinfo/screens/QKLClassPickerController.h"
#include "classinfo/screens/QKLPersonPickerViewController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerClassInfoScreens(ScreenRegistry& registry, QKLClassInfoManager* classes,
                              std::shared_ptr<QKLReceiverListManager> receivers) {
  registry.add<QKLClassPickerController>("QKLClassPickerController", classes);
  registry.add<QKLPersonPickerViewController>("QKLPersonPickerViewController", receivers);
}

}  // namespace qkl
