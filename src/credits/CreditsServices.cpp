#include "credits/CreditsServices.h"

#include "foundation/Error.h"

namespace qkl {

CreditsServices::ResponseSignal CreditsServices::send(std::shared_ptr<ProtocolStruct> request) const {
  if (!sender) return ResponseSignal::error(Error{kAppErrorDomain, -1, "no session", {}});
  return sender(std::move(request));
}

}  // namespace qkl
