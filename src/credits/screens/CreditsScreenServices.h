#ifndef QKL_CREDITS_SCREENS_CREDITSSCREENSERVICES_H_
#define QKL_CREDITS_SCREENS_CREDITSSCREENSERVICES_H_

#include <functional>
#include <memory>
#include <string>

#include "credits/CreditsServices.h"

namespace qkl {

class ScreenRegistry;
class ViewController;

// What the credit screens use, handed to each when the registry makes it. A missing service
// leaves its part out (no browser maker: the pages do not open), never a crash.
// Main thread only.
struct CreditsScreenServices {
  CreditsServices model;
  // An in-app browser on `url` with its navigation buttons hidden; `webType` is its page kind.
  std::function<std::shared_ptr<ViewController>(const std::string& url, const std::string& title, int webType)>
      makeWebBrowser;
  // The service's web-page host ("host" or "host:port"), where the ranking's rules page lives.
  std::string domain;
  // The credit help page.
  std::string creditHelpUrl;
  // The client's identity, handed to the service's pages as "qua".
  std::string qua;
  // The status overlay: a success mark with `text`, or the error mark.
  std::function<void(bool success, const std::string& text)> status;
  // Where the screens make one another; the registration sets it.
  ScreenRegistry* screens = nullptr;

  // Pushes a browser on `url` over `from` when it is an http or https address; false otherwise.
  bool pushWeb(ViewController& from, const std::string& url, const std::string& title, int webType = 0) const;
  void showStatus(bool success, const std::string& text) const {
    if (status) status(success, text);
  }
};

}  // namespace qkl

#endif  // QKL_CREDITS_SCREENS_CREDITSSCREENSERVICES_H_
