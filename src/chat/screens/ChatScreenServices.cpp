#include "chat/screens/ChatScreenServices.h"

#include "ui/ScreenRegistry.h"
#include "ui/ViewController.h"

namespace qkl {

std::shared_ptr<ViewController> ChatScreenServices::instantiate(const std::string& className) const {
  if (!screens) return nullptr;
  if (screens->contains(className)) return screens->instantiate(className);
  return screens->contains("QKLEmptyPluginController") ? screens->instantiate("QKLEmptyPluginController") : nullptr;
}

}  // namespace qkl
