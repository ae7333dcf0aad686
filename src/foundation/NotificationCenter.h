#ifndef QKL_FOUNDATION_NOTIFICATIONCENTER_H_
#define QKL_FOUNDATION_NOTIFICATIONCENTER_H_

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Disposable.h"
#include "foundation/Signal.h"

namespace qkl {

// The application's life-cycle announcements.
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

using NotificationUserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  NotificationUserInfo userInfo;
};

// A bus of named notifications between parts of the client that do not know each other.
// post() calls the observers of the name synchronously on the posting thread, in the order they
// were added; an observer removed meanwhile (even by another observer of the same post) is not
// called again.
// Thread-safe.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The process-wide center.
  static NotificationCenter& defaultCenter();

  // Calls `handler` for every notification named `name` (every notification when `name` is
  // empty) until the returned token is disposed or passed to removeObserver().
  Disposable addObserver(const std::string& name, Handler handler);
  void removeObserver(const Disposable& token) { token.dispose(); }

  void post(const std::string& name, NotificationUserInfo userInfo = {});

  // The notifications named `name`, for as long as the subscription lasts. Never completes.
  Signal<Notification> notifications(const std::string& name);

 private:
  struct Entry;
  struct State;
  static Disposable add(const std::shared_ptr<State>& state, const std::string& name, Handler handler);
  std::shared_ptr<State> state_;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_NOTIFICATIONCENTER_H_
