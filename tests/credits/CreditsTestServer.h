#ifndef QKL_TESTS_CREDITS_CREDITSTESTSERVER_H_
#define QKL_TESTS_CREDITS_CREDITSTESTSERVER_H_

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devserver/credits/CreditsService.h"
#include "foundation/Error.h"
#include "foundation/ErrorReason.h"
#include "foundation/Signal.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/common/ProtocolStruct.h"

namespace qkl::testing {

inline constexpr int64_t kCreditTeacher = 20001;
inline constexpr int64_t kCreditStaff = 20003;
inline constexpr int64_t kCreditParent = 20011;

// The development server's credits service behind a sender that holds each request until the
// test answers it, so a test decides when and in which order replies arrive. Replies are the
// service's own, encoded and decoded as the transport does; a refusal arrives as the error the
// transport makes of it (its message as the display text).
class HeldCreditsServer {
 public:
  struct Pending {
    std::shared_ptr<ProtocolStruct> request;
    Subscriber<std::shared_ptr<ProtocolStruct>> subscriber;
    bool cancelled = false;
  };

  explicit HeldCreditsServer(int64_t userId = kCreditTeacher) : userId_(userId) {
    devserver::CreditsService::Options options;
    options.userInfo = [](int64_t id) -> std::shared_ptr<QKLUserInfo> {
      static const std::map<int64_t, int32_t> kRoles = {{20001, 1}, {20003, 3}, {20011, 0}, {20031, 7}};
      auto found = kRoles.find(id);
      if (found == kRoles.end()) return nullptr;
      auto user = std::make_shared<QKLUserInfo>();
      user->setUserId(id);
      user->setRole(found->second);
      return user;
    };
    service_ = std::make_unique<devserver::CreditsService>(options);
  }

  void signInAs(int64_t userId) { userId_ = userId; }
  devserver::CreditsService& service() { return *service_; }

  std::function<Signal<std::shared_ptr<ProtocolStruct>>(std::shared_ptr<ProtocolStruct>)> sender() {
    return [this](std::shared_ptr<ProtocolStruct> request) {
      return Signal<std::shared_ptr<ProtocolStruct>>::create(
          [this, request](const Subscriber<std::shared_ptr<ProtocolStruct>>& s) {
            auto pending = std::make_shared<Pending>(Pending{request, s, false});
            pending_.push_back(pending);
            sent.push_back(request);
            return Disposable([pending] { pending->cancelled = true; });
          });
    };
  }

  size_t pendingCount() const { return pending_.size(); }
  // Answers the held request at `index` (0: the oldest); false when it had been cancelled.
  bool answer(size_t index = 0) {
    std::shared_ptr<Pending> pending = take(index);
    if (pending->cancelled) return false;
    auto reply = service_->asService()(pending->request->command(), pending->request->encode(), userId_);
    if (!reply) {
      pending->subscriber.sendError(Error{kAppErrorDomain, -9404, "unknown request", {}});
    } else if (reply->code != 0) {
      pending->subscriber.sendError(errorWithCode(reply->code, reply->message));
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

  int64_t userId_;
  std::unique_ptr<devserver::CreditsService> service_;
  std::deque<std::shared_ptr<Pending>> pending_;
};

}  // namespace qkl::testing

#endif  // QKL_TESTS_CREDITS_CREDITSTESTSERVER_H_
