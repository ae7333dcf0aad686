/*
 * Stores each look as a dynamic property on the view and applies it to the view's border or corner
 * radius in the same call. Order matters for dashes: the outline takes the border colour and
 * corner radius once, when it is made, so set both before setDashBorder().
 */
#include "common/screens/UIViewAddition.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariant>

#include "ui/View.h"

namespace qkl {
namespace {

constexpr const char* kCircle = "qkl_circle";
constexpr const char* kBorderColor = "qkl_borderColor";
constexpr const char* kDashBorder = "qkl_dashBorder";

// The dashed outline, drawn over the view along the path fixed when it was made.
class DashBorder : public QWidget {
 public:
  DashBorder(QWidget* host, const QColor& color, double radius) : QWidget(host), color_(color) {
    setObjectName(QStringLiteral("qkl_dashBorderLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(host->rect());
    path_.addRoundedRect(QRectF(host->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    raise();
    show();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, 0.5);
    // Dash lengths count in pen widths, hence the division by 0.5: 10 points become 20 units, 5
    // become 10, and the 7-point offset becomes 14.
    pen.setDashPattern({10 / 0.5, 5 / 0.5});
    pen.setDashOffset(7 / 0.5);
    painter.setPen(pen);
    painter.drawPath(path_);
  }

 private:
  QColor color_;
  QPainterPath path_;
};

}  // namespace

void setCircle(View* view, bool circle) {
  view->setProperty(kCircle, circle);
  // Uses the width at this moment, 40 giving a radius of 20; a later resize needs another call.
  view->setCornerRadius(circle ? view->width() / 2.0 : 0);
}

bool circle(const View* view) { return view->property(kCircle).toBool(); }

void setBorderColor(View* view, const QColor& color) {
  view->setProperty(kBorderColor, color);
  // While dashes are on, the colour is only stored, so no solid border appears beneath them.
  if (color.isValid() && !dashBorder(view)) view->setBorder(0.5, color);
}

QColor borderColor(const View* view) { return view->property(kBorderColor).value<QColor>(); }

void setDashBorder(View* view, bool dashed) {
  view->setProperty(kDashBorder, dashed);
  auto* layer = view->findChild<QWidget*>(QStringLiteral("qkl_dashBorderLayer"), Qt::FindDirectChildrenOnly);
  if (!dashed) {
    delete layer;
    return;
  }
  view->setBorder(0, QColor());
  if (!layer) new DashBorder(view, borderColor(view), view->cornerRadius());
}

bool dashBorder(const View* view) { return view->property(kDashBorder).toBool(); }

}  // namespace qkl
