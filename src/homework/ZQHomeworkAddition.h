#ifndef QKL_HOMEWORK_ZQHOMEWORKADDITION_H_
#define QKL_HOMEWORK_ZQHOMEWORKADDITION_H_

#include <cstdint>
#include <optional>
#include <string>

class ZQHomework;

namespace qkl {

// The text of a homework's review state: 0 "分配老师中" through 9 "被删除"; none for any other
// code (the screens then show no state).
std::optional<std::string> getStateString(int32_t state);
std::optional<std::string> getStateString(const ZQHomework& homework);

}  // namespace qkl

#endif  // QKL_HOMEWORK_ZQHOMEWORKADDITION_H_
