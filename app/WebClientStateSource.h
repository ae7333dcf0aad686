#ifndef QKL_APP_WEBCLIENTSTATESOURCE_H_
#define QKL_APP_WEBCLIENTSTATESOURCE_H_

#include "web/WebEnvironment.h"

class ClientCore;

namespace qkl {

// The browser's view of the running client: the signed-in user, the cookie's token, the
// configured application id and key, and the bundle's version, read at each call.
// REQUIRES: `core` outlives the source.
WebEnvironment::StateSource webClientStateSource(ClientCore& core);

// The merchant ids of the configuration; allowed and open-platform hosts stay as `base` has them.
WebSettings webSettingsFromConfig(WebSettings base);

}  // namespace qkl

#endif  // QKL_APP_WEBCLIENTSTATESOURCE_H_
