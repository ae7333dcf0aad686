/*
 * Lays a dimmed overlay with a hole over a host widget and steps through a list of items until the
 * last one dismisses it. showGuideViewWithItems checks and records the key and version in
 * UserDefaults, then builds the guide as a child of the host. index_ picks the item that
 * layoutSubviews places and paintEvent draws, so showItem must follow a change of it. An event
 * filter on the host keeps the overlay at the host's size until dismiss.
 */
#include "common/screens/FeatureGuideView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "platform/UserDefaults.h"
#include "ui/Accessibility.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {
namespace {

constexpr double kMargin = 10;
constexpr double kGap = 12;
constexpr QSizeF kButtonSize{120, 36};

std::string imageNameOf(const std::string& introduce) {
  static const std::string kPng = ".png";
  // "tip.png" gives "tip"; a bare ".png" and names without that ending come back unchanged.
  if (introduce.size() > kPng.size() && introduce.compare(introduce.size() - kPng.size(), kPng.size(), kPng) == 0) {
    return introduce.substr(0, introduce.size() - kPng.size());
  }
  return introduce;
}

}  // namespace

FeatureGuideItem FeatureGuideItem::withView(QWidget* view, double cornerRadius, EdgeInsets insets,
                                            std::string introduce, QString actionTitle) {
  FeatureGuideItem item;
  item.focusView = view;
  item.focusCornerRadius = cornerRadius;
  item.focusInsets = insets;
  item.introduce = std::move(introduce);
  item.actionTitle = std::move(actionTitle);
  return item;
}

FeatureGuideItem FeatureGuideItem::withRect(QRectF rect, double cornerRadius, EdgeInsets insets,
                                            std::string introduce, QString actionTitle) {
  FeatureGuideItem item;
  item.focusRect = rect;
  item.focusCornerRadius = cornerRadius;
  item.focusInsets = insets;
  item.introduce = std::move(introduce);
  item.actionTitle = std::move(actionTitle);
  return item;
}

std::string FeatureGuideView::defaultsKey(const std::string& key) { return "FeatureGuideView_shown_" + key; }

bool FeatureGuideView::hasShownFeatureGuide(const UserDefaults& defaults, const std::string& key,
                                            const std::string& version) {
  const auto versions = defaults.stringArrayForKey(defaultsKey(key));
  return versions && std::find(versions->begin(), versions->end(), version) != versions->end();
}

void FeatureGuideView::setShownFeatureGuide(UserDefaults& defaults, const std::string& key, const std::string& version) {
  // One key holds a list of versions, so a new version can show the guide again while the earlier
  // ones stay recorded.
  auto versions = defaults.stringArrayForKey(defaultsKey(key)).value_or(std::vector<std::string>{});
  if (std::find(versions.begin(), versions.end(), version) != versions.end()) return;
  versions.push_back(version);
  defaults.setStringArray(versions, defaultsKey(key));
}

FeatureGuideView* FeatureGuideView::showGuideViewWithItems(std::vector<FeatureGuideItem> items, QWidget* host,
                                                           const std::string& key, const std::string& version,
                                                           UserDefaults& defaults) {
  // Nothing is recorded on this path, so a call without a host or items does not use up the guide.
  if (!host || items.empty() || hasShownFeatureGuide(defaults, key, version)) return nullptr;
  // Recorded before it shows: a guide the person closed by quitting still counts as seen.
  setShownFeatureGuide(defaults, key, version);
  auto* guide = new FeatureGuideView(std::move(items), host);
  guide->show();
  guide->raise();
  announceAccessibly(guide);
  return guide;
}

void FeatureGuideView::dismissFeatureGuideViewOnView(QWidget* host) {
  if (!host) return;
  for (FeatureGuideView* guide : host->findChildren<FeatureGuideView*>(Qt::FindDirectChildrenOnly)) guide->dismiss();
}

FeatureGuideView* FeatureGuideView::guideOnView(QWidget* host) {
  if (!host) return nullptr;
  for (FeatureGuideView* guide : host->findChildren<FeatureGuideView*>(Qt::FindDirectChildrenOnly)) {
    // A dismissed guide stays a child of the host until its deferred deletion, so it has to be
    // skipped.
    if (!guide->dismissed_) return guide;
  }
  return nullptr;
}

FeatureGuideView::FeatureGuideView(std::vector<FeatureGuideItem> items, QWidget* host)
    : View(host), items_(std::move(items)) {
  setAccessibleRole(this, QAccessible::Dialog);
  actionButton_ = new Button(this);
  actionButton_->setTitleFont(systemFont(15));
  actionButton_->setTitleColor(Qt::white);
  actionButton_->setBorder(1, Qt::white);
  actionButton_->setCornerRadius(kButtonSize.height() / 2);
  actionButton_->setTapAction([this] { showNext(); });
  host->installEventFilter(this);
  // The size comes before showItem, whose immediate layout places everything within rect().
  setGeometry(host->rect());
  showItem();
}

QRectF FeatureGuideView::focusRect() const {
  if (index_ >= itemCount()) return {};
  const FeatureGuideItem& item = items_[static_cast<size_t>(index_)];
  QRectF rect = item.focusRect;
  // A view takes precedence over the fixed rectangle. Its place is read afresh at each call, so
  // the hole is right for where the view is now.
  if (item.focusView) {
    QWidget* host = parentWidget();
    const QRectF bounds = item.focusView->rect();
    // mapTo works only towards an ancestor; a view outside the host goes through global
    // coordinates.
    const QPointF origin = host->isAncestorOf(item.focusView)
                               ? QPointF(item.focusView->mapTo(host, QPoint(0, 0)))
                               : QPointF(host->mapFromGlobal(item.focusView->mapToGlobal(QPoint(0, 0))));
    rect = bounds.translated(origin);
  }
  return item.focusInsets.inset(rect);
}

