// Tour entries of the credits: the reward tip, caught while it is fully shown over a plain screen;
// the weekly ranking, the history and the exchange on the development server's credits service.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <memory>

#include "TourRegistry.h"
#include "credits/screens/CreditExchangeController.h"
#include "credits/screens/CreditTip.h"
#include "credits/screens/CreditsScreenServices.h"
#include "credits/screens/CreditsScreens.h"
#include "devserver/credits/CreditsService.h"
#include "foundation/ErrorReason.h"
#include "protocol/accounts/AccountsTypes.h"
#include "ui/ScreenRegistry.h"
#include "ui/NavigationController.h"

namespace qkl::tour::credits_tour {
namespace {

// Builds the credits scenes: an entry wraps a screen in a NavigationController and, where the
// picture depends on movement, adds a hook that pumps the event loop until that has played. The
// tip entry uses PlainScreen and no service. The others go through creditScreens, whose sender
// calls the service in process, so a reply exists before the sender returns. The service and the
// registry are static and shared by those entries, so creditScreens sets the scale and registers
// the screens again on each call, before a screen is instantiated.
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
                     // The loop processes events rather than sleeping, because animations advance
                     // only while the event loop runs.
                     QElapsedTimer timer;
                     timer.start();
                     while (timer.elapsed() < 700) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                   }};
});

std::shared_ptr<QKLUserInfo> creditUser(int64_t id) {
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(id);
  // Only 20003 gets role 3; any other id gets role 1, with no check that such a user exists.
  user->setRole(id == 20003 ? 3 : 1);
  return user;
}

// The credit screens on the development server's credits service as `viewer`, answered at once.
ScreenRegistry& creditScreens(int64_t viewer, int64_t scale = 10) {
  static devserver::CreditsService service([] {
    devserver::CreditsService::Options options;
    options.userInfo = creditUser;
    return options;
  }());
  // Set on every call because the service outlives the scene: credit_exchange_no_rate leaves 0
  // behind, and the next call with the default puts 10 back.
  service.setScale(scale);
  static ScreenRegistry registry;
  CreditsScreenServices made;
  made.model.sender = [viewer](std::shared_ptr<ProtocolStruct> request) {
    auto reply = service.asService()(request->command(), request->encode(), viewer);
    // A missing reply becomes error -1 with an empty message; a refused one keeps its own code and
    // message.
    if (!reply || reply->code != 0) {
      return Signal<std::shared_ptr<ProtocolStruct>>::error(errorWithCode(reply ? reply->code : -1, reply ? reply->message : ""));
    }
    auto decoded = request->newResponse();
    // Encoding and decoding again gives the screen its own object of the request's response type,
    // built from bytes as after a real transfer.
    decoded->decode(reply->body->encode());
    return Signal<std::shared_ptr<ProtocolStruct>>::just(decoded);
  };
  made.domain = "127.0.0.1:8444";
  registerCreditsScreens(registry, made);
  return registry;
}

TourScene creditScene(const std::string& className, int64_t viewer) {
  return TourScene{std::make_shared<NavigationController>(creditScreens(viewer).instantiate(className)), {}};
}

QKL_TOUR_ENTRY("credit_ranking", [] { return creditScene("QKLTopCreditsController", 20003); });
QKL_TOUR_ENTRY("credit_history", [] {
  TourScene scene = creditScene("QKLCreditHistoryController", 20001);
  // Caught once the total has counted up.
  scene.afterShown = [](ViewController&) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 900) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  };
  return scene;
});
QKL_TOUR_ENTRY("credit_exchange", [] {
  auto screen = creditScreens(20001).instantiate<CreditExchangeController>("CreditExchangeController");
  screen->setCreditPoint(1000);
  return TourScene{std::make_shared<NavigationController>(screen), {}};
});
QKL_TOUR_ENTRY("credit_exchange_no_rate", [] {
  auto screen = creditScreens(20001, 0).instantiate<CreditExchangeController>("CreditExchangeController");
  screen->setCreditPoint(1000);
  return TourScene{std::make_shared<NavigationController>(screen), {}};
});

}  // namespace
}  // namespace qkl::tour::credits_tour
