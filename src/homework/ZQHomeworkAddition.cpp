/*
 * Maps a numeric homework state to its display text by indexing a fixed table, so the order of the
 * entries is the mapping.
 */
#include "homework/ZQHomeworkAddition.h"

#include <array>

#include "protocol/zq/ZqTypes.h"

namespace qkl {

std::optional<std::string> getStateString(int32_t state) {
  static constexpr std::array<const char*, 10> kTexts = {"分配老师中", "批改中", "批改完成", "追问中", "已采纳",
                                                         "已拒绝",     "仲裁中", "仲裁完毕", "被举报", "被删除"};
  // Checked while still signed: cast first, -1 would become a huge index.
  if (state < 0 || state >= static_cast<int32_t>(kTexts.size())) return std::nullopt;
  return kTexts[static_cast<size_t>(state)];
}

std::optional<std::string> getStateString(const ZQHomework& homework) { return getStateString(homework.state()); }

}  // namespace qkl
