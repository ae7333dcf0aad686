#ifndef QKL_TESTS_NEWS_NEWSTESTSERVER_H_
#define QKL_TESTS_NEWS_NEWSTESTSERVER_H_

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devserver/news/NewsService.h"
#include "foundation/Error.h"
#include "foundation/Signal.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/common/ProtocolStruct.h"

namespace qkl::testing {

// The demo users the news tests sign in as.
inline constexpr int64_t kTeacher = 20001;
inline constexpr int64_t kParent = 20011;
inline constexpr int64_t kVisitor = 20031;

// The development server's news service behind a sender that holds each request until the test
// answers it, so a test decides the order in which replies arrive. Replies are the service's
// own, decoded as the transport would.
class HeldNewsServer {
 public:
  struct Pending {
    std::shared_ptr<ProtocolStruct> request;
    Subscriber<std::shared_ptr<ProtocolStruct>> subscriber;
    bool cancelled = false;
  };

  explicit HeldNewsServer(int64_t userId = 20001) : userId_(userId) {
    devserver::NewsService::Options options;
    options.userInfo = [this](int64_t id) { return userInfo(id); };
    options.now = 1700000000;
    service_ = std::make_unique<devserver::NewsService>(options);
  }

  void signInAs(int64_t userId) { userId_ = userId; }
  devserver::NewsService& service() { return *service_; }

  std::function<Signal<std::shared_ptr<ProtocolStruct>>(std::shared_ptr<ProtocolStruct>)> sender() {
    return [this](std::shared_ptr<ProtocolStruct> request) {
      return Signal<std::shared_ptr<ProtocolStruct>>::create([this, request](const Subscriber<std::shared_ptr<ProtocolStruct>>& s) {
        auto pending = std::make_shared<Pending>(Pending{request, s, false});
        pending_.push_back(pending);
        sent.push_back(request);
        return Disposable([pending] { pending->cancelled = true; });
      });
    };
  }

  size_t pendingCount() const { return pending_.size(); }
  // Answers the request at `index` of those still held (0: the oldest) as the service does;
  // false when it had been cancelled (nothing is delivered then).
  bool answer(size_t index = 0) {
    std::shared_ptr<Pending> pending = take(index);
    if (pending->cancelled) return false;
    auto reply = service_->asService()(pending->request->command(), pending->request->encode(), userId_);
    if (!reply) {
      pending->subscriber.sendError(Error{kAppErrorDomain, -9404, "unknown request", {}});
    } else if (reply->code != 0) {
      pending->subscriber.sendError(Error{kAppErrorDomain, reply->code, reply->message, {}});
    } else {
      auto decoded = pending->request->newResponse();
      decoded->decode(reply->body->encode());
      pending->subscriber.sendNext(decoded);
      pending->subscriber.sendCompleted();
    }
    return true;
  }
  void answerAll() {
    while (!pending_.empty()) answer(0);
  }
  void fail(size_t index, Error error) {
    std::shared_ptr<Pending> pending = take(index);
    if (!pending->cancelled) pending->subscriber.sendError(error);
  }

  template <class T>
  std::shared_ptr<T> last() const {
    return sent.empty() ? nullptr : std::dynamic_pointer_cast<T>(sent.back());
  }

  std::vector<std::shared_ptr<ProtocolStruct>> sent;

 private:
  std::shared_ptr<Pending> take(size_t index) {
    auto pending = pending_.at(index);
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
    return pending;
  }
  std::shared_ptr<QKLUserInfo> userInfo(int64_t id) const {
    static const std::map<int64_t, std::pair<int32_t, std::string>> kUsers = {
        {20001, {1, "王老师"}}, {20003, {3, "王老师"}}, {20011, {0, "李妈妈"}}, {20031, {7, "赵访客"}}};
    auto found = kUsers.find(id);
    if (found == kUsers.end()) return nullptr;
    auto user = std::make_shared<QKLUserInfo>();
    user->setUserId(id);
    user->setRole(found->second.first);
    user->setNickName(found->second.second);
    user->setSchoolName("阳光小学");
    return user;
  }

  int64_t userId_;
  std::unique_ptr<devserver::NewsService> service_;
  std::deque<std::shared_ptr<Pending>> pending_;
};

}  // namespace qkl::testing

#endif  // QKL_TESTS_NEWS_NEWSTESTSERVER_H_
