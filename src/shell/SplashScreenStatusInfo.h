#ifndef QKL_SHELL_SPLASHSCREENSTATUSINFO_H_
#define QKL_SHELL_SPLASHSCREENSTATUSINFO_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/KeyedArchiveValue.h"

namespace qkl {

// What the client knows of one splash: whether its image file is in place and when it was last
// shown (seconds since 1970; none: never). Archived as an object with the fields "SplashId",
// "ImgReady" and "LatestShowTime".
struct SplashScreenStatusInfo {
  static constexpr const char* kClassName = "SplashScreenStatusInfo";

  int64_t splashId = 0;
  bool imgReady = false;
  std::optional<double> latestShowTime;

  ArchiveValue archived() const;
  // None when `value` is not such an object.
  static std::optional<SplashScreenStatusInfo> fromArchive(const ArchiveValue& value);

  // A list of them; entries that do not decode are skipped.
  static ArchiveValue archivedList(const std::vector<SplashScreenStatusInfo>& list);
  static std::vector<SplashScreenStatusInfo> listFromArchive(const ArchiveValue& value);
};

}  // namespace qkl

#endif  // QKL_SHELL_SPLASHSCREENSTATUSINFO_H_
