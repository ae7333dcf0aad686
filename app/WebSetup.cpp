#include "app/WebSetup.h"

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "config/InfoPlist.h"
#include "foundation/Log.h"
#include "platform/Bundle.h"
#include "web/screens/QKLWebProfile.h"
#include "web/screens/WebClientStateSource.h"

namespace qkl {
namespace {

std::vector<std::string> hostsOf(const nlohmann::json& config, const char* key) {
  std::vector<std::string> hosts;
  auto it = config.find(key);
  if (it == config.end() || !it->is_array()) return hosts;
  for (const auto& entry : *it) {
    if (!entry.is_string() || entry.get<std::string>().empty()) continue;
    std::string host = entry.get<std::string>();
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    hosts.push_back(std::move(host));
  }
  return hosts;
}

}  // namespace

void prepareWebEngine() {
  QKLWebProfile::registerSchemes();
  // Chromium will not run its sandbox as root; anyone else keeps it.
  if (::geteuid() == 0) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--no-sandbox")) {
      flags.append(flags.isEmpty() ? "--no-sandbox" : " --no-sandbox");
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
  }
}

WebSettings webSettingsFromAppConfig() {
  WebSettings settings;
  if (std::optional<nlohmann::json> config = InfoPlist::appConfig()) {
    settings.allowedHosts = hostsOf(*config, "WebAllowedHosts");
    settings.openPlatformHosts = hostsOf(*config, "WebOpenPlatformHosts");
  }
  return webSettingsFromConfig(std::move(settings));
}

void installWebEnvironment(ClientCore& core) {
  QKLWebProfile::setEnvironment(std::make_shared<WebEnvironment>(webSettingsFromAppConfig(), webClientStateSource(core)));
  std::optional<nlohmann::json> config = InfoPlist::appConfig();
  if (!config) return;
  auto it = config->find("WebTrustedCertificate");
  if (it == config->end() || !it->is_string() || it->get<std::string>().empty()) return;
  std::filesystem::path file = it->get<std::string>();
  if (file.is_relative()) file = Bundle::mainBundle()->resourcePath() / file;
  QFile pem(QString::fromStdString(file.string()));
  if (!pem.open(QIODevice::ReadOnly)) {
    QKL_LOG_WARNING("the browser's trusted certificate {} cannot be read", file.string());
    return;
  }
  QKLWebProfile::setTrustedCertificate(pem.readAll());
}

void resetWebEnvironment() {
  QKLWebProfile::setEnvironment(std::make_shared<WebEnvironment>(WebSettings{}, nullptr));
  QKLWebProfile::setTrustedCertificate(QByteArray());
}

}  // namespace qkl
