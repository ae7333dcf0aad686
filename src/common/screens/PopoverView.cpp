/*
 * Shows a bubble menu over a window's root view and closes it again through one path, dismiss().
 * Items collect in popoverItems_, which feeds the table through the data source and delegate
 * calls, so they are added before showing: the bubble's size is computed from them only in
 * showFromView(). That call builds a mask, moves the popover into it and stores layout_, which hit
 * testing, table placement and painting then share. Deleting the mask deletes the popover with it.
 */
#include "common/screens/PopoverView.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr const char* kCellId = "PopoverItemCellID";

// The clear cover that holds a shown popover and dismisses it on a tap outside the bubble.
class PopoverMask : public QWidget {
 public:
  PopoverMask(PopoverView* popover, QWidget* parent) : QWidget(parent), popover_(popover) {}
  // The decision is made on release, with the point in mask coordinates as tapDismisses() expects.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (popover_ && popover_->tapDismisses(event->position())) popover_->dismiss();
  }
  // Accepting the press keeps it from travelling on to the root view under the mask.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }

 private:
  QPointer<PopoverView> popover_;
};

}  // namespace

PopoverView::PopoverView(QWidget* parent) : View(parent), contentView_(new TableView(TableViewStyle::kPlain, this)) {
  contentView_->setBackgroundColor(Qt::transparent);
  contentView_->setSeparatorColor(QColor::fromRgbF(0.1412, 0.1412, 0.1412));
  contentView_->setRowHeight(PopoverLayout::kRowHeight);
  contentView_->registerCell(kCellId, [] { return new TableViewCell(TableViewCellStyle::kDefault, kCellId); });
  contentView_->setDataSource(this);
  contentView_->setDelegate(this);
}

// The table is a child widget, so it is destroyed by the QWidget base after this class's own
// members are gone. Detaching it first keeps it from calling back into a half-destroyed popover.
PopoverView::~PopoverView() {
  contentView_->setDataSource(nullptr);
  contentView_->setDelegate(nullptr);
}

void PopoverView::addTitle(const std::string& title, Image image, std::function<void()> handler) {
  popoverItems_.push_back({title, std::move(image), std::move(handler)});
  contentView_->reloadData();
}

// Stores the handler before showing, so dismiss() finds it. The two-argument overload leaves any
// earlier handler in place.
void PopoverView::showFromView(QWidget* anchor, bool animated, std::function<void()> willDismiss) {
  dismissHandler_ = std::move(willDismiss);
  showFromView(anchor, animated);
}

void PopoverView::showFromView(QWidget* anchor, bool) {
  // A popover that is already shown is a child of its old mask. It must leave that mask first, or
  // deleting the mask would delete this object in the middle of the call.
  if (maskView_) {
    setParent(nullptr);
    delete maskView_.data();
  }
  if (!anchor) return;
  auto* window = qobject_cast<Window*>(anchor->window());
  if (!window || !window->rootViewController()) return;
  QWidget* root = window->rootViewController()->view();
  auto* mask = new PopoverMask(this, root);
  mask->setGeometry(root->rect());
  maskView_ = mask;
  setParent(mask);

  // The anchor's corner goes up to the window and then down into the mask, because the anchor and
  // the mask lie on different branches of the widget tree.
  const QRectF anchorRect(mask->mapFrom(window, anchor->mapTo(window, QPoint(0, 0))), anchor->size());
  std::vector<double> titleWidths;
  // Must be the font cellForRow() gives the titles, or the bubble's width will not match the drawn
  // text.
  const QFontMetricsF metrics(systemFont(16));
  for (const PopoverItem& item : popoverItems_) titleWidths.push_back(metrics.horizontalAdvance(QString::fromStdString(item.title)));
  layout_ = PopoverLayout::make({anchorRect.x(), anchorRect.y(), anchorRect.width(), anchorRect.height()}, mask->width(),
                                mask->height(), PopoverLayout::width(titleWidths),
                                PopoverLayout::height(static_cast<int>(popoverItems_.size())));
  setGeometry(QRectF(layout_.frame.x, layout_.frame.y, layout_.frame.width, layout_.frame.height).toAlignedRect());
  // Places the table from the new layout_. The show() after it is needed because setParent() hides
  // a widget.
  layoutSubviews();
  show();
  mask->show();
  mask->raise();
}

