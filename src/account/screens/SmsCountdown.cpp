/*
 * Counts down on a button by posting a one-second callback to the main queue again and again until
 * the count in State reaches zero. start() loads the count and disables the button; the last
 * tick() enables it and then runs the finished callback. Queued ticks hold State weakly, so
 * destroying the SmsCountdown, its owner, ends the chain.
 */
#include "account/screens/SmsCountdown.h"

#include <QPointer>
#include <chrono>
#include <string>

#include "foundation/MainQueue.h"
#include "ui/Button.h"

namespace qkl {

struct SmsCountdown::State {
  QPointer<Button> button;
  int64_t left = 0;
  std::function<void()> finished;
};

namespace {

void tick(const std::weak_ptr<SmsCountdown::State>& weak);

void scheduleTick(const std::weak_ptr<SmsCountdown::State>& weak) {
  auto main = MainQueue::current();
  if (!main) return;
  main->postAfter(std::chrono::seconds(1), [weak] { tick(weak); });
}

void tick(const std::weak_ptr<SmsCountdown::State>& weak) {
  auto state = weak.lock();
  if (!state || !state->button) return;  // the screen is gone: the countdown stops here
  // Starting from 60, the first tick shows 59 and the 59th shows 1; the 60th reaches 0 and falls
  // through to the ending below.
  --state->left;
  if (state->left > 0) {
    state->button->setTitle(std::to_string(state->left) + "秒后重发");
    scheduleTick(weak);
    return;
  }
  state->button->setEnabled(true);
  state->button->setTitle("获取验证码");
  if (state->finished) state->finished();
}

}  // namespace

SmsCountdown::SmsCountdown(Button* button) : state_(std::make_shared<State>()) { state_->button = button; }

SmsCountdown::~SmsCountdown() = default;

void SmsCountdown::start() {
  state_->left = kSeconds;
  if (state_->button) state_->button->setEnabled(false);
  scheduleTick(state_);
}

int64_t SmsCountdown::retryLeftTime() const { return state_->left; }

bool SmsCountdown::running() const { return state_->left > 0; }

void SmsCountdown::setFinished(std::function<void()> finished) { state_->finished = std::move(finished); }

}  // namespace qkl
