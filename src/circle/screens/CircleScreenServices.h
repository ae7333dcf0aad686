#ifndef QKL_CIRCLE_SCREENS_CIRCLESCREENSERVICES_H_
#define QKL_CIRCLE_SCREENS_CIRCLESCREENSERVICES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "circle/CircleServices.h"
#include "common/screens/FeedLayoutManager.h"
#include "common/QKLTopicCollectionViewModel.h"
#include "common/screens/BannerStrip.h"
#include "foundation/Channel.h"

namespace qkl {

class PhotoPicker;
class ScreenRegistry;
class UserDefaults;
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
  // The header's banner strips; none: no banner.
  BannerStripMaker makeBanner;
  // Records the entry event of a link (the statistics' eventWithJumpUrl).
  std::function<void(const std::string& jumpUrl, const std::map<std::string, std::string>& attributes)> jumpEvent;
  // The header's topic grid; without a sender the grid is left out (its place has height 0).
  QKLTopicCollectionViewModel::Services topics;
  // Where the one-time feature guides remember what they showed; none: no guide.
  UserDefaults* userDefaults = nullptr;
  // A page event that starts when a screen shows and is cancelled when it goes.
  std::function<void(const std::string& eventId)> pageEvent;
  std::function<void(const std::string& eventId)> cancelPageEvent;
};

// The feed rows' services with the models' feed channels, drafts and user where the rows' own
// leave them out (what a tap on a comment uses).
FeedRowServices rowServicesOf(const CircleScreenServices& services);

// Registers the class circle's screens under their class names.
void registerCircleScreens(ScreenRegistry& registry, const CircleScreenServices& services);

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_CIRCLESCREENSERVICES_H_
