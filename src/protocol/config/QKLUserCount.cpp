#include "protocol/config/ConfigTypes.h"

// msgType and msg are set in the copy even when the source's were not; pushKey is left out.
std::shared_ptr<QKLUserCount> QKLUserCount::copy() const {
  auto count = std::make_shared<QKLUserCount>();
  count->setMsgType(msgType());
  count->setMsg(msg() ? msg()->copy() : nullptr);
  return count;
}
