#ifndef QKL_TESTS_INTEGRATION_ACCOUNTSERVERFIXTURE_H_
#define QKL_TESTS_INTEGRATION_ACCOUNTSERVERFIXTURE_H_

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "AccountServiceLog.h"
#include "AccountService.h"
#include "ProfileService.h"
#include "SessionFixture.h"

namespace qkl::testing {

// A client core against both services of the development server: the account service (whose
// log the test reads, SMS codes included) and a message server whose account requests change the
// account service's accounts. The services' clock can be moved.
class AccountServerFixture : public SessionFixture {
 protected:
  void SetUp() override {
    qkl::devserver::AccountService::Options options;
    options.appKey = "integration-app-key-0123456789";
    options.clock = [this] { return std::chrono::system_clock::now() + std::chrono::seconds(clockShift_.load()); };
    options.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    accounts_ = std::make_shared<qkl::devserver::AccountService>(options);
    SessionFixture::SetUp();
    server_ = startServer([accounts = accounts_](const std::string& token) { return accounts->redeemOnceToken(token); });
    profileService_ = std::make_shared<qkl::devserver::ProfileService>(*accounts_, *server_);
    qkl::devserver::ProfileService::install(profileService_);
    useAddresses({addressOf(*server_)});
  }

  void TearDown() override {
    SessionFixture::TearDown();
    accounts_->stop();
  }

  // The last SMS code the server's log shows for `phone`; empty when none.
  std::string smsCodeFromLog(const std::string& phone) const {
    std::lock_guard lock(logMutex_);
    return test::lastSmsCode(log_, phone);
  }

  std::shared_ptr<qkl::devserver::AccountService> accounts_;
  std::shared_ptr<qkl::devserver::ProfileService> profileService_;
  std::atomic<int64_t> clockShift_{0};
  mutable std::mutex logMutex_;
  std::vector<std::string> log_;
};

}  // namespace qkl::testing

#endif  // QKL_TESTS_INTEGRATION_ACCOUNTSERVERFIXTURE_H_
