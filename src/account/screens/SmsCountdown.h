#ifndef QKL_ACCOUNT_SCREENS_SMSCOUNTDOWN_H_
#define QKL_ACCOUNT_SCREENS_SMSCOUNTDOWN_H_

#include <cstdint>
#include <functional>
#include <memory>

namespace qkl {

class Button;

// The 60-second wait before another SMS code may be asked for, shown on the code button as
// "%ld秒后重发" and then "获取验证码" with the button enabled again. Ticks on the main queue once a
// second; the button stays disabled throughout. A countdown destroyed with its screen stops at its
// next tick.
class SmsCountdown {
 public:
  static constexpr int64_t kSeconds = 60;

  explicit SmsCountdown(Button* button);
  ~SmsCountdown();

  void start();
  int64_t retryLeftTime() const;
  bool running() const;
  // Runs after the last tick (the change-of-mobile screen restores its background).
  void setFinished(std::function<void()> finished);

  // What the main queue's ticks reach through a weak reference.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_SMSCOUNTDOWN_H_
