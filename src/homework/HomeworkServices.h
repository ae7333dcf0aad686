#ifndef QKL_HOMEWORK_HOMEWORKSERVICES_H_
#define QKL_HOMEWORK_HOMEWORKSERVICES_H_

#include <functional>
#include <memory>

#include "foundation/Signal.h"
#include "protocol/common/ProtocolStruct.h"

namespace qkl {

class QKLHomeworkManager;

// What the review models use, handed to each when it is made. The app fills it from the running
// core; tests and the tour fill what they need. A missing sender fails each request with an
// error, never a crash.
// Main thread only.
struct HomeworkServices {
  using ResponseSignal = Signal<std::shared_ptr<ProtocolStruct>>;
  // Sends one request to the message server (the service session's sendHttpRequest); replies and
  // errors arrive on the main thread.
  std::function<ResponseSignal(std::shared_ptr<ProtocolStruct>)> send;
  std::shared_ptr<QKLHomeworkManager> hub;

  // `request` sent, its reply taken as a `Reply`; a reply of another kind fails as a bad server
  // response.
  template <class Reply>
  Signal<std::shared_ptr<Reply>> request(std::shared_ptr<ProtocolStruct> request) const;
};

Error badReplyError();

template <class Reply>
Signal<std::shared_ptr<Reply>> HomeworkServices::request(std::shared_ptr<ProtocolStruct> request) const {
  if (!send) return Signal<std::shared_ptr<Reply>>::error(badReplyError());
  return send(std::move(request)).flattenMap([](const std::shared_ptr<ProtocolStruct>& reply) {
    auto typed = std::dynamic_pointer_cast<Reply>(reply);
    if (!typed) return Signal<std::shared_ptr<Reply>>::error(badReplyError());
    return Signal<std::shared_ptr<Reply>>::just(typed);
  });
}

}  // namespace qkl

#endif  // QKL_HOMEWORK_HOMEWORKSERVICES_H_
