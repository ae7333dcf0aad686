/*
 * Plays the network between the activity models and the development server's activity service. A
 * request sent through sender() is parked in a queue, and answer() later takes it by position, has
 * the service handle it as the user signed in at that moment, and decodes the reply for the
 * subscriber. fail() ends a parked request without asking the service, and call() bypasses the
 * queue. Models and service read the same clock, so moving now affects both.
 */
#ifndef QKL_TESTS_ACTIVITY_ACTIVITYTESTSERVER_H_
#define QKL_TESTS_ACTIVITY_ACTIVITYTESTSERVER_H_

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "activity/ActivityServices.h"
#include "activity/QKLActivityManager.h"
#include "devserver/circle/ActivityService.h"
#include "foundation/Error.h"
#include "foundation/Signal.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/common/ProtocolStruct.h"

namespace qkl::testing {

inline constexpr int64_t kNow = 1700000000;
inline constexpr int64_t kTeacher = 20001;      // classes 301 and 302
inline constexpr int64_t kParentOf302 = 20002;  // class 302
inline constexpr int64_t kStaff = 20003;
inline constexpr int64_t kParentOf301 = 20011;  // class 301

// The development server's activity service behind a sender that holds each request until the
// test answers it, with a few demo users and classes and posts of the test's own.
class ActivityTestServer {
 public:
  struct Pending {
    // Shared between the queue and the Disposable, so a cancellation can still be recorded after
    // the entry has left the queue.
    std::shared_ptr<ProtocolStruct> request;
    Subscriber<std::shared_ptr<ProtocolStruct>> subscriber;
    bool cancelled = false;
  };

  explicit ActivityTestServer(int64_t userId = kTeacher) : userId_(userId) {
    // The callbacks capture this, so the object must stay at its address for as long as the
    // service or a model uses them.
    devserver::ActivityService::Options options;
    options.userInfo = [](int64_t id) { return userInfo(id); };
    options.classesOf = [](int64_t id) {
      std::vector<std::shared_ptr<QKLClassInfo>> out;
      for (int64_t classId : classIdsOf(id)) out.push_back(classInfo(classId));
      return out;
    };
    options.classInfo = [](int64_t classId) { return classInfo(classId); };
    // Copies posts as they stand when the service asks, so a test can add a post after
    // construction.
    options.circlePosts = [this](int64_t) { return posts; };
    options.now = [this] { return now; };
    service_ = std::make_unique<devserver::ActivityService>(options);
  }

  void signInAs(int64_t userId) { userId_ = userId; }
  int64_t userId() const { return userId_; }
  devserver::ActivityService& service() { return *service_; }

  static std::vector<int64_t> classIdsOf(int64_t id) {
    switch (id) {
      case kTeacher: return {301, 302};
      case kParentOf302: return {302};
      case kParentOf301: return {301};
      default: return {};
    }
  }
  static std::shared_ptr<QKLClassInfo> classInfo(int64_t classId) {
    auto info = std::make_shared<QKLClassInfo>();
    info->setClassId(classId);
    // Any id other than 301 and 302 gets the third name, but just 303 is flagged as graduated.
    info->setClassName(classId == 301 ? "三年级一班" : classId == 302 ? "三年级二班" : "毕业班");
    info->setIsGraduate(classId == 303);
    return info;
  }
  static std::shared_ptr<QKLUserInfo> userInfo(int64_t id) {
    // Role, then nickname. Three users share a nickname, so a name alone does not identify a user
    // here.
    static const std::map<int64_t, std::pair<int32_t, std::string>> kUsers = {
        {kTeacher, {1, "王老师"}}, {kParentOf302, {0, "王老师"}}, {kStaff, {3, "王老师"}}, {kParentOf301, {0, "李妈妈"}}};
    auto found = kUsers.find(id);
    if (found == kUsers.end()) return nullptr;
    auto user = std::make_shared<QKLUserInfo>();
    user->setUserId(id);
    user->setRole(found->second.first);
    user->setNickName(found->second.second);
    return user;
  }

  // Services as the signed-in user sees them (read at each use).
  ActivityServices services() {
    ActivityServices s;
    s.sender = sender();
    s.loginUser = [this] { return userInfo(userId_); };
    // The same manager object is handed to each model, so a test subscribed to manager sees what
    // the models broadcast.
    s.manager = manager;
    s.now = [this] { return now; };
    return s;
  }

  std::function<Signal<std::shared_ptr<ProtocolStruct>>(std::shared_ptr<ProtocolStruct>)> sender() {
    return [this](std::shared_ptr<ProtocolStruct> request) {
      return Signal<std::shared_ptr<ProtocolStruct>>::create([this, request](const Subscriber<std::shared_ptr<ProtocolStruct>>& s) {
        auto pending = std::make_shared<Pending>(Pending{request, s, false});
        pending_.push_back(pending);
        sent.push_back(request);
        // Cancelling just marks the entry. It keeps its place, so the indexes of the other parked
        // requests do not shift, and pendingCount() still counts it.
        return Disposable([pending] { pending->cancelled = true; });
      });
    };
  }

  size_t pendingCount() const { return pending_.size(); }
  // The service's answer to `request` from the signed-in user: its code (0: success) and body.
  devserver::MessageServer::ServiceReply call(const std::shared_ptr<ProtocolStruct>& request) {
    auto reply = service_->handle(request->command(), request->encode(), userId_);
    // The service returned nothing for this command, which differs from a refusal; the code marks
    // that case for tests.
    if (!reply) return {-9404, "not served", nullptr};
    return *reply;
  }
  bool answer(size_t index = 0) {
    auto pending = pending_.at(index);
    // Removed before the subscriber is called, because its callback may send another request and
    // change the queue.
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
    // A cancelled request never reaches the service, so it has no effect there.
    if (pending->cancelled) return false;
    auto reply = call(pending->request);
    if (reply.code != 0) {
      pending->subscriber.sendError(Error{kAppErrorDomain, reply.code, reply.message, {}});
    } else {
      auto decoded = pending->request->newResponse();
      // The round trip through bytes gives the model an object of its own, as a real connection
      // would.
      decoded->decode(reply.body->encode());
      pending->subscriber.sendNext(decoded);
      pending->subscriber.sendCompleted();
    }
    return true;
  }
  // Also answers requests that are sent while earlier ones are being answered.
  void answerAll() {
    while (!pending_.empty()) answer(0);
  }
  void fail(size_t index, Error error) {
    auto pending = pending_.at(index);
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
    if (!pending->cancelled) pending->subscriber.sendError(error);
  }
  template <class T>
  std::shared_ptr<T> last() const {
    // Newest first, over answered, failed and cancelled requests alike; null if none has type T.
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (auto typed = std::dynamic_pointer_cast<T>(*it)) return typed;
    }
    return nullptr;
  }

  std::vector<std::shared_ptr<ProtocolStruct>> sent;
  std::vector<devserver::ActivityService::Options::Post> posts;
  int64_t now = kNow;
  std::shared_ptr<QKLActivityManager> manager = std::make_shared<QKLActivityManager>();

 private:
  int64_t userId_;
  std::unique_ptr<devserver::ActivityService> service_;
  std::deque<std::shared_ptr<Pending>> pending_;
};

}  // namespace qkl::testing

#endif  // QKL_TESTS_ACTIVITY_ACTIVITYTESTSERVER_H_
