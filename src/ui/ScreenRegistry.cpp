/*
 * Maps names to factories and runs the matching one on each request, so nothing is built at
 * registration; failed lookups go through one helper that logs and fills the caller's error.
 */
#include "ui/ScreenRegistry.h"

#include "foundation/Log.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace qkl {

ScreenRegistry& ScreenRegistry::shared() {
  static ScreenRegistry registry;  // main thread only
  return registry;
}

void ScreenRegistry::add(const std::string& className, Factory factory) {
  factories_[className] = std::move(factory);
}

std::vector<std::string> ScreenRegistry::classNames() const {
  std::vector<std::string> names;
  for (const auto& [name, factory] : factories_) names.push_back(name);
  return names;
}

void ScreenRegistry::fail(std::optional<Error>* error, int64_t code, std::string reason) {
  QKL_LOG_ERROR("{}", reason);
  // Logged first, because `reason` is moved from here.
  if (error) *error = Error{kScreenRegistryErrorDomain, code, std::move(reason), {}};
}

std::shared_ptr<ViewController> ScreenRegistry::instantiate(const std::string& className,
                                                            std::optional<Error>* error) const {
  if (error) error->reset();
  auto found = factories_.find(className);
  // An empty factory counts as unknown: calling it would throw std::bad_function_call.
  if (found == factories_.end() || !found->second) {
    fail(error, kScreenErrorUnknownName, "no screen is registered as \"" + className + "\"");
    return nullptr;
  }
  // A factory that returns nullptr gives nullptr with `error` left empty.
  return found->second();
}

std::shared_ptr<NavigationController> ScreenRegistry::instantiateWithNavigationBar(
    const std::string& className, std::optional<Error>* error) const {
  auto screen = instantiate(className, error);
  // Without this check a failed lookup would return a controller with an empty stack.
  if (!screen) return nullptr;
  return std::make_shared<NavigationController>(std::move(screen));
}

}  // namespace qkl
