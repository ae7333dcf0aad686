#ifndef QKL_COURSE_COURSEINTRODUCE_H_
#define QKL_COURSE_COURSEINTRODUCE_H_

#include <optional>
#include <string>

#include "common/QKLLinkTextAddition.h"

class QKLUserInfo;

namespace qkl {

// The introduction above a lesson list: "[tab]" becomes seven spaces, every "[name]" the user's
// nickname followed by the role tail, and the first of them links to the user's page
// ("qkl://user?userId=N"), tappable for every role but the visitor's. Ranges count UTF-16 units.
struct CourseIntroduce {
  std::string text;
  // The name's link; none without "[name]" or for a visitor.
  std::optional<LabelLink> link;

  // None for an empty text (the header then keeps what it shows).
  static std::optional<CourseIntroduce> make(const std::string& introduce, const QKLUserInfo* user);
};

}  // namespace qkl

#endif  // QKL_COURSE_COURSEINTRODUCE_H_
