#include "app/WebSetup.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "app/ProgramModule.h"
#include "app/WebClientStateSource.h"
#include "app/WebUnavailableController.h"
#include "config/InfoPlist.h"
#include "foundation/Log.h"
#include "platform/Bundle.h"
#include "ui/ScreenRegistry.h"
#include "web/WebBrowserShared.h"
#include "web/screens/WebBrowserModule.h"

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

// The browser screen that `make` makes from the loaded module, or the stand-in saying why there
// is none.
std::shared_ptr<ViewController> browserOrStandIn(ProgramModule& module,
                                                 const std::function<std::shared_ptr<ViewController>(WebBrowserModule&)>& make) {
  std::string reason;
  // The engine ends the process when it starts in an application made without shared contexts.
  WebBrowserModuleEntry entry = nullptr;
  if (QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
    entry = reinterpret_cast<WebBrowserModuleEntry>(module.entry(&reason));
  } else {
    reason = "the application was started without shared OpenGL contexts, which the web engine needs";
  }
  WebBrowserModule* loaded = entry ? entry() : nullptr;
  std::shared_ptr<ViewController> browser = loaded ? make(*loaded) : nullptr;
  if (browser) return browser;
  if (entry) reason = "the module " + module.path().string() + " made no browser";
  auto standIn = std::make_shared<WebUnavailableController>(reason);
  standIn->setHidesBottomBarWhenPushed(true);
  return standIn;
}

}  // namespace

void prepareWebEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // On Linux the engine leaves a page's content out of the accessibility tree unless this is set:
  // a screen reader would find an empty document. The content's tree is built only while the
  // desktop's accessibility is active, so nobody else pays for it. A value given outside stays.
  if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY")) {
    qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
  }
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
  WebBrowserShared::setEnvironment(std::make_shared<WebEnvironment>(webSettingsFromAppConfig(), webClientStateSource(core)));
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
  WebBrowserShared::setTrustedCertificatePem(pem.readAll().toStdString());
}

void resetWebEnvironment() {
  WebBrowserShared::setEnvironment(std::make_shared<WebEnvironment>(WebSettings{}, nullptr));
  WebBrowserShared::setTrustedCertificatePem({});
}

std::shared_ptr<ProgramModule> webBrowserModule(const std::filesystem::path& path) {
  return std::make_shared<ProgramModule>(path.empty() ? ProgramModule::locate("qkl_web_module.so") : path,
                                         kWebBrowserModuleEntry);
}

void registerWebBrowser(ScreenRegistry& registry, std::shared_ptr<ProgramModule> module) {
  registry.add("QKLWebBrowser", [module] {
    return browserOrStandIn(*module, [](WebBrowserModule& loaded) { return loaded.makeBrowser(); });
  });
}

std::shared_ptr<ViewController> makeWebBrowser(ProgramModule& module, const std::string& url, bool navigationButtonsHidden,
                                               int webType) {
  return browserOrStandIn(module,
                          [&](WebBrowserModule& loaded) { return loaded.makeBrowser(url, navigationButtonsHidden, webType); });
}

}  // namespace qkl
