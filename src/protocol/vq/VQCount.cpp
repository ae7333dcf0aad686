#include "protocol/vq/VqTypes.h"

// Always a VQCount with all five fields set; the texts are the source's values.
std::shared_ptr<VQCount> VQCount::copy() const {
  return VQCount::initWithKey(key(), type(), value(), content(), time());
}
