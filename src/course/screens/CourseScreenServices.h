#ifndef QKL_COURSE_SCREENS_COURSESCREENSERVICES_H_
#define QKL_COURSE_SCREENS_COURSESCREENSERVICES_H_

#include <functional>
#include <map>
#include <string>

#include "common/screens/BannerStrip.h"
#include "course/CourseServices.h"

namespace qkl {

class UserDefaults;

// What the course screens use, handed to each when the registry makes it. A missing service
// leaves its part out, never a crash. Main thread only.
struct CourseScreenServices {
  CourseServices model;
  // The banner strips; none: no banners.
  BannerStripMaker makeBanner;
  // Records the entry event of a link (the statistics' eventWithJumpUrl).
  std::function<void(const std::string& jumpUrl, const std::map<std::string, std::string>& attributes)> jumpEvent;
  // Where the feature guide remembers that it was shown; none: no guide.
  UserDefaults* userDefaults = nullptr;
  // The screen's width in points (the program's window); none: 375.
  std::function<double()> screenWidth;

  double width() const { return screenWidth ? screenWidth() : 375; }
};

}  // namespace qkl

#endif  // QKL_COURSE_SCREENS_COURSESCREENSERVICES_H_
