/*
 * Passes each step to one shared, replaceable function, or runs it before returning while that
 * function is empty.
 */
#include "ui/FirstFrameGate.h"

#include <utility>

namespace qkl {
namespace {

std::function<void(std::function<void()>)>& gate() {
  static std::function<void(std::function<void()>)> installed;
  return installed;
}

}  // namespace

void afterFirstFrame(std::function<void()> step) {
  // Calling an empty std::function throws, so an empty step is dropped here.
  if (!step) return;
  if (gate()) {
    gate()(std::move(step));
  } else {
    step();
  }
}

void setFirstFrameGate(std::function<void(std::function<void()>)> installed) { gate() = std::move(installed); }

}  // namespace qkl
