#include "common/screens/QNLoadingLabel.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

#include "ui/Fonts.h"

namespace qkl {
namespace {

constexpr int kIndicatorSide = 20;

// The grey spinner: twelve spokes, the brightest one turning.
class Spinner : public QWidget {
 public:
  explicit Spinner(QWidget* parent) : QWidget(parent) {
    resize(kIndicatorSide, kIndicatorSide);
    timer_.setInterval(80);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      step_ = (step_ + 1) % 12;
      update();
    });
    timer_.start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
      QColor color(0x80, 0x80, 0x80);
      color.setAlphaF(0.25f + 0.75f * static_cast<float>((i + 12 - step_) % 12) / 11.0f);
      painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(0, -5), QPointF(0, -9));
      painter.rotate(30);
    }
  }

 private:
  QTimer timer_;
  int step_ = 0;
};

}  // namespace

QNLoadingLabel::QNLoadingLabel(QWidget* parent) : View(parent) {}

QWidget* QNLoadingLabel::activity() {
  if (!activity_) activity_ = new Spinner(this);
  return activity_;
}

SizeFitLabel* QNLoadingLabel::loadingLabel() {
  if (!loadingLabel_) {
    loadingLabel_ = new SizeFitLabel(this);
    loadingLabel_->setTextFont(systemFont(14));
    loadingLabel_->setTextColor(Qt::transparent);
  }
  return loadingLabel_;
}

QSizeF QNLoadingLabel::sizeThatFits(const QSizeF& size) const {
  auto* self = const_cast<QNLoadingLabel*>(this);
  const double indicator = self->activity()->width();
  const QSizeF label = self->loadingLabel()->sizeThatFits(QSizeF(size.width() - indicator, size.height()));
  return QSizeF(label.width() + indicator, std::max<double>(label.height(), self->activity()->height()));
}

void QNLoadingLabel::sizeToFitConstraint() {
  const QSizeF fit = sizeThatFits(QSizeF(100000, 0));
  resize(static_cast<int>(std::ceil(fit.width())), static_cast<int>(std::ceil(fit.height())));
}

void QNLoadingLabel::layoutSubviews() {
  loadingLabel()->sizeToFitConstraint();
  const double a = loadingLabel()->width();
  const double b = activity()->width();
  const double w = width();
  const double h = height();
  const double indicatorX = (w - (a + b) - 3) / 2 + b / 2;
  const double labelX = indicatorX + (b + a) / 2 + 3;
  activity()->move(static_cast<int>(indicatorX - b / 2), static_cast<int>(h / 2 - activity()->height() / 2.0));
  loadingLabel()->move(static_cast<int>(labelX - a / 2), static_cast<int>(h / 2 - loadingLabel()->height() / 2.0));
}

}  // namespace qkl
