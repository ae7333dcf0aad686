#ifndef QKL_COMMON_SCREENS_SYSTEMLIMITSALERT_H_
#define QKL_COMMON_SCREENS_SYSTEMLIMITSALERT_H_

#include "common/QNSystemLimitsHelper.h"

namespace qkl {

// How the device-permission helper shows its alert in the application: an alert with the title,
// no message and the one button, presented over the screen the user looks at in the key window.
// With no window shown the alert is logged and its button never runs. The application hands this
// to the client core it builds.
// Main thread only.
QNSystemLimitsHelper::AlertPresenter systemLimitsAlertPresenter();

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_SYSTEMLIMITSALERT_H_
