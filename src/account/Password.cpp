/*
 * Compares each byte with explicit ASCII ranges, so the locale plays no part and any byte of a
 * multi-byte UTF-8 character fails.
 */
#include "account/Password.h"

namespace qkl {

bool validatePassword(std::string_view text) {
  for (const char c : text) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) return false;
  }
  return true;
}

}  // namespace qkl
