#ifndef QKL_CIRCLE_SCREENS_CIRCLESCREENSERVICES_H_
#define QKL_CIRCLE_SCREENS_CIRCLESCREENSERVICES_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "circle/CircleServices.h"
#include "circle/screens/FeedLayoutManager.h"
#include "foundation/Channel.h"

namespace qkl {

class PhotoPicker;
class ScreenRegistry;
class ViewController;

// What the class circle's screens use beyond the models' services, filled by the app (and the
// tour and tests with what they need). A missing service leaves its part out.
// Main thread only.
struct CircleScreenServices {
  CircleServices models;
  // What the feed rows use (their services, shared by all rows).
  std::shared_ptr<const FeedRowServices> rows;
  // Photos from the desktop's picture folder.
  std::shared_ptr<PhotoPicker> photos;
  // Re-taps of a tab (its index).
  const Channel<std::optional<uint64_t>>* doubleTaps = nullptr;
  // The header's banner strip (type 0), or nullptr without one.
  std::function<std::shared_ptr<QWidget>()> makeBanner;
  // A page event that starts when a screen shows and is cancelled when it goes.
  std::function<void(const std::string& eventId)> pageEvent;
  std::function<void(const std::string& eventId)> cancelPageEvent;
};

// Registers the class circle's screens under their class names.
void registerCircleScreens(ScreenRegistry& registry, const CircleScreenServices& services);

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_CIRCLESCREENSERVICES_H_
