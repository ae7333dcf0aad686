#ifndef QKL_APP_WEBSETUP_H_
#define QKL_APP_WEBSETUP_H_

#include <filesystem>
#include <memory>
#include <string>

#include "web/WebEnvironment.h"

class ClientCore;

namespace qkl {

class ProgramModule;
class ScreenRegistry;
class ViewController;

// Before the application object exists: what the web engine needs set that early, although it
// loads only with the first page: contexts that share their OpenGL resources, and the switches
// Chromium needs on this desktop, and page content in the accessibility tree. The sandbox stays
// on, except for root, where Chromium refuses to start with it.
void prepareWebEngine();

// The in-app browser's module, "qkl_web_module.so" (see ProgramModule::locate()). Not loaded yet.
std::shared_ptr<ProgramModule> webBrowserModule(const std::filesystem::path& path = {});

// Registers "QKLWebBrowser" in `registry`: the browser from `module`, loaded when the first
// browser is made. When the module cannot be loaded, or prepareWebEngine() did not run before the
// application was made, the screen made is a WebUnavailableController that says why.
void registerWebBrowser(ScreenRegistry& registry, std::shared_ptr<ProgramModule> module);
// A browser on `url` from `module`, or the same stand-in; `webType` is the page kind of its page
// events (2: the about page).
std::shared_ptr<ViewController> makeWebBrowser(ProgramModule& module, const std::string& url, bool navigationButtonsHidden,
                                               int webType = 0);

// The browser's hosts from the configuration dictionary: "WebAllowedHosts" (pages that may read
// the user and start payments) and "WebOpenPlatformHosts", arrays of host names, lower-cased;
// entries that are not texts are skipped. With the merchant ids of the configuration.
WebSettings webSettingsFromAppConfig();

// Installs the browser's view of `core` (in WebBrowserShared, which the module reads) and, when the configuration names one in
// "WebTrustedCertificate" (a PEM file; relative to the resources), the one server certificate
// that https pages may show unsigned. A file that cannot be read is logged and trusts nothing.
// REQUIRES: `core` outlives the installation; resetWebEnvironment() before it goes.
void installWebEnvironment(ClientCore& core);
void resetWebEnvironment();

}  // namespace qkl

#endif  // QKL_APP_WEBSETUP_H_
