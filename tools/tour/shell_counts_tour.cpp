// Tour entries of the server ping screen and the banner strip.

#include <chrono>
#include <cstring>

#include "TourRegistry.h"
#include "platform/FakePingSocket.h"
#include "shell/screens/PingController.h"
#include "shell/screens/QKLAutoScrollBanner.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl::tour::shell_counts_tour {
namespace {

// A ping run over a scripted socket: two replies and a lost packet, then stopped.
std::shared_ptr<ViewController> makePingScreen() {
  auto socket = std::make_shared<FakePingSocket>();
  // A clock that moves only when told to. It starts at a fixed moment, so the times on the screen
  // are the same on each run.
  auto clock = std::make_shared<Clock::TimePoint>(std::chrono::seconds(1700000000));
  PingController::Config config;
  config.socket = socket;
  config.host = "127.0.0.1";
  config.appName = "QKL";
  config.now = [clock] { return *clock; };
  // Moves the clock forward instead of waiting, so a run with pauses between packets takes no real
  // time.
  config.sleep = [clock](std::chrono::milliseconds duration) { *clock += duration; };
  auto screen = std::make_shared<PingController>(config);
  auto rounds = std::make_shared<int>(0);
  // The socket keeps its handler: the handler must not keep the socket.
  socket->setOnEmpty([weakSocket = std::weak_ptr<FakePingSocket>(socket), clock, rounds,
                      weak = std::weak_ptr<PingController>(screen)] {
    auto ping = weak.lock();
    auto socket = weakSocket.lock();
    if (!ping || !socket) return;
    // The counter goes up on each call: 1 gets a reply, 2 is lost, 3 gets a reply, and 4 asks for
    // the stop. Without that stop nothing here would end the run.
    if (++*rounds > 3) {
      ping->pinger().requestStop();
      return;
    }
    // Returning with nothing scripted leaves the socket empty, so the pinger finds no answer to
    // this request.
    if (*rounds == 2) return;  // this packet is lost
    // The reply starts with a 20-byte IPv4 header. 0x45 means version 4 and a header of 5 words of
    // 4 bytes, that is 20 bytes; byte 8 is the time to live, 64.
    Bytes reply(20, 0);
    reply[0] = 0x45;
    reply[8] = 64;
    const Bytes request = socket->sent().back();
    // The request is echoed behind the header, so its identifier, sequence number and payload
    // match what the pinger sent. Byte 20 is then the first ICMP byte, the type, and 0 makes it an
    // echo reply.
    reply.insert(reply.end(), request.begin(), request.end());
    reply[20] = 0;
    *clock += std::chrono::microseconds(*rounds == 1 ? 23400 : 18700);
    // Scripted after the clock has moved, so the round trip comes out as 23.4 ms for the first
    // reply and 18.7 ms for the one in round 3.
    socket->script({PingSocket::Status::kOk, {}, reply});
  });
  return std::make_shared<NavigationController>(screen);
}

std::shared_ptr<ViewController> makeBannerScreen(QKLBannerList banners) {
  class BannerScreen : public ViewController {
   public:
    explicit BannerScreen(QKLBannerList banners) : banners_(std::move(banners)) { setTitle("学习"); }
    void loadView() override {
      auto* root = new View();
      root->setBackgroundColor(QColor(0xf4, 0xf4, 0xf4));
      // `root` is the parent and so owns the strip; setView then hands `root` itself to the
      // controller.
      auto* strip = new QKLAutoScrollBanner({}, 2, root);
      // The list goes in before reloadData, which builds the strip from the view model.
      strip->viewModel().setBannerList(banners_);
      strip->reloadData();
      // The height follows from the width by a fixed ratio and is cut, not rounded: 375 * 0.37037
      // is 138.89, which gives 138.
      strip->setGeometry(0, 0, 375, static_cast<int>(375 * 0.37037035822868347));
      setView(root);
    }

   private:
    QKLBannerList banners_;
  };
  return std::make_shared<NavigationController>(std::make_shared<BannerScreen>(std::move(banners)));
}

// A blank tag or title leaves the field unset, which is how the entries get a banner without a tag
// and one without a title. Both pointers are read at once, so neither may be null.
std::shared_ptr<QKLBanner> banner(const char* tag, const char* title) {
  auto entry = std::make_shared<QKLBanner>();
  entry->setPicUrl("");
  if (*tag) entry->setCategory(tag);
  if (*title) entry->setTitle(title);
  return entry;
}

QKL_TOUR_ENTRY("shell_ping", [] {
  return TourScene{makePingScreen(), [](ViewController& root) {
                     auto* nav = dynamic_cast<NavigationController*>(&root);
                     auto* ping = nav ? dynamic_cast<PingController*>(nav->topViewController().get()) : nullptr;
                     if (!ping) return;
                     // Runs over the scripted socket and the manual clock; the handler's request
                     // in round 4 ends it. The run is started only after the screen is shown, so
                     // its lines have a view to appear in.
                     ping->pinger().startPing();
                     ping->stopPing();
                   }};
});
QKL_TOUR_ENTRY("shell_banner", [] {
  return TourScene{makeBannerScreen({banner("课程", "暑期阅读营开课啦"), banner("", "秋季流感预防指南")}), {}};
});
QKL_TOUR_ENTRY("shell_banner_untitled", [] { return TourScene{makeBannerScreen({banner("活动", "")}), {}}; });

}  // namespace
}  // namespace qkl::tour::shell_counts_tour