// layout_.frame is in mask coordinates but contentRect is relative to the popover, so the frame's
// origin is subtracted first. With a frame at (100, 50), a tap at (110, 70) is tested as (10, 20).
bool PopoverView::tapDismisses(QPointF point) const {
  const QPointF local = point - QPointF(layout_.frame.x, layout_.frame.y);
  return !layout_.contentRect.contains(local.x(), local.y());
}

// The handler runs while the popover still exists. Deletion waits for the event loop, because
// callers such as the mask's mouse handler and didSelectRow() are still on the stack. Without a
// mask only the handler runs.
void PopoverView::dismiss() {
  if (dismissHandler_) dismissHandler_();
  if (maskView_) maskView_->deleteLater();
}

void PopoverView::layoutSubviews() {
  const double r = PopoverLayout::kCornerRadius;
  const auto& c = layout_.contentRect;
  // Insetting by the corner radius on all four sides keeps rows clear of the rounded corners;
  // toAlignedRect() rounds outwards to whole pixels.
  contentView_->setGeometry(QRectF(c.x + r, c.y + r, c.width - 2 * r, c.height - 2 * r).toAlignedRect());
}

void PopoverView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double r = PopoverLayout::kCornerRadius;
  const auto& a = layout_.arrowRect;
  const QRectF c(layout_.contentRect.x, layout_.contentRect.y, layout_.contentRect.width, layout_.contentRect.height);
  // One clockwise outline: from the arrow's left foot up to its tip at y = 0, down to the right
  // foot, then around the body. Qt measures arc angles counter-clockwise from three o'clock, so
  // each corner sweeps -90; the top right one starts at 90 (its top) and ends at 0 (its right
  // side).
  QPainterPath path;
  path.moveTo(a.x, c.top());
  path.lineTo(a.x + a.width / 2, 0);
  path.lineTo(a.x + a.width, c.top());
  path.lineTo(c.right() - r, c.top());
  path.arcTo(QRectF(c.right() - 2 * r, c.top(), 2 * r, 2 * r), 90, -90);
  path.lineTo(c.right(), c.bottom() - r);
  path.arcTo(QRectF(c.right() - 2 * r, c.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
  path.lineTo(c.left() + r, c.bottom());
  path.arcTo(QRectF(c.left(), c.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
  path.lineTo(c.left(), c.top() + r);
  path.arcTo(QRectF(c.left(), c.top(), 2 * r, 2 * r), 180, -90);
  path.closeSubpath();
  painter.fillPath(path, QColor(50, 50, 50));
}

int PopoverView::numberOfRows(TableView&, int) { return static_cast<int>(popoverItems_.size()); }

TableViewCell* PopoverView::cellForRow(TableView& table, const IndexPath& indexPath) {
  TableViewCell* cell = table.dequeueReusableCell(kCellId);
  const PopoverItem& item = popoverItems_[static_cast<size_t>(indexPath.row)];
  cell->setBackgroundColor(Qt::transparent);
  cell->textLabel()->setText(item.title);
  cell->textLabel()->setTextColor(Qt::white);
  cell->textLabel()->setTextFont(systemFont(16));
  cell->imageView()->setImage(item.icon);
  return cell;
}

// An item without a handler still closes the menu.
void PopoverView::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath);
  // Copied first: the handler may add items or dismiss.
  const std::function<void()> handler = popoverItems_[static_cast<size_t>(indexPath.row)].handler;
  if (handler) handler();
  dismiss();
}

}  // namespace qkl
