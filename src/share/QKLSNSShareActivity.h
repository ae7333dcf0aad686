#ifndef QKL_SHARE_QKLSNSSHAREACTIVITY_H_
#define QKL_SHARE_QKLSNSSHAREACTIVITY_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/circle/CircleTypes.h"

namespace qkl {

// One target of the share sheet, prepared with the sheet's one item.
// Main thread only.
class QKLSNSShareActivity : public std::enable_shared_from_this<QKLSNSShareActivity> {
 public:
  virtual ~QKLSNSShareActivity() = default;

  // True when `items` is not empty and its first element is a share item.
  static bool canPerformWithActivityItems(const std::vector<std::shared_ptr<qkl::ProtocolStruct>>& items);
  // `share` becomes the first element. REQUIRES: canPerformWithActivityItems(items).
  void prepareWithActivityItems(const std::vector<std::shared_ptr<qkl::ProtocolStruct>>& items);
  const std::shared_ptr<QKLShare>& share() const { return share_; }

  virtual std::string activityType() const = 0;
  virtual std::string activityTitle() const = 0;
  // The asset name of the target's icon.
  virtual std::string activityImage() const = 0;
  // The target's name in the sharing screens' statistics events.
  virtual std::string eventName() const = 0;
  virtual void performActivity() = 0;

  // Called with true when the target has done its part.
  void setDidFinish(std::function<void(bool)> block) { didFinish_ = std::move(block); }

 protected:
  void activityDidFinish(bool completed) {
    if (didFinish_) didFinish_(completed);
  }
  // Hands the item to the share manager for `platform`, then reports itself finished.
  void shareTo(const std::string& platform);

 private:
  std::shared_ptr<QKLShare> share_;
  std::function<void(bool)> didFinish_;
};

}  // namespace qkl

#endif  // QKL_SHARE_QKLSNSSHAREACTIVITY_H_
