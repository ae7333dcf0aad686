#ifndef QKL_APP_APPOPTIONS_H_
#define QKL_APP_APPOPTIONS_H_

#include <optional>
#include <string>
#include <vector>

namespace qkl {

// The command line of qkl:
//   qkl [--server URL]... [--data-dir DIR] [--offscreen-exit-after-first-frame] [qkl://LINK]
// --server names a message-server address (repeatable; default: the configured list); the
// account service and object storage come from the configuration (QKL_RESOURCE_DIR).
// --offscreen-exit-after-first-frame prints the start-up figures once the first frame is painted
// (reportFirstFrameAndQuit()) and quits: the start-up benchmark's mode.
struct AppOptions {
  std::vector<std::string> servers;
  std::optional<std::string> dataDir;
  std::optional<std::string> link;
  bool exitAfterFirstFrame = false;

  // None (and `error` set) for an unknown option or a missing value.
  static std::optional<AppOptions> parse(const std::vector<std::string>& arguments, std::string* error);
};

}  // namespace qkl

#endif  // QKL_APP_APPOPTIONS_H_
