#ifndef QKL_COMMON_LINKNAVIGATOR_H_
#define QKL_COMMON_LINKNAVIGATOR_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace qkl {

// Opens the links that views tap: the app's own "qkl://" routes, layout links, web addresses and
// "telprompt://" numbers. The application shell's scheme navigator implements it and installs
// itself with setSharedNavigator(); until then taps open nothing.
// Thread rule: openURL() on the main thread; the accessors from any thread.
class LinkNavigator {
 public:
  virtual ~LinkNavigator() = default;

  virtual void openURL(const std::string& url) = 0;

  // The running navigator, or nullptr.
  static std::shared_ptr<LinkNavigator> sharedNavigator();
  static void setSharedNavigator(std::shared_ptr<LinkNavigator> navigator);
};

// Records named statistics events (ids such as "30000_05"). The shell's statistics manager
// implements it and installs itself; until then events are dropped.
class StatisticRecorder {
 public:
  virtual ~StatisticRecorder() = default;

  virtual void event(const std::string& eventId, const std::map<std::string, std::string>& attributes) = 0;

  static std::shared_ptr<StatisticRecorder> shared();
  static void setShared(std::shared_ptr<StatisticRecorder> recorder);
};

}  // namespace qkl

#endif  // QKL_COMMON_LINKNAVIGATOR_H_
