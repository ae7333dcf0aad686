#include "channels/QKLChannelCenter.h"

QKLChannelCenter& QKLChannelCenter::sharedInstance() {
  static QKLChannelCenter* const center = new QKLChannelCenter();
  return *center;
}
