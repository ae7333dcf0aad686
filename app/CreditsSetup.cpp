/*
 * Gathers what the credit screens need: sending requests, opening help pages in the browser module
 * and showing a success or error notice. The domain, the help address and the client string are
 * read once, when the services are built, so a configuration that changes later does not reach
 * services already handed out.
 */
#include "app/CreditsSetup.h"

#include "app/WebSetup.h"
#include "common/screens/ProgressOverlay.h"
#include "config/InfoPlist.h"
#include "config/QKLConfigManager.h"
#include "core/ClientCore.h"
#include "transport/QKLThriftSession.h"
#include "ui/ViewController.h"

namespace qkl {

CreditsScreenServices creditsScreenServices(ClientCore& core, std::shared_ptr<ProgramModule> webModule) {
  CreditsScreenServices services;
  QKLThriftSession* session = &core.session();
  services.model.sender = [session](std::shared_ptr<ProtocolStruct> request) {
    return session->sendHttpRequest(std::move(request));
  };
  // The captured pointer keeps the module alive as long as this callback exists. Without a module
  // the result is null, which the caller has to expect.
  services.makeWebBrowser = [webModule](const std::string& url, const std::string& title, int webType) {
    std::shared_ptr<ViewController> browser = webModule ? makeWebBrowser(*webModule, url, true, webType) : nullptr;
    if (browser) browser->setTitle(title);
    return browser;
  };
  // A value missing from the configuration turns into an empty string, here and for the help
  // address.
  services.domain = core.config().values().domain.value_or("");
  services.creditHelpUrl = core.config().values().CreditHelpUrl.value_or("");
  services.qua = InfoPlist::qua();
  services.status = [](bool success, const std::string& text) {
    ProgressOverlay::showWithImage(success ? "hud_success" : "hud_error", QString::fromStdString(text));
  };
  return services;
}

}  // namespace qkl
