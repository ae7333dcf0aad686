#ifndef QKL_TESTS_LOOPBACKACCOUNTS_H_
#define QKL_TESTS_LOOPBACKACCOUNTS_H_

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "AccountService.h"
#include "MessageServer.h"
#include "TestData.h"
#include "platform/Keychain.h"
#include "zavuzuv/Utilities/QNKeychain.h"
#include "zavuzuv/ZAVuzuv.h"

// The development server's account service and message server on loopback, and the account
// library talking to them, as the whole-program and account-screen tests set them up.
namespace qkl::test {

// Starts `accounts` over HTTPS with the test certificate; its port, or a value <= 0.
inline int listenWithTestCertificate(devserver::AccountService& accounts) {
  return accounts.listenHttps(dataFile("account_test_server.pem"), dataFile("account_test_server_key.pem"));
}

// A message server's options whose one-time tokens `accounts` redeems.
inline devserver::MessageServer::Options messageServerOptions(std::shared_ptr<devserver::AccountService> accounts) {
  devserver::MessageServer::Options options;
  options.bodyKey = devserver::MessageServer::bodyKeyFromBundle().value_or("");
  options.redeemOnceToken = [accounts = std::move(accounts)](const std::string& token) {
    return accounts->redeemOnceToken(token);
  };
  return options;
}

// The account library against the account service on `accountPort`, trusting the test authority:
// keys in memory, its records file in `folder`, not yet given an application id and key.
inline std::shared_ptr<ZAVuzuv> loopbackAccountLibrary(int accountPort, const std::filesystem::path& folder) {
  ZAVuzuv::Config config;
  config.accountBaseUrl = "https://127.0.0.1:" + std::to_string(accountPort) + "/Login/";
  config.caFile = dataFile("account_test_ca.pem").string();
  config.recordsFile = folder / "ZAVuzuv_Records.dat";
  config.timeout = std::chrono::seconds(10);
  ZAVuzuv::Environment environment;
  environment.keychain = std::make_shared<QNKeychain>(std::make_shared<MemoryKeychain>());
  environment.loadTimeSpan = [] { return std::optional<double>(); };
  environment.storeTimeSpan = [](double) {};
  return ZAVuzuv::create(config, environment);
}

// The same, initialised as `appId` with `appKey`.
inline std::shared_ptr<ZAVuzuv> loopbackAccountLibrary(int accountPort, const std::filesystem::path& folder,
                                                       const std::string& appId, const std::string& appKey) {
  auto library = loopbackAccountLibrary(accountPort, folder);
  library->initApp(appId, appKey);
  return library;
}

}  // namespace qkl::test

#endif  // QKL_TESTS_LOOPBACKACCOUNTS_H_
