#ifndef QKL_TRANSPORT_QKLTHRIFTURLSESSION_H_
#define QKL_TRANSPORT_QKLTHRIFTURLSESSION_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.h"
#include "foundation/Executor.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"

// Called once per task on the transport's callback queue with the deciphered reply (none when
// the reply was empty or did not decipher) and the transport error (none on success; HTTP 502 is
// already an error of code 502, "网关错误").
using QKLThriftCompletion = std::function<void(std::optional<std::string> data, std::optional<qkl::Error> error)>;

// One enciphered post, made but not started. Thread-safe.
class QKLThriftDataTask {
 public:
  virtual ~QKLThriftDataTask() = default;
  // Starts the exchange; later calls do nothing.
  virtual void resume() = 0;
  // Ends the exchange with the cancellation error (kURLErrorCancelled) unless it already ended;
  // a task cancelled before resume() completes at once with that error.
  virtual void cancel() = 0;
};

// Posts enciphered request bodies to the current message-server address and hands back the
// deciphered replies. Failures move the address list on to its next address (unless the user
// default "use_development_server" is on); successes clear its failure count.
//
// Thread-safe: the cached address and the HTTP client are read and replaced under one lock.
class QKLThriftURLSession {
 public:
  // A POST of the encipherment of `body` to the current server address, with `timeout` seconds;
  // `completion` runs on callbackQueue(). A body that cannot be enciphered (no key configured)
  // makes a task that fails with code -5 ("请求加密失败") instead of posting anything.
  static std::shared_ptr<QKLThriftDataTask> dataTaskWithBody(std::string body, double timeout,
                                                             QKLThriftCompletion completion);

  // Caches the address list's current address when none is cached.
  static void loadServerConfig();
  // The cached address; none before the first post and after a failed post.
  static std::optional<std::string> serverAddress();

  // Cancels every running post and forgets the HTTP client; the next post makes a new one.
  static void cancellAllThriftTasks();

  // False when the user default "use_development_server" is on.
  static bool isUseProductionServer();
  // "http://<server_ip>:<server_port>", or from "custom_ip"/"custom_port" when "custom_port" is
  // positive and "custom_ip" is not empty.
  static std::string getDevServerAddress();

  // The serial queue on which every completion runs.
  static qkl::Executor& callbackQueue();

  // Injection for tests and the app: the factory of HTTP clients (default: libcurl) and the user
  // defaults read here (default: the standard ones). Both reset the cached address and client.
  static void setHttpClientFactory(std::function<std::shared_ptr<qkl::HttpClient>()> factory);
  static void setUserDefaults(qkl::UserDefaults* defaults);
  static void resetForTesting();
};

#endif  // QKL_TRANSPORT_QKLTHRIFTURLSESSION_H_
