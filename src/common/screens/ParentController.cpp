/*
 * Finds the controller that owns a widget by walking up its parents, beginning with the widget
 * itself, and turns a controller's runtime type into a bare class name.
 */
#include "common/screens/ParentController.h"

#include <cxxabi.h>

#include <QWidget>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "ui/ViewController.h"

namespace qkl {

ViewController* parentController(const QWidget* view) {
  for (const QWidget* at = view; at; at = at->parentWidget()) {
    if (ViewController* controller = ViewController::controllerOfView(at)) return controller;
  }
  return nullptr;
}

std::string screenClassName(const ViewController& controller) {
  const char* mangled = typeid(controller).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free. If it fails, the mangled name
  // is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // "qkl::LayoutController" becomes "LayoutController".
  const size_t colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

}  // namespace qkl
