// qkl_devserver: the development server with its demo data on 127.0.0.1.
//
//   qkl_devserver [--port N] [--account-port N] [--no-account] [--cert PEM --key PEM]
//
// The message server listens on --port (default 8080); the account service on --account-port
// (default 8443) over HTTPS with the test certificate, so one process serves a demo end to end.
// Both body keys are read from the application's configuration (the same Info.plist as the
// client's), never from here.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "AccountService.h"
#include "MessageServer.h"
#include "devserver/circle/CircleService.h"
#include "devserver/storage/ObjectStorageService.h"
#include "platform/Bundle.h"
#include "platform/ObjectStorageConfig.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void onSignal(int) { gStop = 1; }

std::optional<std::string> configText(const char* key) {
  const nlohmann::json* config = qkl::Bundle::mainBundle()->objectForInfoDictionaryKey("AppConfig");
  if (config == nullptr || !config->is_object() || !config->contains(key) || !(*config)[key].is_string()) return std::nullopt;
  return (*config)[key].get<std::string>();
}

}  // namespace

int main(int argc, char** argv) {
  int port = 8080;
  int accountPort = 8443;
  bool withAccount = true;
  std::filesystem::path cert = std::filesystem::path(QKL_DEVSERVER_TEST_DATA) / "account_test_server.pem";
  std::filesystem::path key = std::filesystem::path(QKL_DEVSERVER_TEST_DATA) / "account_test_server_key.pem";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << arg << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port") {
      port = std::stoi(next());
    } else if (arg == "--account-port") {
      accountPort = std::stoi(next());
    } else if (arg == "--no-account") {
      withAccount = false;
    } else if (arg == "--cert") {
      cert = next();
    } else if (arg == "--key") {
      key = next();
    } else {
      std::cerr << "usage: qkl_devserver [--port N] [--account-port N] [--no-account] [--cert PEM --key PEM]\n";
      return 2;
    }
  }

  auto bodyKey = qkl::devserver::MessageServer::bodyKeyFromBundle();
  if (!bodyKey) {
    std::cerr << "no MessageBodyKey in the application configuration\n";
    return 1;
  }
  std::unique_ptr<qkl::devserver::AccountService> account;
  if (withAccount) {
    auto appKey = configText("appKey_sdk");
    if (!appKey) {
      std::cerr << "no appKey_sdk in the application configuration\n";
      return 1;
    }
    qkl::devserver::AccountService::Options options;
    options.appKey = *appKey;
    account = std::make_unique<qkl::devserver::AccountService>(options);
    if (account->listenHttps(cert, key, accountPort) == 0) {
      std::cerr << "the account service cannot listen on 127.0.0.1:" << accountPort << "\n";
      return 1;
    }
    std::cout << "account service: https://127.0.0.1:" << accountPort << "/Login/\n";
  }

  qkl::devserver::MessageServer::Options options;
  options.bodyKey = *bodyKey;
  if (account) options.redeemOnceToken = [&account](const std::string& token) { return account->redeemOnceToken(token); };
  qkl::devserver::MessageServer server(options);
  if (!server.isLoaded()) return 1;
  qkl::devserver::CircleService circle([&server](int64_t userId) { return server.data().userInfo(userId); });
  server.addService(circle.asService());
  if (server.listen(port) == 0) {
    std::cerr << "the message server cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  std::cout << "message server: http://127.0.0.1:" << server.port() << std::endl;

  // Object storage at the configured endpoint's port, with the configured key pair and buckets.
  std::unique_ptr<qkl::devserver::ObjectStorageService> storage;
  const nlohmann::json* appConfig = qkl::Bundle::mainBundle()->objectForInfoDictionaryKey("AppConfig");
  const auto storageConfig = qkl::ObjectStorageConfig::fromAppConfig(appConfig ? *appConfig : nlohmann::json::object());
  if (storageConfig.isComplete()) {
    storage = std::make_unique<qkl::devserver::ObjectStorageService>(qkl::devserver::ObjectStorageService::Options{
        storageConfig.accessKeyId, storageConfig.accessKeySecret, {storageConfig.imageBucket, storageConfig.avatarBucket}});
    const int storagePort = std::atoi(storageConfig.endpoint.substr(storageConfig.endpoint.rfind(':') + 1).c_str());
    if (storage->listen(storagePort) == 0) {
      std::cerr << "the object storage cannot listen on 127.0.0.1:" << storagePort << "\n";
      return 1;
    }
    std::cout << "object storage: " << storageConfig.endpoint << std::endl;
  }

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (gStop == 0) pause();
  server.stop();
  if (storage) storage->stop();
  if (account) account->stop();
  return 0;
}
