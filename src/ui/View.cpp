#include "ui/View.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>
#include <vector>

namespace qkl {
namespace {

// The views whose layout pass waits for the queued call, in the order they asked; a view
// destroyed meanwhile leaves a null. Main thread only.
std::vector<View*>& waitingViews() {
  static std::vector<View*> views;
  return views;
}

// Whether a call to lay them out is queued, and how deep the calls running now are.
bool callQueued = false;
int callDepth = 0;

// The queued call. Dropped unrun (its application ended first), it lets the next request queue
// another.
class LayoutCall {
 public:
  LayoutCall() = default;
  LayoutCall(LayoutCall&& other) noexcept : armed_(std::exchange(other.armed_, false)) {}
  LayoutCall& operator=(LayoutCall&&) = delete;
  ~LayoutCall() {
    if (armed_) callQueued = false;
  }
  void operator()() {
    armed_ = false;
    callQueued = false;
    View::layoutPendingViews();
  }

 private:
  bool armed_ = true;
};

void queueLayoutCall() {
  if (callQueued || callDepth > 0) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  callQueued = true;
  QMetaObject::invokeMethod(app, LayoutCall(), Qt::QueuedConnection);
}

// Passes that keep asking for passes (a view that lays itself out again in every pass) get one
// round more per turn of the event loop instead of holding the loop.
constexpr int kRoundsPerCall = 8;

}  // namespace

View::View(QWidget* parent) : QWidget(parent) {}

View::~View() {
  if (!queued_) return;
  std::vector<View*>& views = waitingViews();
  auto at = std::find(views.rbegin(), views.rend(), this);
  if (at != views.rend()) *at = nullptr;
}

void View::setBackgroundColor(const QColor& color) {
  backgroundColor_ = color;
  updateOpaque();
  update();
}

void View::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  updateOpaque();
  update();
}

void View::setOpaqueWhenFilled(bool opaque) {
  opaqueWhenFilled_ = opaque;
  updateOpaque();
}

void View::updateOpaque() {
  const bool fills = opaqueWhenFilled_ && backgroundColor_.isValid() && backgroundColor_.alpha() == 255 && cornerRadius_ <= 0;
  if (testAttribute(Qt::WA_OpaquePaintEvent) != fills) setAttribute(Qt::WA_OpaquePaintEvent, fills);
}

void View::setBorder(double width, const QColor& color) {
  borderWidth_ = width;
  borderColor_ = color;
  update();
}

void View::setLayoutBlock(std::function<void(View&)> block) {
  layoutBlock_ = std::move(block);
  setNeedsLayout();
}

void View::setNeedsLayout() {
  if (layoutPending_) return;
  layoutPending_ = true;
  if (!queued_) {
    queued_ = true;
    waitingViews().push_back(this);
  }
  queueLayoutCall();
}

void View::layoutPendingViews() {
  std::vector<View*>& views = waitingViews();
  ++callDepth;
  size_t done = 0;
  // A pass may ask for more (its subviews', its own): those run in the next round.
  for (int round = 0; round < kRoundsPerCall && done < views.size(); ++round) {
    for (const size_t end = views.size(); done < end; ++done) {
      View* view = std::exchange(views[done], nullptr);
      if (!view) continue;
      view->queued_ = false;
      view->layoutIfNeeded();
    }
  }
  // A call made from within a pass leaves the list to the outer one, which is still walking it.
  if (--callDepth > 0) return;
  views.erase(views.begin(), views.begin() + static_cast<std::ptrdiff_t>(done));
  if (!views.empty()) queueLayoutCall();
}

void View::layoutIfNeeded() {
  if (layoutPending_) runLayout();
}

QSizeF View::sizeThatFits(const QSizeF&) const { return size(); }

void View::sizeToFit() { resize(sizeThatFits(QSizeF(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)).toSize()); }

void View::runLayout() {
  layoutPending_ = false;
  layoutSubviews();
  if (layoutBlock_) layoutBlock_(*this);
}

void View::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  runLayout();
}

void View::paintEvent(QPaintEvent*) {
  if (!backgroundColor_.isValid() && borderWidth_ <= 0) return;
  QPainter painter(this);
  drawBackground(painter);
}

void View::drawBackground(QPainter& painter) const {
  if (!backgroundColor_.isValid() && borderWidth_ <= 0) return;
  if (cornerRadius_ <= 0 && borderWidth_ <= 0) {
    // A plain rectangle: no path, no antialiasing.
    if (backgroundColor_.alpha() > 0) painter.fillRect(rect(), backgroundColor_);
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = QRectF(rect()).adjusted(borderWidth_ / 2, borderWidth_ / 2,
                                                -borderWidth_ / 2, -borderWidth_ / 2);
  QPainterPath path;
  path.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
  if (backgroundColor_.isValid() && backgroundColor_.alpha() > 0) {
    if (cornerRadius_ <= 0 && borderWidth_ <= 0) {
      painter.fillRect(rect(), backgroundColor_);
    } else {
      painter.fillPath(path, backgroundColor_);
    }
  }
  if (borderWidth_ > 0 && borderColor_.isValid()) {
    painter.setPen(QPen(borderColor_, borderWidth_));
    painter.drawPath(path);
  }
  painter.restore();
}

}  // namespace qkl
