#ifndef QKL_TRANSPORT_QKLTHRIFTURLSESSION_H_
#define QKL_TRANSPORT_QKLTHRIFTURLSESSION_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Bytes.h"
#include "foundation/Error.h"
#include "foundation/Executor.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"

class QNServerAddressManager;

// Called once per task on the transport's callback queue (see callbackQueue()) with the
// deciphered reply (none when the reply was empty or did not decipher) and the transport error
// (none on success; HTTP 502 is already an error of code 502, "网关错误").
using QKLThriftCompletion = std::function<void(std::optional<std::string> data, std::optional<qkl::Error> error)>;

// Builds the plain body of a post when it starts; none ends the task there, without posting and
// without its completion (the maker has reported why itself).
using QKLThriftBodyMaker = std::function<std::optional<std::string>()>;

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
// default "use_development_server" is on); successes clear its failure count. The client core
// owns one; tests make their own.
//
// Thread-safe: the cached address and the HTTP client are read and replaced under one lock. Tasks
// keep what their completion needs, so a completion may still run after the session is gone.
class QKLThriftURLSession {
 public:
  struct Environment {
    // Makes the HTTP client of the posts; none: libcurl.
    std::function<std::shared_ptr<qkl::HttpClient>()> httpClientFactory;
    // The user defaults of the address rules. REQUIRES: not null.
    std::shared_ptr<qkl::UserDefaults> userDefaults;
    // The message-server address list. REQUIRES: not null.
    std::shared_ptr<QNServerAddressManager> addresses;
    // The body key (QKLMessageCipher::shared3DESKey()); none: every post fails with code -5.
    std::optional<qkl::Bytes> bodyKey;
  };

  explicit QKLThriftURLSession(Environment environment);
  // Cancels every running post.
  ~QKLThriftURLSession();

  QKLThriftURLSession(const QKLThriftURLSession&) = delete;
  QKLThriftURLSession& operator=(const QKLThriftURLSession&) = delete;

  // A POST of the encipherment of `body` to the current server address, with `timeout` seconds;
  // `completion` runs on the callback queue. A body that cannot be enciphered (no key configured)
  // makes a task that fails with code -5 ("请求加密失败") instead of posting anything. The address
  // is taken now; the body is enciphered when the task starts, on the HTTP client's I/O thread
  // when it has one.
  std::shared_ptr<QKLThriftDataTask> dataTaskWithBody(std::string body, double timeout, QKLThriftCompletion completion);
  // dataTaskWithBody() with a body that `make` builds when the task starts, right before it is
  // enciphered: on the HTTP client's I/O thread when it has one, else on the thread of resume().
  // A task cancelled before it starts never calls `make`.
  std::shared_ptr<QKLThriftDataTask> dataTaskWithBodyMaker(QKLThriftBodyMaker make, double timeout,
                                                           QKLThriftCompletion completion);

  // Caches the address list's current address when none is cached.
  void loadServerConfig();
  // The cached address; none before the first post and after a failed post.
  std::optional<std::string> serverAddress() const;

  // Cancels every running post and forgets the HTTP client; the next post makes a new one. A
  // client with its own I/O queue is kept (its tasks still end), so that completions never run on
  // two threads at once.
  void cancellAllThriftTasks();
  // Waits, 5 s at most, until every resumed post has ended and what they queued on the HTTP
  // client's I/O thread (their completions) has run. Returns at once on that thread or without a
  // client. Called after cancellAllThriftTasks(), it waits for the cancelled posts.
  void waitForEndedPosts();

  // False when the user default "use_development_server" is on.
  bool isUseProductionServer() const;
  // "http://<server_ip>:<server_port>", or from "custom_ip"/"custom_port" when "custom_port" is
  // positive and "custom_ip" is not empty.
  std::string getDevServerAddress() const;

  // The serial queue on which completions run when the HTTP client has no I/O queue of its own
  // (one per process). With libcurl, completions run on the client's I/O thread instead, where
  // the reply arrived: serial too, and one thread hop fewer per exchange.
  static qkl::Executor& callbackQueue();

  // What the session shares with its tasks; defined in the source.
  struct State;

 private:
  std::shared_ptr<QKLThriftDataTask> makeTask(std::string body, QKLThriftBodyMaker make, double timeout,
                                              QKLThriftCompletion completion);

  const std::shared_ptr<State> state_;
};

#endif  // QKL_TRANSPORT_QKLTHRIFTURLSESSION_H_
