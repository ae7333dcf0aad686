#ifndef QKL_FOUNDATION_SAMEENDS_H_
#define QKL_FOUNDATION_SAMEENDS_H_

#include <cstddef>
#include <utility>

namespace qkl {

// How many items `before` and `after` share at their start, and then, among those left, at
// their end: what stayed around the run that changed. `same(a, b)` compares an item of each.
template <typename Before, typename After, typename Same>
std::pair<size_t, size_t> sameEnds(const Before& before, const After& after, Same same) {
  size_t head = 0;
  while (head < before.size() && head < after.size() && same(before[head], after[head])) ++head;
  size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         same(before[before.size() - 1 - tail], after[after.size() - 1 - tail])) {
    ++tail;
  }
  return {head, tail};
}

template <typename Items>
std::pair<size_t, size_t> sameEnds(const Items& before, const Items& after) {
  return sameEnds(before, after, [](const auto& a, const auto& b) { return a == b; });
}

}  // namespace qkl

#endif  // QKL_FOUNDATION_SAMEENDS_H_
