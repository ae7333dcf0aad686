#ifndef QKL_COMMON_SCREENS_STATUSOVERLAY_H_
#define QKL_COMMON_SCREENS_STATUSOVERLAY_H_

#include <QString>
#include <string>

#include "common/screens/ProgressOverlay.h"

namespace qkl {

// The status overlay that the account screens and the start share: a busy state that stays until
// dismissed, and success, information and error states that hide themselves. Drawn by the
// progress overlay over the key window's root screen. The last state and text stay readable (screens' tests check what the
// user was told).
// Main thread only.
class StatusOverlay {
 public:
  enum class State { kHidden, kBusy, kSuccess, kInfo, kError };

  // The look of every state shown afterwards; the application sets it once at start.
  struct Style {
    ProgressOverlay::Look look;
    std::string successImage = "37x-Checkmark";
    std::string errorImage;  // empty: the text alone
    // The least time a success, information or error shows, in seconds.
    double minimumDismissTime = 0;
  };
  static Style& style();

  static void showBusy(const QString& text = QString());
  static void showSuccess(const QString& text);
  static void showInfo(const QString& text);
  static void showError(const QString& text);
  static void dismiss();

  // What was shown last, and its text; kHidden after dismiss().
  static State state();
  static QString text();
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_STATUSOVERLAY_H_
