#ifndef QKL_ACTIVITY_ACTIVITYSERVICES_H_
#define QKL_ACTIVITY_ACTIVITYSERVICES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Signal.h"

class QKLClassInfo;
class QKLFeedManager;
class QKLMember;
class QKLUserInfo;

namespace qkl {

class ProtocolStruct;
class QKLActivityManager;
struct RgbImage;

// What the activity view models use, handed to each when it is made. The app fills it from the
// running core; the tour and tests fill what they need. A missing service leaves its action
// without effect (a missing sender fails every request), never a crash.
// Main thread only.
struct ActivityServices {
  using ResponseSignal = Signal<std::shared_ptr<ProtocolStruct>>;
  using ClassList = std::vector<std::shared_ptr<QKLClassInfo>>;
  using MemberList = std::vector<std::shared_ptr<QKLMember>>;

  // Sends one request to the message server; replies arrive on the main thread.
  std::function<ResponseSignal(std::shared_ptr<ProtocolStruct>)> sender;
  // The signed-in user, read at each use; none or nullptr: nobody.
  std::function<std::shared_ptr<QKLUserInfo>()> loginUser;
  std::shared_ptr<QKLActivityManager> manager;
  // The signed-in user's placeholder feeds and the feed channels; none: no placeholders.
  std::shared_ptr<QKLFeedManager> feeds;
  // The fakeIds of the post tasks that were given up.
  std::function<std::vector<std::string>()> givenUpPosts;
  // Sends a given-up post again, and drops a post's waiting tasks (its placeholder deleted); by
  // the placeholder's uuid.
  std::function<void(const std::string& uuid)> resendFakeFeed;
  std::function<void(const std::string& uuid)> removePostFeedTask;
  // The user's classes (with the graduated ones).
  std::function<Signal<ClassList>()> fetchClasses;
  // The classes of the school's receiver list, one member per class (userId: the class id).
  std::function<Signal<MemberList>()> fetchSchoolClasses;
  // Uploads a cover picture; its URL. None: the upload task of the queue.
  std::function<Signal<std::string>(const RgbImage&)> upload;
  std::function<void(const std::string& eventId, const std::map<std::string, std::string>& attributes)> statistic;
  // The clock for "now" on the phone (the dates of the edit form), in seconds since 1970; none:
  // the system clock.
  std::function<int64_t()> now;

  std::shared_ptr<QKLUserInfo> me() const { return loginUser ? loginUser() : nullptr; }
  int64_t myId() const;
  // The signed-in user's role; -1 for nobody.
  int32_t role() const;
  int64_t nowSeconds() const;
  ResponseSignal send(std::shared_ptr<ProtocolStruct> request) const;
  // The typed reply of `request`; a reply of another type ends with an error.
  template <class Reply>
  Signal<std::shared_ptr<Reply>> request(std::shared_ptr<ProtocolStruct> request) const {
    return send(std::move(request)).flattenMap([](const std::shared_ptr<ProtocolStruct>& value) {
      auto reply = std::dynamic_pointer_cast<Reply>(value);
      if (!reply) return Signal<std::shared_ptr<Reply>>::error(badReply());
      return Signal<std::shared_ptr<Reply>>::just(reply);
    });
  }
  Signal<std::string> uploadImage(const RgbImage& image) const;
  void record(const std::string& eventId, const std::map<std::string, std::string>& attributes = {}) const {
    if (statistic) statistic(eventId, attributes);
  }
  static Error badReply();
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_ACTIVITYSERVICES_H_
