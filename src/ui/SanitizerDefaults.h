#ifndef QKL_UI_SANITIZERDEFAULTS_H_
#define QKL_UI_SANITIZERDEFAULTS_H_

#include "foundation/AddressSanitizer.h"

// The sanitizer build's settings for a Qt program (the client and the screen tour); include in
// the file holding main(), and only there: it defines the functions the sanitizers look for.
//
// Qt registers the kinetic scroller's gesture recognizer once and keeps it for the life of the
// process, and fontconfig its caches: the leak checker is told so. The web engine's own library,
// loaded with the in-app browser, is not built with the sanitizers: it frees some objects through a
// base of another size (leaving an article stopped the program on it) and keeps a few allocations
// for the life of the process. Neither is ours to find here.
#if QKL_ADDRESS_SANITIZER
extern "C" __attribute__((used)) const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6WebEngineCore.so\nleak:QScroller::grabGesture\n";
}
#endif

#endif  // QKL_UI_SANITIZERDEFAULTS_H_
