#ifndef QKL_TESTS_TRANSPORT_SESSIONTESTING_H_
#define QKL_TESTS_TRANSPORT_SESSIONTESTING_H_

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/SerialQueue.h"
#include "platform/FakeHttpClient.h"
#include "platform/UserDefaults.h"
#include "transport/QKLMessageCipher.h"
#include "transport/QKLThriftSession.h"
#include "transport/QKLThriftURLSession.h"
#include "transport/QNServerAddressManager.h"

namespace qkl::test {

// The scripted client, with a serial queue standing for an I/O thread of its own.
class IoQueueClient final : public HttpClient {
 public:
  explicit IoQueueClient(std::shared_ptr<FakeHttpClient> http) : http_(std::move(http)) {}
  std::shared_ptr<HttpTask> send(HttpRequest request, Executor& executor, HttpCompletion completion) override {
    sentOnIoQueue = io.isCurrent();
    return http_->send(std::move(request), executor, std::move(completion));
  }
  std::shared_ptr<HttpTask> download(HttpRequest request, std::string path, Executor& executor,
                                     HttpCompletion completion) override {
    return http_->download(std::move(request), std::move(path), executor, std::move(completion));
  }
  void cancelAll() override { http_->cancelAll(); }
  Executor* ioQueue() override { return &io; }

  // Runs what the queue holds now, and what that posts in turn.
  void drain() {
    for (int round = 0; round < 2; ++round) {
      std::promise<void> done;
      io.post([&] { done.set_value(); });
      done.get_future().wait();
    }
  }

  SerialQueue io{"test.io"};
  std::atomic<bool> sentOnIoQueue{false};  // the last post was sent from `io`

 private:
  std::shared_ptr<FakeHttpClient> http_;
};

// A session whose posts go to `http`, to one address, under the bundle's body key.
inline std::unique_ptr<QKLThriftSession> makeScriptedSession(std::shared_ptr<HttpClient> http,
                                                             std::shared_ptr<UserDefaults> defaults,
                                                             std::shared_ptr<QKLSessionAccount> account,
                                                             std::shared_ptr<QNAnalysisReporter> analysis = nullptr) {
  QKLThriftURLSession::Environment post;
  post.httpClientFactory = [http = std::move(http)] { return http; };
  post.addresses = std::make_shared<QNServerAddressManager>(std::vector<std::string>{"http://fake:1"}, *defaults);
  post.userDefaults = std::move(defaults);
  post.bodyKey = QKLMessageCipher::shared3DESKey();
  QKLThriftSession::Environment environment;
  environment.urlSession = std::make_shared<QKLThriftURLSession>(std::move(post));
  environment.account = std::move(account);
  environment.analysis = std::move(analysis);
  return std::make_unique<QKLThriftSession>(std::move(environment));
}

}  // namespace qkl::test

#endif  // QKL_TESTS_TRANSPORT_SESSIONTESTING_H_
