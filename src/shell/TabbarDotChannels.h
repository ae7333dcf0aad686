#ifndef QKL_SHELL_TABBARDOTCHANNELS_H_
#define QKL_SHELL_TABBARDOTCHANNELS_H_

#include <cstdint>
#include <optional>

#include "foundation/Channel.h"
#include "shell/TabbarDotModel.h"

// What the main tab bar needs of the unread counts: the dots to show and where to report a
// re-tapped tab. The push manager implements it; tab-bar tests script their own channels.
//
// remoteNoticeTabbar(): the counts side sends the dots on the leading terminal; the tab bar
// listens on the following terminal, which hands the latest dots to a new listener (send
// nullptr on the leading terminal first to skip a stale value, then ignore nullptr).
// doubleTapTabbar(): the tab bar sends the index of a re-tapped tab on the leading terminal;
// screens listen on the following terminal.
// Thread rule: main thread.
class TabbarDotChannels {
 public:
  virtual ~TabbarDotChannels() = default;

  virtual const qkl::Channel<TabbarDotModels>& remoteNoticeTabbar() const = 0;
  virtual const qkl::Channel<std::optional<uint64_t>>& doubleTapTabbar() const = 0;
};

#endif  // QKL_SHELL_TABBARDOTCHANNELS_H_
