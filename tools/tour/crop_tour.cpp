// Tour entry of the crop screen in free mode, as the in-app browser shows it for a page's image:
// a rectangle dragged inside the photo.

#include <QLinearGradient>
#include <QPainter>

#include "TourRegistry.h"
#include "common/screens/CropViewController.h"
#include "common/screens/FreeCropView.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"

namespace qkl::tour::crop_tour {
namespace {

// Draws a 1200 by 900 picture in code and opens it in the crop screen with free cropping on. The
// entry sets the mode and the image before the screen goes into its NavigationController. The crop
// rectangle is set later, in the hook that receives the shown root and finds the screen again as
// the top controller.
Image classPhoto() {
  QImage image(1200, 900, QImage::Format_RGB888);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, 900);
  sky.setColorAt(0, QColor("#7fb8e6"));
  // The stops at 0.6 and 0.61 lie 9 pixels apart (540 and 549 of 900), which makes a sharp horizon
  // instead of a long blend.
  sky.setColorAt(0.6, Qt::white);
  sky.setColorAt(0.61, QColor("#6aa84f"));
  sky.setColorAt(1, QColor("#38761d"));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#ffd966"));
  p.drawEllipse(QPointF(900, 220), 90, 90);
  p.setBrush(QColor("#c0392b"));
  p.drawRect(QRectF(380, 380, 440, 300));
  p.setBrush(QColor("#f5f5f5"));
  p.drawPolygon(QPolygonF({QPointF(340, 390), QPointF(600, 230), QPointF(860, 390)}));
  p.setPen(Qt::white);
  p.setFont(systemFont(80));
  p.drawText(QRectF(0, 700, 1200, 200), Qt::AlignCenter, QStringLiteral("阳光实验小学"));
  return Image::fromImage(image);
}

}  // namespace

QKL_TOUR_ENTRY("widgets_crop_free", [] {
  auto crop = std::make_shared<CropViewController>();
  crop->setFreeCrop(true);
  crop->setEditImage(classPhoto());
  return TourScene{std::make_shared<NavigationController>(crop), [](ViewController& root) {
                     // Both casts are unchecked: they hold because this entry builds the root and
                     // puts only the crop screen in it.
                     auto& nav = static_cast<NavigationController&>(root);
                     auto& screen = static_cast<CropViewController&>(*nav.topViewController());
                     screen.freeCropView()->setCropRect({300, 180, 640, 560});
                   }};
});

}  // namespace qkl::tour::crop_tour
