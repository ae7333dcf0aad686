/*
 * Keeps a process-wide record of the last status asked for and passes the drawing on to
 * ProgressOverlay. Each call records its state and text first, then shows or hides, so the getters
 * report the last request and not what is on screen.
 */
#include "account/screens/StatusOverlay.h"

#include "common/screens/ProgressOverlay.h"

namespace qkl {
namespace {

struct Shown {
  StatusOverlay::State state = StatusOverlay::State::kHidden;
  QString text;
};

Shown& shown() {
  static Shown value;
  return value;
}

void record(StatusOverlay::State state, const QString& text) {
  shown().state = state;
  shown().text = text;
}

}  // namespace

void StatusOverlay::showBusy(const QString& text) {
  record(State::kBusy, text);
  // Empty text picks the plain loading view; any other text goes beside it as a tip.
  if (text.isEmpty()) {
    ProgressOverlay::showLoading();
  } else {
    ProgressOverlay::showLoadingWithTip(text);
  }
}

void StatusOverlay::showSuccess(const QString& text) {
  record(State::kSuccess, text);
  ProgressOverlay::showWithImage("37x-Checkmark", text);
}

void StatusOverlay::showInfo(const QString& text) {
  record(State::kInfo, text);
  ProgressOverlay::showTip(text);
}

// Looks the same as showInfo(); only the recorded state tells the two apart.
void StatusOverlay::showError(const QString& text) {
  record(State::kError, text);
  ProgressOverlay::showTip(text);
}

void StatusOverlay::dismiss() {
  record(State::kHidden, QString());
  ProgressOverlay::hide();
}

StatusOverlay::State StatusOverlay::state() { return shown().state; }

QString StatusOverlay::text() { return shown().text; }

}  // namespace qkl
