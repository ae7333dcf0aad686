/*
 * Gathers the parts of the core that the sign-in and account screens work with into one bundle,
 * mostly as borrowed pointers, with callbacks for what is looked up at the time of use.
 */
#include "app/AccountSetup.h"

#include "common/LinkNavigator.h"
#include "core/ClientCore.h"
#include "platform/FeedbackClient.h"
#include "transport/QKLThriftURLSession.h"

namespace qkl {

AccountServices accountServices(ClientCore& core) {
  AccountServices services;
  services.session = &core.session();
  services.login = &core.login();
  services.cookies = &core.cookies();
  services.profile = &core.profile();
  services.storage = &core.storage();
  services.config = &core.config();
  services.roleSwitch = &core.roleSwitch();
  services.accountLibrary = core.accountLibrary();
  services.feedback = FeedbackClient::shared();
  // The URL session is fetched from `core` at each call, not captured here.
  services.cancelAllRequests = [&core] { core.urlSession().cancellAllThriftTasks(); };
  // Both are installed after the screens are registered, and replaced in tests.
  services.statistics = [] { return StatisticRecorder::shared(); };
  services.navigator = [] { return LinkNavigator::sharedNavigator(); };
  return services;
}

}  // namespace qkl
