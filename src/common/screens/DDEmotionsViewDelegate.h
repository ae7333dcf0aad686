#ifndef QKL_COMMON_SCREENS_DDEMOTIONSVIEWDELEGATE_H_
#define QKL_COMMON_SCREENS_DDEMOTIONSVIEWDELEGATE_H_

#include <string>

namespace qkl {

// What the emotion keyboard tells the input that installed it.
class DDEmotionsViewDelegate {
 public:
  virtual ~DDEmotionsViewDelegate() = default;
  virtual void insertEmojiFace(const std::string& emoji) = 0;
  virtual void deleteEmojiFace() = 0;
  virtual void emotionViewClickSendButton() = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_DDEMOTIONSVIEWDELEGATE_H_
