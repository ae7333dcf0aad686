#ifndef QKL_APP_WEBSETUP_H_
#define QKL_APP_WEBSETUP_H_

#include "web/WebEnvironment.h"

class ClientCore;

namespace qkl {

// Before the application object exists: registers the browser's own schemes and gives Chromium
// the switches this desktop needs. The sandbox stays on, except for root, where Chromium refuses
// to start with it.
void prepareWebEngine();

// The browser's hosts from the configuration dictionary: "WebAllowedHosts" (pages that may read
// the user and start payments) and "WebOpenPlatformHosts", arrays of host names, lower-cased;
// entries that are not texts are skipped. With the merchant ids of the configuration.
WebSettings webSettingsFromAppConfig();

// Installs the browser's view of `core` and, when the configuration names one in
// "WebTrustedCertificate" (a PEM file; relative to the resources), the one server certificate
// that https pages may show unsigned. A file that cannot be read is logged and trusts nothing.
// REQUIRES: `core` outlives the installation; resetWebEnvironment() before it goes.
void installWebEnvironment(ClientCore& core);
void resetWebEnvironment();

}  // namespace qkl

#endif  // QKL_APP_WEBSETUP_H_
