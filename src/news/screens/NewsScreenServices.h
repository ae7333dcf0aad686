#ifndef QKL_NEWS_SCREENS_NEWSSCREENSERVICES_H_
#define QKL_NEWS_SCREENS_NEWSSCREENSERVICES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/QKLTopicCollectionViewModel.h"
#include "common/screens/BannerStrip.h"
#include "news/NewsServices.h"

class QWidget;

namespace qkl {

class ScreenRegistry;
class TextMeasurer;
class ViewController;

// What the news screens use, handed to each when the registry makes it. A missing service
// leaves its part out (no banner maker: no banners), never a crash. Main thread only.
struct NewsScreenServices {
  NewsServices model;
  // Measures the rows' texts; none: texts of no height.
  std::shared_ptr<const TextMeasurer> measurer;
  // The banner strips; none: no banners.
  BannerStripMaker makeBanner;
  // Records the entry event of a link (the statistics' eventWithJumpUrl).
  std::function<void(const std::string& jumpUrl, const std::map<std::string, std::string>& attributes)> jumpEvent;
  // Page timing of the statistics: scheduled when a list comes on screen, cancelled when it goes.
  std::function<void(const std::string& eventId)> pageEvent;
  std::function<void(const std::string& eventId)> cancelPageEvent;
  // Where the screens make one another and the screens of other subsystems; the registration
  // sets it.
  ScreenRegistry* screens = nullptr;

  QKLTopicCollectionViewModel::Services topicServices() const;
  // A new screen of `className`; the update page for one this build lacks.
  std::shared_ptr<ViewController> instantiate(const std::string& className) const;
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_NEWSSCREENSERVICES_H_
