// Tour entries of sign-in: the login screen with a history of two accounts, the picture-code
// dialog over it, and the role switch of the demo teacher.

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <memory>

#include "AccountTourServices.h"
#include "TourRegistry.h"
#include "account/screens/QKLLoginController.h"
#include "account/screens/QKLRoleSelectedViewController.h"
#include "account/screens/VerCodeController.h"
#include "ui/NavigationController.h"

namespace qkl::tour::login_tour {
namespace {

std::shared_ptr<QKLLoginController> loginScreen() { return std::make_shared<QKLLoginController>(demoAccountServices()); }

// Four digits on a speckled ground, as the account service draws them.
std::string demoPicture() {
  QImage image(120, 44, QImage::Format_RGB32);
  image.fill(QColor(0xf0, 0xf4, 0xe8));
  QPainter painter(&image);
  painter.setPen(QColor(0x9a, 0xb0, 0xc8));
  for (int i = 0; i < 12; ++i) painter.drawLine((i * 37) % 120, 0, (i * 53) % 120, 44);
  QFont font = painter.font();
  font.setPixelSize(28);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0x33, 0x55, 0x88));
  painter.drawText(image.rect(), Qt::AlignCenter, "4 7 1 9");
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

QKL_TOUR_ENTRY("login_screen", [] { return TourScene{std::make_shared<NavigationController>(loginScreen()), {}}; });

QKL_TOUR_ENTRY("login_picture_code", [] {
  return TourScene{std::make_shared<NavigationController>(loginScreen()), [](ViewController& root) {
                     auto dialog = std::make_shared<VerCodeController>(demoAccountServices());
                     auto nav = std::make_shared<NavigationController>(dialog);
                     root.presentViewController(nav, false);
                     dialog->setPicture(demoPicture());
                     dialog->setSession("demo");
                   }};
});

QKL_TOUR_ENTRY("login_role_switch", [] {
  auto roles = std::make_shared<QKLRoleSelectedViewController>(demoAccountServices());
  return TourScene{std::make_shared<NavigationController>(roles), {}};
});

}  // namespace
}  // namespace qkl::tour::login_tour
