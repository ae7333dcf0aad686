#ifndef QKL_CREDITS_CREDITSSERVICES_H_
#define QKL_CREDITS_CREDITSSERVICES_H_

#include <functional>
#include <memory>

#include "foundation/Signal.h"

namespace qkl {

class ProtocolStruct;

// What the credit view models use, handed to each when it is made. The app fills it from the
// running core; the tour and tests fill what they need. Without a sender every request fails.
// Main thread only.
struct CreditsServices {
  using ResponseSignal = Signal<std::shared_ptr<ProtocolStruct>>;
  // Sends one request to the message server; replies arrive on the main thread.
  std::function<ResponseSignal(std::shared_ptr<ProtocolStruct>)> sender;

  ResponseSignal send(std::shared_ptr<ProtocolStruct> request) const;
};

}  // namespace qkl

#endif  // QKL_CREDITS_CREDITSSERVICES_H_
