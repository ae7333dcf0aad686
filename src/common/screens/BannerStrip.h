#ifndef QKL_COMMON_SCREENS_BANNERSTRIP_H_
#define QKL_COMMON_SCREENS_BANNERSTRIP_H_

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace qkl {

// A strip of banners that a feature's screen shows but does not own the making of (the shell
// makes it): its view, how to fetch its banners (`done` runs once they arrived or failed) and how
// many it holds.
struct BannerStrip {
  QWidget* view = nullptr;
  std::function<void(std::function<void()> done)> fetch;
  std::function<int64_t()> count;
  // Starts the strip's scroll timer afresh (a screen that shows the strip again); none: nothing.
  std::function<void()> resetTimer;
};

// Makes the strip of banner position `type`; `touched` is told the link of a tapped banner after
// the strip opened it.
using BannerStripMaker = std::function<BannerStrip(uint64_t type, std::function<void(const std::string& jumpUrl)> touched)>;

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_BANNERSTRIP_H_
