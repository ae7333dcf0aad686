/*
 * Keeps a coloured child widget behind a navigation bar's content. The object name is the only
 * link between the functions: the constructor sets it and overlay() looks for it among the bar's
 * direct children, so no pointer is stored.
 */
#include "common/screens/UINavigationBarBackgroundColor.h"

#include <QEvent>

#include "ui/NavigationBar.h"

namespace qkl {
namespace {

// Follows the bar's size.
class BarOverlay : public View {
 public:
  explicit BarOverlay(QWidget* bar) : View(bar) {
    setObjectName(QStringLiteral("qkl_barOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->installEventFilter(this);
    setGeometry(bar->rect());
    lower();
    show();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return View::eventFilter(watched, event);
  }
};

}  // namespace

QWidget* overlay(NavigationBar* bar) {
  return bar ? bar->findChild<QWidget*>(QStringLiteral("qkl_barOverlay"), Qt::FindDirectChildrenOnly) : nullptr;
}

void qkl_setBackgroundColor(NavigationBar* bar, const QColor& color) {
  if (!bar) return;
  auto* view = static_cast<View*>(overlay(bar));
  if (!view) view = new BarOverlay(bar);
  view->setBackgroundColor(color);
}

// Deleting the widget also takes it off the bar and ends its event filter; with no overlay the
// delete does nothing.
void qkl_reset(NavigationBar* bar) { delete overlay(bar); }

}  // namespace qkl
