#ifndef QKL_CHAT_SESSIONCOUNTSOURCE_H_
#define QKL_CHAT_SESSIONCOUNTSOURCE_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "protocol/vq/VqTypes.h"

namespace qkl {

// The push manager's unread counts as the messages tab reads them: the counts of one key, the
// combined notice record, the plugin count channel and the tab dots. The application hands in an
// adapter over the push manager; tests script one.
// Main thread only.
class SessionCountSource {
 public:
  using Counts = std::shared_ptr<std::vector<std::shared_ptr<VQCount>>>;

  virtual ~SessionCountSource() = default;

  // The stored counts of `key`; nullptr or empty when there are none.
  virtual Counts fetchUserCountWithKey(const std::string& key) const = 0;
  // The class and school notices' counts in one record; nullptr when there are none.
  virtual std::shared_ptr<VQCount> totalNoticeCount() const = 0;
  // Makes `count` the only record held for its key (nothing for none).
  virtual void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& count) = 0;
  // A full count sync with the service.
  virtual void syncPush() = 0;
  // Recomputes the tab bar's dots.
  virtual void noticeTabbarToUpdateRedDot() = 0;
  // The last list of one key's counts at once, then every new list (nullptr may come).
  virtual Signal<Counts> remoteNoticePluginFeed() const = 0;
  // Clears the counts of `key` here and on the service.
  virtual void clearPluginKey(const std::string& key) = 0;
};

}  // namespace qkl

#endif  // QKL_CHAT_SESSIONCOUNTSOURCE_H_
