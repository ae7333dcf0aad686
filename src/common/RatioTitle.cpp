/*
 * Rounds up before printing, so 0.99491 becomes 99.50 and reads "100%".
 */
#include "common/RatioTitle.h"

#include <cmath>
#include <cstdio>

namespace qkl {

std::string ratioTitle(double ratio) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f%%", std::ceil(ratio * 10000) / 100);
  return text;
}

}  // namespace qkl
