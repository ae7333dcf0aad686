// Tour entry of the credit reward tip, caught while it is fully shown over a plain screen.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <memory>

#include "TourRegistry.h"
#include "credits/screens/CreditTip.h"
#include "ui/NavigationController.h"

namespace qkl::tour {
namespace {

class PlainScreen : public ViewController {
 public:
  PlainScreen() { setTitle("资讯"); }
  void loadView() override {
    auto* root = new QLabel(QStringLiteral("家庭教育第1讲：如何与孩子沟通"));
    root->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    root->setStyleSheet(QStringLiteral("background: white; font-size: 16px; color: #333; padding-top: 40px;"));
    setView(root);
  }
};

QKL_TOUR_ENTRY("credit_tip", [] {
  auto screen = std::make_shared<PlainScreen>();
  auto root = std::make_shared<NavigationController>(screen);
  return TourScene{root, [](ViewController& shown) {
                     CreditTip::showTip("发表评论成功，奖励2朵小红花", shown.view());
                     QElapsedTimer timer;
                     timer.start();
                     while (timer.elapsed() < 700) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                   }};
});

}  // namespace
}  // namespace qkl::tour
