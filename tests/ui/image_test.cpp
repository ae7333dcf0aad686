// Vector images: small drawings are rendered once and kept, large ones drawn straight onto the
// painter; both must paint what the SVG renderer paints.

#include <gtest/gtest.h>

#include <QPainter>
#include <QSvgRenderer>

#include "UiTestSupport.h"
#include "ui/Image.h"

namespace qkl {
namespace {

const QByteArray kDrawing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='375' height='667' viewBox='0 0 375 667'>"
    "<rect width='375' height='667' fill='#e8f6ea'/>"
    "<circle cx='150' cy='255' r='60.5' fill='#39b54a'/>"
    "<path d='M35 330 L160 310 H340' fill='none' stroke='#123456' stroke-width='7'/></svg>";

QImage canvas(QSize points, double scale) {
  QImage image(points * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  return image;
}

TEST(ImageTest, DrawingsOfEverySizePaintWhatTheSvgRendererPaints) {
  struct Case {
    QSize points;
    double scale;
  };
  // 24 x 24 and 100 x 100 points are kept renderings; a screen-sized drawing is drawn straight.
  for (const Case& c : {Case{{24, 24}, 1}, Case{{100, 100}, 2}, Case{{375, 667}, 1}, Case{{375, 667}, 2}}) {
    SCOPED_TRACE(testing::Message() << c.points.width() << "x" << c.points.height() << " @" << c.scale);
    const QRectF target(QPointF(3, 5), QSizeF(c.points));
    QImage expected = canvas(c.points + QSize(6, 10), c.scale);
    {
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::Antialiasing);
      QSvgRenderer(kDrawing).render(&painter, target);
    }
    const Image image = Image::fromSvg(kDrawing);
    for (int paint = 0; paint < 2; ++paint) {  // the second paint of a kept drawing reuses it
      QImage actual = canvas(c.points + QSize(6, 10), c.scale);
      {
        QPainter painter(&actual);
        image.draw(painter, target);
      }
      EXPECT_EQ(actual, expected) << "paint " << paint;
    }
  }
}

}  // namespace
}  // namespace qkl
