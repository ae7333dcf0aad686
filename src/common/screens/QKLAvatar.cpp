/*
 * Turns a left press and a release inside the avatar into one tap, which first records a
 * statistics event and then opens the user's link.
 */
#include "common/screens/QKLAvatar.h"

#include <QMouseEvent>

#include "common/LinkNavigator.h"
#include "common/screens/ParentController.h"
#include "ui/ViewController.h"

namespace qkl {

QKLAvatar::QKLAvatar(QWidget* parent) : ImageView(parent) { setCursor(Qt::PointingHandCursor); }

// The event depends on the enclosing screen's class name, so renaming those classes stops the
// recording. A tap is recorded even when there is no link to open.
void QKLAvatar::tapped() {
  if (ViewController* controller = parentController(this)) {
    const std::string name = screenClassName(*controller);
    const char* eventId = nullptr;
    if (name == "ClassCircleViewController" || name == "QKLFeedDetailController") eventId = "30000_05";
    if (name == "QKLSessionListViewController") eventId = "20000_08";
    if (eventId) {
      if (auto recorder = StatisticRecorder::shared()) recorder->event(eventId, {});
    }
  }
  if (!userLink_) return;
  if (auto navigator = LinkNavigator::sharedNavigator()) navigator->openURL(*userLink_);
}

void QKLAvatar::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void QKLAvatar::mouseReleaseEvent(QMouseEvent* event) {
  const bool tap = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (tap) tapped();
}

}  // namespace qkl
