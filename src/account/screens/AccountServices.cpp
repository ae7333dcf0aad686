/*
 * Gives the account screens access to services that may be absent. Each call tests its pointer
 * first, so a missing service leads to nothing done, an empty string or a null screen. Statistics
 * and navigator are fetched afresh on each call, which lets the app replace them while screens
 * exist.
 */
#include "account/screens/AccountServices.h"

#include "account/AccountSignIn.h"
#include "common/LinkNavigator.h"
#include "config/QKLConfigManager.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/ViewController.h"

namespace qkl {

QKLLoginViewModel::Services AccountServices::loginServices() const {
  QKLLoginViewModel::Services services;
  services.session = session;
  services.login = login;
  services.cookies = cookies;
  services.profile = profile;
  services.storage = storage;
  services.config = config;
  // An explicit signIn wins, which lets a test supply its own first step; otherwise one is built
  // over the account library.
  services.signIn = signIn ? signIn : AccountSignIn::over(accountLibrary);
  services.statistics = statistics;
  return services;
}

void AccountServices::record(const std::string& eventId, const std::map<std::string, std::string>& attributes) const {
  // Two things can be missing: the function itself, which would throw if called while empty, and
  // the recorder it returns.
  if (auto recorder = statistics ? statistics() : nullptr) recorder->event(eventId, attributes);
}

void AccountServices::openURL(const std::string& url) const {
  if (auto opener = navigator ? navigator() : nullptr) opener->openURL(url);
}

std::string AccountServices::serviceTel() const {
  return config ? config->values().ServiceTel.value_or("") : std::string();
}

std::string AccountServices::appName() const {
  return config ? config->values().appName.value_or("") : std::string();
}

std::shared_ptr<ViewController> AccountServices::instantiate(const std::string& className) const {
  return screens ? screens->instantiate(className) : nullptr;
}

std::shared_ptr<NavigationController> AccountServices::instantiateWithNavigationBar(const std::string& className) const {
  return screens ? screens->instantiateWithNavigationBar(className) : nullptr;
}

}  // namespace qkl
