/*
 * Draws a row of tabs by hand and reports taps by index. Painting and hit testing both take their
 * cells from rectForItem(), so what is drawn and what is tapped agree. A tap only runs the action;
 * the highlight moves when setSelectedIndex() is called. A changed item, a new list or a new
 * selection goes through itemsChanged(), which repaints and informs screen readers.
 */
#include "ui/TabBar.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {
namespace {

constexpr double kIconSize = 25;

// A drawing tinted with one colour (the icons are single-colour shapes).
void drawTinted(QPainter& painter, const Image& image, const QRectF& rect, const QColor& color) {
  const double scale = painter.device()->devicePixelRatioF();
  QImage pixels = image.toImage(rect.size(), scale);
  if (pixels.isNull()) return;
  QPainter tint(&pixels);
  // SourceIn keeps the drawing's transparency and replaces its colour, so the fill below colours
  // only the shape.
  tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
  tint.fillRect(QRectF(QPointF(0, 0), rect.size()), color);
  // Painting on the image has to end before the image itself is drawn.
  tint.end();
  painter.drawImage(rect, pixels);
}

}  // namespace

TabBar::TabBar(QWidget* parent) : View(parent) { setFixedHeight(kHeight); }

TabBar::Appearance& TabBar::appearance() {
  static Appearance look;
  return look;
}

void TabBar::setBarTintColor(const QColor& color) {
  barTint_ = color;
  update();
}

void TabBar::setItems(std::vector<TabBarItem*> items) {
  // Otherwise an item from the old list would go on triggering updates here.
  for (auto& connection : connections_) disconnect(connection);
  connections_.clear();
  items_.clear();
  for (TabBarItem* item : items) {
    // A null item keeps its place, so the later indexes do not shift; its cell stays empty but can
    // be tapped. The bar does not own the items, and the QPointer turns null when one is deleted.
    items_.emplace_back(item);
    if (item) connections_.push_back(connect(item, &TabBarItem::changed, this, [this] { itemsChanged(); }));
  }
  itemsChanged();
}

void TabBar::setSelectedIndex(int index) {
  // An index that matches no item, such as -1, simply leaves no tab highlighted.
  selected_ = index;
  itemsChanged();
}

void TabBar::itemsChanged() {
  update();
  // The items are drawn, not widgets: a screen reader learns of a new title, badge or
  // selection only from here.
  if (QAccessible::isActive()) {
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
}

void TabBar::setTintColor(const QColor& color) {
  tint_ = color;
  update();
}

void TabBar::setUnselectedItemTintColor(const QColor& color) {
  unselectedTint_ = color;
  update();
}

QRect TabBar::rectForItem(int index) const {
  const int count = static_cast<int>(items_.size());
  // Also keeps an empty bar away from the division by count.
  if (index < 0 || index >= count) return {};
  // Neighbours share an edge, so rounding leaves no gap: 100 wide with 3 items gives edges 0, 33,
  // 66 and 100.
  const int left = width() * index / count;
  const int right = width() * (index + 1) / count;
  return QRect(left, 0, right - left, height());
}

void TabBar::mouseReleaseEvent(QMouseEvent* event) {
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    // Only the release point counts. The far outside release that ScrollDragTracker sends to
    // cancel a press falls in no cell and so is no tap.
    if (rectForItem(i).contains(event->position().toPoint())) {
      if (tapAction_) tapAction_(i);
      // Returns at once because the action may replace items_.
      return;
    }
  }
}

void TabBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), barTint_);
  // One device pixel: 0.5 at a pixel ratio of 2.
  const double hairline = 1.0 / devicePixelRatioF();
  painter.fillRect(QRectF(0, 0, width(), hairline), QColor(0xdd, 0xdd, 0xdd));
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    TabBarItem* item = items_[static_cast<size_t>(i)];
    if (!item) continue;
    const bool selected = i == selected_;
    const QColor color = selected ? tint_ : unselectedTint_;
    const QRect cell = rectForItem(i);
    const QRectF icon(cell.center().x() - kIconSize / 2, 5, kIconSize, kIconSize);
    // An item with its own selected image shows it in its own colours; in the other cases the
    // plain image is tinted.
    std::string name = selected && !item->selectedImageName().empty() ? item->selectedImageName()
                                                                        : item->imageName();
    const Image image = Image::named(name);
    if (!image.isNull()) {
      if (selected && !item->selectedImageName().empty()) {
        image.draw(painter, icon);
      } else {
        drawTinted(painter, image, icon, color);
      }
    }
    painter.setPen(color);
    painter.setFont(systemFont(10));
    painter.drawText(QRectF(cell.left(), 32, cell.width(), 14), Qt::AlignCenter,
                     QString::fromStdString(item->title()));
    // A badge takes precedence over the red dot.
    if (!item->badgeValue().empty()) {
      painter.setFont(systemFont(12));
      const QString text = QString::fromStdString(item->badgeValue());
      // Text 20 wide gives a badge of 30; text up to 8 wide stays at 18, which with radius 9 is a
      // circle.
      const double width = std::max(18.0, painter.fontMetrics().horizontalAdvance(text) + 10.0);
      const QRectF badge(icon.right() - 6, 1, width, 18);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0xea, 0x45, 0x4b));
      painter.drawRoundedRect(badge, 9, 9);
      painter.setPen(Qt::white);
      painter.drawText(badge, Qt::AlignCenter, text);
    } else if (item->showsRedDot()) {
      // 8 points across, centred 16 points right of the item's middle and 8 points down.
      const double itemWidth = static_cast<double>(width()) / static_cast<double>(items_.size());
      // With 3 items in a width of 300, item 1 has its middle at 150 and the dot runs from 162 to
      // 170.
      const QRectF dot(itemWidth / 2 + 16 + i * itemWidth - 4, 4, 8, 8);
      const Image redDot = Image::named("icon_redot");
      if (!redDot.isNull()) {
        redDot.draw(painter, dot);
      } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xea, 0x45, 0x4b));
        painter.drawEllipse(dot);
      }
    }
  }
}

}  // namespace qkl
