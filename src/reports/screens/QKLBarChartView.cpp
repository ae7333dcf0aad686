/*
 * Paints a bar chart from a layout computed anew on each paint, so bars and labels follow the
 * widget's current size. New data is stored and a repaint requested; no layout is kept between
 * paints.
 */
#include "reports/screens/QKLBarChartView.h"

#include <QPainter>

#include "ui/Fonts.h"
#include "ui/QtTextMeasurer.h"

namespace qkl {

QKLBarChartView::QKLBarChartView(QWidget* parent) : View(parent) {
  setBackgroundColor(Qt::white);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QKLBarChartView::setData(BarChartData data) {
  data_ = std::move(data);
  update();
}

BarChartLayout QKLBarChartView::layout() const {
  static const QtTextMeasurer measurer;
  return BarChartLayout::make(data_, width(), height(), measurer);
}

void QKLBarChartView::paintEvent(QPaintEvent* event) {
  // The base paints first, since whatever it draws would otherwise cover the chart.
  View::paintEvent(event);
  const BarChartLayout made = layout();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QColor(0xdd, 0xdd, 0xdd));
  painter.drawLine(QPointF(0, made.baseline), QPointF(width(), made.baseline));
  painter.setPen(Qt::NoPen);
  for (const auto& bar : made.bars) {
    // A bar whose series index lies beyond the held series is painted black instead of reading
    // past the end. fromRgb ignores the alpha byte, so the fill is opaque.
    const uint32_t rgb = bar.series < data_.series.size() ? data_.series[bar.series].rgb : 0;
    painter.setBrush(QColor::fromRgb(static_cast<QRgb>(rgb)));
    painter.drawRect(QRectF(bar.rect.x, bar.rect.y, bar.rect.width, bar.rect.height));
  }
  painter.setPen(QColor(0x99, 0x99, 0x99));
  painter.setFont(qtFont(BarChartLayout::kLabelFont));
  for (const auto& label : made.labels) {
    painter.drawText(QRectF(label.rect.x, label.rect.y, label.rect.width, label.rect.height), Qt::AlignCenter,
                     QString::fromStdString(label.text));
  }
}

}  // namespace qkl
