#ifndef QKL_UI_EVENTLOOP_H_
#define QKL_UI_EVENTLOOP_H_

#include <QtGlobal>

namespace qkl {

// Chooses Qt's own event loop over GLib's, before the application object is made. GLib's loop
// wakes itself with a system call for every event posted to it, and every widget made or shown
// posts some: a list's first screen paid tens of them. Qt's loop wakes once a pass. A value the
// environment already gives is kept.
inline void chooseEventLoop() {
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
}

}  // namespace qkl

#endif  // QKL_UI_EVENTLOOP_H_
