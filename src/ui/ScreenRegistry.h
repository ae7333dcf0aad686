#ifndef QKL_UI_SCREENREGISTRY_H_
#define QKL_UI_SCREENREGISTRY_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"

namespace qkl {

class NavigationController;
class ViewController;

inline constexpr const char* kScreenRegistryErrorDomain = "QKLScreenRegistryErrorDomain";
// No screen is registered under the name.
inline constexpr int64_t kScreenErrorUnknownName = 1;
// The registered screen is not of the class the caller asked for.
inline constexpr int64_t kScreenErrorWrongClass = 2;

// Screens by class name: what "a storyboard scene by identifier" becomes when screens are built
// in code. Each feature registers its screens once at start-up with the services they use
// (`registerXScreens(registry, services)`, called by the app, the tour and tests); the scheme
// navigator and layout links make screens by name. A screen is handed what it uses when it is
// made and looks nothing up.
// Main thread only.
class ScreenRegistry {
 public:
  using Factory = std::function<std::shared_ptr<ViewController>()>;

  // Registers (or replaces) the screen made by `factory` under `className`.
  void add(const std::string& className, Factory factory);
  // Registers T, made as `T(arguments...)` with copies of `arguments` (a feature's services);
  // without arguments, T's default constructor.
  template <typename T, typename... Arguments>
  void add(const std::string& className, Arguments... arguments) {
    add(className, [arguments...] { return std::make_shared<T>(arguments...); });
  }
  bool contains(const std::string& className) const { return factories_.count(className) != 0; }
  std::vector<std::string> classNames() const;

  // A new screen of `className`; nullptr and an error of kScreenRegistryErrorDomain (also
  // logged) when no screen has that name.
  std::shared_ptr<ViewController> instantiate(const std::string& className,
                                              std::optional<Error>* error = nullptr) const;
  // The same, as the root of a new navigation controller.
  std::shared_ptr<NavigationController> instantiateWithNavigationBar(const std::string& className,
                                                                     std::optional<Error>* error = nullptr) const;
  // A new screen of `className` that must be a T.
  template <typename T>
  std::shared_ptr<T> instantiate(const std::string& className, std::optional<Error>* error = nullptr) const;

  // The registry of the running client.
  static ScreenRegistry& shared();

 private:
  static void fail(std::optional<Error>* error, int64_t code, std::string reason);
  std::map<std::string, Factory> factories_;
};

template <typename T>
std::shared_ptr<T> ScreenRegistry::instantiate(const std::string& className, std::optional<Error>* error) const {
  auto screen = instantiate(className, error);
  if (!screen) return nullptr;
  auto typed = std::dynamic_pointer_cast<T>(screen);
  if (!typed) fail(error, kScreenErrorWrongClass, "screen \"" + className + "\" is of another class");
  return typed;
}

}  // namespace qkl

#endif  // QKL_UI_SCREENREGISTRY_H_
