#ifndef QKL_COMMON_RATIOTITLE_H_
#define QKL_COMMON_RATIOTITLE_H_

#include <string>

namespace qkl {

// The percentage in the middle of a ratio ring: the ratio raised to the next hundredth of a
// percent, then written without decimals (0.12341 gives "12%", 0.99999 "100%").
std::string ratioTitle(double ratio);

}  // namespace qkl

#endif  // QKL_COMMON_RATIOTITLE_H_
