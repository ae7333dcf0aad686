/*
 * Answers for services that are absent: role() gives -1 when nobody is signed in, and send()
 * returns a failed signal instead of calling an empty function.
 */
#include "news/NewsServices.h"

#include "foundation/Error.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl {

Error badNewsReply() { return Error{kAppErrorDomain, -1, "unexpected reply", {}}; }

int32_t NewsServices::role() const {
  std::shared_ptr<QKLUserInfo> user = me();
  return user ? user->role() : -1;
}

NewsServices::ResponseSignal NewsServices::send(std::shared_ptr<ProtocolStruct> request) const {
  if (!sender) return ResponseSignal::error(Error{kAppErrorDomain, -1, "no session", {}});
  return sender(std::move(request));
}

}  // namespace qkl
