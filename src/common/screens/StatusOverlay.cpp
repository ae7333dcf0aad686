/*
 * Shows busy, success, information and error states through the progress overlay and remembers the
 * last one. Each show call records state and text first, then draws with the style of that moment;
 * busy passes no duration, the others a time in seconds. A timed state that has hidden itself
 * still reads as shown until dismiss() or the next show call.
 */
#include "common/screens/StatusOverlay.h"

#include <algorithm>

#include "common/TipLayout.h"

namespace qkl {
namespace {

// A success shows this long unless the style asks for longer.
constexpr double kSuccessSeconds = 1.5;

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

// A state that hides itself: long enough to read its text, and never less than the style's least.
void showTimed(const std::string& imageName, const QString& text, double seconds) {
  const StatusOverlay::Style& style = StatusOverlay::style();
  // With a least time of 3, a success stays 3 seconds; with the default 0 it keeps its 1.5.
  ProgressOverlay::showWithLook(style.look, imageName, text, false, std::max(seconds, style.minimumDismissTime));
}

}  // namespace

StatusOverlay::Style& StatusOverlay::style() {
  static Style value;
  return value;
}

void StatusOverlay::showBusy(const QString& text) {
  record(State::kBusy, text);
  ProgressOverlay::showWithLook(style().look, "loading", text, true, std::nullopt);
}

void StatusOverlay::showSuccess(const QString& text) {
  record(State::kSuccess, text);
  showTimed(style().successImage, text, kSuccessSeconds);
}

void StatusOverlay::showInfo(const QString& text) {
  record(State::kInfo, text);
  // No image is named, and the time is worked out from the text.
  showTimed({}, text, textTipDuration(text.toStdString()));
}

void StatusOverlay::showError(const QString& text) {
  record(State::kError, text);
  showTimed(style().errorImage, text, textTipDuration(text.toStdString()));
}

void StatusOverlay::dismiss() {
  record(State::kHidden, QString());
  ProgressOverlay::hide();
}

StatusOverlay::State StatusOverlay::state() { return shown().state; }

QString StatusOverlay::text() { return shown().text; }

}  // namespace qkl
