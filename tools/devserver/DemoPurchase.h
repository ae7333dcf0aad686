#ifndef QKL_TOOLS_DEVSERVER_DEMOPURCHASE_H_
#define QKL_TOOLS_DEVSERVER_DEMOPURCHASE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace qkl::devserver {

class MessageServer;

// What opens each service the demo buy page sells, for one user.
struct PurchaseOpeners {
  std::function<void(int64_t userId)> base;    // notices, homework and behaviour reports
  std::function<void(int64_t userId)> review;  // the homework review service
};

// The demo purchase of `service` ("base" or "review") by the user of the message server's session
// `token`: opens it and answers true with the page's text, or false with the reason (an unknown
// session or service). Nothing is paid.
std::pair<bool, std::string> demoPurchase(const MessageServer& server, const std::string& token,
                                          const std::string& service, const PurchaseOpeners& open);

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_DEMOPURCHASE_H_
