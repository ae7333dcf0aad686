/*
 * Puts a read-only text over a window on a shared layer widget, fading it in and, after a tap,
 * out. showText makes the layer if there is none, adds a view to it and starts the fade-in. tap
 * starts the opposite fade, whose end leads to animationDidStop, where the view and possibly the
 * layer are removed. The layer pointer is the one state the texts share; being a QPointer, it also
 * turns null when the window destroys the layer.
 */
#include "homework/screens/FullScreenTextView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include "common/screens/OverlayHost.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/TextView.h"

namespace qkl {
namespace {

constexpr int kFadeMs = 250;

// The one layer every overlay sits on while any text is up.
QPointer<View>& sharedLayer() {
  static QPointer<View> layer;
  return layer;
}

// Keeps the layer over the whole window as the window changes size.
class LayerFollower : public QObject {
 public:
  // The follower is a child of the layer and goes with it, and Qt drops the event filter of a
  // deleted object, so the plain layer_ pointer is enough.
  LayerFollower(QWidget* window, View* layer) : QObject(layer), layer_(layer) { window->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      layer_->setGeometry(static_cast<QWidget*>(watched)->rect());
      for (QObject* child : layer_->children()) {
        // The follower is itself among the layer's children; the cast skips it because it is no
        // widget.
        if (auto* view = qobject_cast<QWidget*>(child)) view->setGeometry(layer_->rect());
      }
    }
    // The window must still handle its own resize, so the event is not consumed.
    return false;
  }

 private:
  View* layer_;
};

}  // namespace

FullScreenTextView::FullScreenTextView(QWidget* parent)
    : View(parent), textView_(new TextView(this)), maskView_(new ImageView(Image::named("fullscreen_text_mask"), this)) {
  setBackgroundColor(Qt::white);
  textView_->setReadOnly(true);
  textView_->setFont(systemFont(36));
  textView_->setFrameShape(QFrame::NoFrame);
  // Clicks on the text go to the text view's viewport, not to this view, so taps there are picked
  // up through the filter.
  textView_->viewport()->installEventFilter(this);
  maskView_->setContentMode(ContentMode::kScaleToFill);
  // The mask lies over the top of the text and would otherwise catch the clicks made there.
  maskView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName("全屏文字");
}

FullScreenTextView* FullScreenTextView::showText(const std::string& text, QWidget* window) {
  if (!window) {
    QWidget* root = rootView();
    // Falls back on the window that holds the root view. With no root view either there is nothing
    // to cover, and the caller gets nullptr.
    window = root ? root->window() : nullptr;
  }
  if (!window) return nullptr;
  QPointer<View>& layer = sharedLayer();
  if (!layer) {
    layer = new View(window);
    layer->setAttribute(Qt::WA_TranslucentBackground);
    layer->setGeometry(window->rect());
    new LayerFollower(window, layer);
  }
  auto* view = new FullScreenTextView(layer);
  view->textView_->setPlainText(QString::fromStdString(text));
  view->setGeometry(layer->rect());
  layer->show();
  layer->raise();
  view->show();
  view->raise();

  auto* effect = new QGraphicsOpacityEffect(view);
  // Set before the first paint, so the text does not flash at full opacity ahead of the fade.
  effect->setOpacity(0);
  view->setGraphicsEffect(effect);
  auto* fadeIn = new QPropertyAnimation(effect, "opacity", view);
  fadeIn->setDuration(kFadeMs);
  fadeIn->setStartValue(0.0);
  fadeIn->setEndValue(1.0);
  // The animation deletes itself when it stops, which turns fade_ null, so tap can tell whether a
  // fade is still there.
  view->fade_ = fadeIn;
  fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
  return view;
}

QWidget* FullScreenTextView::overlayWindow() { return sharedLayer().data(); }

void FullScreenTextView::tap() {
  // Further taps during the fade-out must not start a second one, which would end in a second
  // removal.
  if (fadingOut_) return;
  fadingOut_ = true;
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  // Stopped first, or both animations would drive the same opacity.
  if (fade_) fade_->stop();
  if (!effect) {
    animationDidStop(true);
    return;
  }
  auto* fadeOut = new QPropertyAnimation(effect, "opacity", this);
  fadeOut->setDuration(kFadeMs);
  // Starts from the opacity reached: a tap when the fade-in is at 0.4 fades from 0.4 to 0 without
  // a jump to 1.
  fadeOut->setStartValue(effect->opacity());
  fadeOut->setEndValue(0.0);
  connect(fadeOut, &QPropertyAnimation::finished, this, [this] { animationDidStop(true); });
  fade_ = fadeOut;
  fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

void FullScreenTextView::animationDidStop(bool finished) {
  if (!finished) return;
  QPointer<View> layer = sharedLayer();
  // Hidden at once, since deleteLater waits for the event loop.
  hide();
  deleteLater();
  // The layer goes with its last overlay.
  if (layer) {
    bool others = false;
    for (QObject* child : layer->children()) {
      auto* other = qobject_cast<FullScreenTextView*>(child);
      if (other && other != this && !other->fadingOut_) others = true;
    }
    if (!others) {
      layer->hide();
      layer->deleteLater();
      // Cleared now, not when the deferred deletion happens: a showText in between would otherwise
      // put its text on a layer about to go.
      sharedLayer() = nullptr;
    }
  }
}

void FullScreenTextView::layoutSubviews() {
  const int w = width();
  const int h = height();
  textView_->setGeometry(8, 10, w - 16, h - 10);
  // The mask starts at the text's top edge, y 10, and covers its first 20 pixels.
  maskView_->setGeometry(0, 10, w, 20);
}

void FullScreenTextView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

bool FullScreenTextView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == textView_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) tap();
  }
  // The view still exists after tap, which starts a fade or at most defers the deletion.
  return View::eventFilter(watched, event);
}

}  // namespace qkl
