#ifndef QKL_COMMON_EMOTIONSMODULE_H_
#define QKL_COMMON_EMOTIONSMODULE_H_

#include <map>
#include <string>
#include <vector>

namespace qkl {

// The emoji of the emotion keyboard, in keyboard order. The keyboard inserts the characters
// themselves: texts carry emoji as ordinary characters, and no emotion has a name.
// Made once on first use and never released; immutable afterwards, so any thread may read it.
class EmotionsModule {
 public:
  static const EmotionsModule& shareInstance();

  // The 87 emoji (UTF-8), each one code point without a variation selector.
  const std::vector<std::string>& emotions() const { return emotions_; }
  // Each emoji's length in UTF-16 units (1 or 2). A string not on the keyboard has no entry.
  const std::map<std::string, int>& emotionLength() const { return emotionLength_; }

 private:
  EmotionsModule();

  std::vector<std::string> emotions_;
  std::map<std::string, int> emotionLength_;
};

}  // namespace qkl

#endif  // QKL_COMMON_EMOTIONSMODULE_H_
