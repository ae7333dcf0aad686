/*
 * Places a given sheet at the bottom of the top-most screen, inside a dimming view that covers
 * that screen. showPickerView attaches both and joins the screen's controllers; a tap beside the
 * sheet or a direct request leads to dismissWithCompletion, which undoes this once.
 */
#include "common/screens/QKLDatePickerViewController.h"

#include <QMouseEvent>

#include "common/screens/MainScreen.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace qkl {
namespace {

class DimView : public View {
 public:
  explicit DimView(QKLDatePickerViewController* owner) : owner_(owner) {}
  // Accepting the press makes Qt deliver the matching release here, and the release is what counts
  // as the tap.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { owner_->tapped(event->position()); }

 private:
  QKLDatePickerViewController* owner_;
};

}  // namespace

void QKLDatePickerViewController::loadView() {
  auto* view = new DimView(this);
  view->resize(MainScreen::size().toSize());
  view->setBackgroundColor(Qt::transparent);
  setView(view);
}

void QKLDatePickerViewController::showPickerView(QWidget* sheet, std::function<void()> completion) {
  pickerView_ = sheet;
  Window* window = Window::keyWindow();
  // On this early return the completion is not run.
  if (!window || !window->rootViewController() || !sheet) return;
  ViewController* top = window->rootViewController().get();
  while (top->presentedViewController()) top = top->presentedViewController();
  QWidget* host = top->view();
  auto* dim = static_cast<View*>(view());
  dim->setParent(host);
  dim->setGeometry(0, 0, host->width(), host->height());
  sheet->setParent(dim);
  // The slide-in ends with the sheet on the bottom edge and the rest dimmed.
  sheet->setGeometry(0, dim->height() - sheet->height(), dim->width(), sheet->height());
  // Qt hides a widget when its parent changes, so the sheet has to be shown again.
  sheet->show();
  top->addChildViewController(std::static_pointer_cast<ViewController>(shared_from_this()));
  dim->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.5));
  dim->show();
  dim->raise();
  if (completion) completion();
}

void QKLDatePickerViewController::dismissWithCompletion(std::function<void()> completion) {
  if (dismissing_) return;
  dismissing_ = true;
  // Leaving the parent may drop the last other reference, so this one keeps the object alive until
  // the function ends.
  auto keep = shared_from_this();
  if (pickerView_) {
    pickerView_->hide();
    // Detached so that the sheet is not deleted along with the dimming view, its parent.
    pickerView_->setParent(nullptr);
  }
  if (isViewLoaded()) {
    view()->hide();
    view()->setParent(nullptr);
  }
  removeFromParentViewController();
  if (completion) completion();
}

void QKLDatePickerViewController::tapped(QPointF point) {
  // Both are in the dimming view's coordinates. With a height of 667 and a sheet of 160, the sheet
  // starts at 507, so a tap at y 300 dismisses.
  if (pickerView_ && pickerView_->geometry().contains(point.toPoint())) return;
  dismissWithCompletion({});
}

}  // namespace qkl