void FeatureGuideView::showItem() {
  // showGuideViewWithItems refuses an empty list and showNext checks before it counts up, so the
  // index is in range.
  const FeatureGuideItem& item = items_[static_cast<size_t>(index_)];
  actionButton_->setTitle(item.actionTitle.toStdString());
  actionButton_->setAccessibleName(item.actionTitle);
  actionButton_->setVisible(!item.actionTitle.isEmpty());
  setAccessibleName(item.actionTitle);
  setNeedsLayout();
  layoutIfNeeded();
  update();
}

void FeatureGuideView::showNext() {
  if (dismissed_) return;
  // With 3 items, index 1 moves on to 2, and the next call dismisses the guide.
  if (index_ + 1 >= itemCount()) {
    dismiss();
    return;
  }
  ++index_;
  showItem();
}

void FeatureGuideView::dismiss() {
  if (dismissed_) return;
  // Set before anything else runs, so a second call, even one made from the block, returns at
  // once.
  dismissed_ = true;
  hide();
  if (QWidget* host = parentWidget()) host->removeEventFilter(this);
  // The block is moved out and run last: it may start another guide, and no member is touched
  // after it.
  auto block = std::move(dismissBlock_);
  deleteLater();
  if (block) block();
}

void FeatureGuideView::layoutSubviews() {
  if (index_ >= itemCount()) return;
  const FeatureGuideItem& item = items_[static_cast<size_t>(index_)];
  const QRectF bounds = rect();
  const QRectF focus = focusRect();
  const Image image = Image::named(imageNameOf(item.introduce));
  QSizeF imageSize = image.isNull() ? QSizeF(0, 0) : image.size();
  const double maxWidth = std::max(0.0, bounds.width() - 2 * kMargin);
  // An image 600 by 300 with 300 of width to spare becomes 300 by 150.
  if (imageSize.width() > maxWidth) imageSize = imageSize.scaled(maxWidth, imageSize.height(), Qt::KeepAspectRatio);

  // The picture and button go on the side of the hole with more room, so a control near the top
  // (a navigation button) is explained below it and one near the bottom (a tab) above it.
  const bool hasButton = !item.actionTitle.isEmpty();
  const double block = imageSize.height() + (hasButton ? kGap + kButtonSize.height() : 0);
  const bool below = bounds.bottom() - focus.bottom() >= focus.top() - bounds.top();
  // In an overlay 800 high, a focus from 40 to 80 has 720 below it and 40 above, so the block
  // starts at 80 + 12 = 92. Equal room also means below.
  double top = below ? focus.bottom() + kGap : focus.top() - kGap - block;
  // The inner max keeps the upper limit from falling under the lower one, as std::clamp requires;
  // a block too tall for the overlay starts at the top margin.
  top = std::clamp(top, bounds.top() + kMargin, std::max(bounds.top() + kMargin, bounds.bottom() - kMargin - block));
  auto centredAt = [&](double width) {
    const double left = focus.center().x() - width / 2;
    return std::clamp(left, bounds.left() + kMargin, std::max(bounds.left() + kMargin, bounds.right() - kMargin - width));
  };
  introduceRect_ = image.isNull() ? QRectF() : QRectF(QPointF(centredAt(imageSize.width()), top), imageSize);
  const double buttonTop = top + (image.isNull() ? 0 : imageSize.height() + kGap);
  // With a picture the button is centred under it, wherever the clamp has moved it; without one it
  // is centred on the focus.
  const double buttonLeft = image.isNull() ? centredAt(kButtonSize.width())
                                           : introduceRect_.center().x() - kButtonSize.width() / 2;
  actionButton_->setGeometry(QRectF(QPointF(buttonLeft, buttonTop), kButtonSize).toRect());
}

void FeatureGuideView::paintEvent(QPaintEvent*) {
  if (index_ >= itemCount()) return;
  const FeatureGuideItem& item = items_[static_cast<size_t>(index_)];
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath dim;
  dim.setFillRule(Qt::OddEvenFill);
  dim.addRect(rect());
  const QRectF focus = focusRect();
  // Under the odd-even rule the area inside both shapes stays unpainted, which makes the hole.
  // With an empty focus the whole overlay is dimmed.
  if (!focus.isEmpty()) dim.addRoundedRect(focus, item.focusCornerRadius, item.focusCornerRadius);
  painter.fillPath(dim, QColor(0, 0, 0, 178));
  const Image image = Image::named(imageNameOf(item.introduce));
  if (!image.isNull() && !introduceRect_.isEmpty()) image.draw(painter, introduceRect_);
}

// The overlay takes every touch: nothing behind it reacts while the guide is up.
void FeatureGuideView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void FeatureGuideView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // A tap anywhere on the overlay moves on, so an item without a button can still be left.
  showNext();
}

bool FeatureGuideView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    // A child widget does not grow with its parent by itself, so the host's new size is copied
    // here.
    setGeometry(parentWidget()->rect());
    setNeedsLayout();
  }
  return View::eventFilter(watched, event);
}

}  // namespace qkl
