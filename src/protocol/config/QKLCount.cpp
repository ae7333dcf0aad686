#include "protocol/config/ConfigTypes.h"

// Every field of the copy is set, whatever the source's flags were.
std::shared_ptr<QKLCount> QKLCount::copy() const {
  return QKLCount::initWithType(type(), value(), msgId(), content(), time());
}
