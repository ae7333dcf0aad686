#ifndef QKL_TESTS_ACCOUNTSCREENS_COREACCOUNTSERVICES_H_
#define QKL_TESTS_ACCOUNTSCREENS_COREACCOUNTSERVICES_H_

#include "account/screens/AccountServices.h"
#include "core/ClientCore.h"
#include "transport/QKLThriftURLSession.h"

namespace qkl::test {

// The account screens' services over a core that the test built, as the program hands them.
inline AccountServices coreAccountServices(ClientCore& core) {
  AccountServices services;
  services.session = &core.session();
  services.login = &core.login();
  services.cookies = &core.cookies();
  services.profile = &core.profile();
  services.storage = &core.storage();
  services.config = &core.config();
  services.roleSwitch = &core.roleSwitch();
  services.accountLibrary = core.accountLibrary();
  services.cancelAllRequests = [&core] { core.urlSession().cancellAllThriftTasks(); };
  return services;
}

}  // namespace qkl::test

#endif  // QKL_TESTS_ACCOUNTSCREENS_COREACCOUNTSERVICES_H_
