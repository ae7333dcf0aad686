/*
 * Supplies a request sender that a test answers by hand, and builders for marks, papers and
 * reasons. Sending records the request and returns a signal that stays open; reply and fail then
 * settle the oldest open one.
 */
#ifndef QKL_TESTS_HOMEWORK_HOMEWORKTESTING_H_
#define QKL_TESTS_HOMEWORK_HOMEWORKTESTING_H_

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Subject.h"
#include "protocol/common/ProtocolStruct.h"
#include "protocol/zq/ZqTypes.h"

// A message server of the review tests: requests are kept, and answered or failed in order.
namespace qkl::testing {

class ReviewSender {
 public:
  using Response = std::shared_ptr<ProtocolStruct>;

  // The returned function captures this, so the ReviewSender must outlive it. It relies on copies
  // of a Subject sharing their subscribers: one copy waits in the queue while the caller listens
  // to the other.
  std::function<Signal<Response>(std::shared_ptr<ProtocolStruct>)> sender() {
    return [this](std::shared_ptr<ProtocolStruct> request) {
      requests.push_back(std::move(request));
      Subject<Response> reply;
      pending_.push_back(reply);
      return reply.signal();
    };
  }
  size_t pendingCount() const { return pending_.size(); }
  // Leaves the queue before sending, so a subscriber may send a new request from its callback.
  void reply(Response response) {
    Subject<Response> next = take();
    next.sendNext(response);
    next.sendCompleted();
  }
  void fail(Error error) { take().sendError(error); }
  // Null when nothing was sent and also when the newest request has another type.
  template <class T>
  std::shared_ptr<T> last() const {
    return requests.empty() ? nullptr : std::dynamic_pointer_cast<T>(requests.back());
  }

  std::vector<std::shared_ptr<ProtocolStruct>> requests;

 private:
  // Needs a pending request, since front on an empty deque is undefined.
  Subject<Response> take() {
    Subject<Response> next = pending_.front();
    pending_.pop_front();
    return next;
  }
  std::deque<Subject<Response>> pending_;
};

inline std::shared_ptr<ZQCheckMark> mark(int64_t id, int16_t state, double x = 0.5, double y = 0.5) {
  auto m = std::make_shared<ZQCheckMark>();
  m->setMarkId(id);
  m->setSeqId(id);
  auto point = std::make_shared<ZQPoint>();
  point->setX(x);
  point->setY(y);
  m->setPosition(point);
  m->setState(state);
  return m;
}

// Without marks the paper gets an empty list, not a null one.
inline std::shared_ptr<ZQPaper> paper(int64_t id, std::vector<std::shared_ptr<ZQCheckMark>> marks = {}) {
  auto p = std::make_shared<ZQPaper>();
  p->setPaperId(id);
  p->setImageURL("http://127.0.0.1/paper" + std::to_string(id) + ".jpg");
  p->setWidth(800);
  p->setHeight(600);
  p->setMarkList(std::make_shared<std::vector<std::shared_ptr<ZQCheckMark>>>(std::move(marks)));
  return p;
}

inline std::shared_ptr<ZQReason> reason(int32_t id, std::string content) {
  auto r = std::make_shared<ZQReason>();
  r->setReasonId(id);
  r->setContent(std::move(content));
  return r;
}

}  // namespace qkl::testing

#endif  // QKL_TESTS_HOMEWORK_HOMEWORKTESTING_H_
