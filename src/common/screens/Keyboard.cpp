/*
 * Creates the process's one Keyboard on first use and never frees it.
 */
#include "common/screens/Keyboard.h"

namespace qkl {

Keyboard& Keyboard::shared() {
  static Keyboard* const keyboard = new Keyboard();
  return *keyboard;
}

}  // namespace qkl
