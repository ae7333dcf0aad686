#ifndef QKL_TESTS_SHELL_SHELLFIXTURE_H_
#define QKL_TESTS_SHELL_SHELLFIXTURE_H_

#include <chrono>
#include <functional>
#include <thread>

#include "devserver/counts/ShellService.h"
#include "integration/SessionFixture.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl::testing {

// A client core signed in as the demo teacher (user 20001, user store open) against a message
// server that also serves the shell's requests.
class ShellFixture : public SessionFixture {
 protected:
  static constexpr int64_t kTeacher = 20001;

  void SetUp() override {
    SessionFixture::SetUp();
    server_->addService(shell_.asService());
    ASSERT_TRUE(signIn("teacher_wang", "demo123").completed);
    onMain([&] {
      storage_->loadUserDB(std::to_string(kTeacher));
      auto user = std::make_shared<QKLUserInfo>();
      user->setUserId(kTeacher);
      user->setRole(1);
      profile_->setLoginUser(user);
    });
  }

  // Polls `condition` on the main thread until it holds or the wait runs out.
  bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < end) {
      bool holds = false;
      onMain([&] { holds = condition(); });
      if (holds) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  qkl::devserver::ShellService shell_;
};

}  // namespace qkl::testing

#endif  // QKL_TESTS_SHELL_SHELLFIXTURE_H_
