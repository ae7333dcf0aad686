#ifndef QKL_PLATFORM_FAKEHTTPCLIENT_H_
#define QKL_PLATFORM_FAKEHTTPCLIENT_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HttpClient.h"

namespace qkl {

// A scriptable HttpClient for tests of the layers above: it records every request and answers
// from a script of replies, without any network.
//
// Requests take scripted replies in order. A request that finds the script empty stays pending
// until a reply is scripted (it then takes it) or it is cancelled, so tests can hold an exchange
// open. A download that gets a 2xx reply without an error writes the reply's body to its
// destination file, as the real client would. Completions are posted to each request's executor,
// exactly once, with the same guarantees as the real client.
// Thread-safe.
class FakeHttpClient final : public HttpClient {
 public:
  struct Reply {
    HttpResponse response;
    std::optional<Error> error;
  };
  // A reply with a status; its url and host are taken from the request when left empty.
  static Reply reply(int statusCode, HttpBytes body = {}, HttpHeaders headers = {});
  static Reply reply(int statusCode, const std::string& body, HttpHeaders headers = {});
  // A failed exchange with an error of kURLErrorDomain.
  static Reply failure(int64_t code, std::string reason = "fake failure");

  struct RecordedRequest {
    uint64_t identifier = 0;
    HttpRequest request;
    std::optional<std::string> destinationPath;  // Set for downloads.
  };

  FakeHttpClient();
  ~FakeHttpClient() override;

  void enqueue(Reply reply);
  // Every request sent so far, in order.
  std::vector<RecordedRequest> requests() const;
  // Requests still waiting for a scripted reply.
  size_t pendingCount() const;

  std::shared_ptr<HttpTask> send(HttpRequest request, Executor& executor,
                                 HttpCompletion completion) override;
  std::shared_ptr<HttpTask> download(HttpRequest request, std::string destinationPath,
                                     Executor& executor, HttpCompletion completion) override;
  void cancelAll() override;

 private:
  class Task;
  struct State;
  std::shared_ptr<HttpTask> start(HttpRequest request, std::optional<std::string> destination,
                                  Executor& executor, HttpCompletion completion);
  std::shared_ptr<State> state_;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_FAKEHTTPCLIENT_H_
