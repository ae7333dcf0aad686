/*
 * Looks up the running QKLChannelCenter through RunningInstance under a fixed name.
 */
#include "channels/QKLChannelCenter.h"

#include "foundation/RunningInstance.h"

QKLChannelCenter& QKLChannelCenter::sharedInstance() {
  return qkl::RunningInstance<QKLChannelCenter>::get("QKLChannelCenter::sharedInstance");
}
