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

class QKLNews;
class QKLShare;
class QWidget;

namespace qkl {

class ScreenRegistry;
class TextMeasurer;
class ViewController;

// A news screen that shows one article record, shared with the screen that opened it, so that a
// change made on either is seen on both.
class NewsRecordHolder {
 public:
  virtual ~NewsRecordHolder() = default;
  // Before the view loads.
  virtual void setNews(std::shared_ptr<QKLNews> news) = 0;
};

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
  // Presents the share sheet over `host` for `item`: WeChat, moments, QQ, Qzone and, when
  // `classCircle`, the class circle. `chosen` gets the chosen target's name ("微信", "朋友圈",
  // "QQ", "QQ空间", "班级圈"); a cancelled sheet calls nothing. The result keeps the sheet alive.
  // None: no sheet.
  std::function<std::shared_ptr<void>(std::shared_ptr<QKLShare> item, bool classCircle, QWidget* host,
                                      std::function<void(const std::string& target)> chosen)>
      presentShare;
  // The application's name, as the question screen tells it.
  std::string appName;
  // Where the screens make one another and the screens of other subsystems; the registration
  // sets it.
  ScreenRegistry* screens = nullptr;

  QKLTopicCollectionViewModel::Services topicServices() const;
  // A new screen of `className`; the update page for one this build lacks.
  std::shared_ptr<ViewController> instantiate(const std::string& className) const;
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_NEWSSCREENSERVICES_H_
