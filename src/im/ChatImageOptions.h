#ifndef QKL_IM_CHATIMAGEOPTIONS_H_
#define QKL_IM_CHATIMAGEOPTIONS_H_

#include "im/ImTypes.h"

// The JPEG quality with which the IM client stores and sends a chat image (0 to 1).
class ChatImageOptions : public qkl::ImImageOptions {
 public:
  double compressionQuality() const override { return compressionQuality_; }
  void setCompressionQuality(double quality) { compressionQuality_ = quality; }

 private:
  double compressionQuality_ = 0;
};

#endif  // QKL_IM_CHATIMAGEOPTIONS_H_
