/*
 * Makes screens by class name through the registry, giving none when no registry is set or the
 * name is unregistered.
 */
#include "activity/screens/ActivityScreenServices.h"

#include "ui/ScreenRegistry.h"
#include "ui/ViewController.h"

namespace qkl {

std::shared_ptr<ViewController> ActivityScreenServices::instantiate(const std::string& className) const {
  if (!screens || !screens->contains(className)) return nullptr;
  return screens->instantiate(className);
}

}  // namespace qkl
