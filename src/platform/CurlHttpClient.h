#ifndef QKL_PLATFORM_CURLHTTPCLIENT_H_
#define QKL_PLATFORM_CURLHTTPCLIENT_H_

#include <cstddef>
#include <memory>
#include <string>

#include "platform/HttpClient.h"

namespace qkl {

class CurlEngine;

// HttpClient over libcurl: one multi handle driven by one I/O thread that the client owns. The
// thread starts, and opens libcurl, when the first request or I/O task comes; a libcurl that
// cannot be opened fails every request with kURLErrorUnknown and the loader's reason (the I/O
// queue still runs).
// Transfers run in parallel; completions are posted from the I/O thread (or from the cancelling
// thread) to each task's executor. Easy handles stay configured for their host between exchanges,
// so a repeated post to one host sets only what differs per request.
//
// Only http and https are spoken. Redirects are not followed unless Options says so: a 3xx reply
// then ends the task with kURLErrorHTTPTooManyRedirects, carrying its status ("statusCode") and
// target ("Location") in the error's details; the response holds the redirect reply itself.
// Replies in gzip or deflate are decoded; a reply body larger than Options::maxBodyBytes, counted
// after decoding, ends the task with kURLErrorDataLengthExceedsMaximum and an empty body (a
// download leaves its destination as it was). Proxies named by the environment (http_proxy,
// no_proxy, ...) are used, read once when the first exchange starts. A request's time-out is an
// idle limit (see HttpRequest::timeout), watched by the I/O thread, which wakes at the latest
// when the nearest one runs out.
//
// Destruction cancels every unfinished task, runs what was posted to ioQueue() before, then stops
// the I/O thread (joined, or left to end by itself when the last reference goes on it).
// Thread-safe.
class CurlHttpClient final : public HttpClient {
 public:
  struct Options {
    // A PEM file of the certificate authorities to trust in place of the system's store.
    // Default: empty, the system's store.
    std::string caFile;
    // Follow redirects (at most 5, http and https only). Off for the message server, the account
    // service and object storage: a redirect must not carry their requests to another host.
    bool followRedirects = false;
    // The largest reply body taken, in bytes after decompression. Default: 64 MiB.
    size_t maxBodyBytes = size_t{64} << 20;
    // The libcurl to open: a file name the dynamic loader searches for, or a path. Default:
    // empty, the system's libcurl.so.4.
    std::string library;
  };

  CurlHttpClient();
  explicit CurlHttpClient(Options options);
  ~CurlHttpClient() override;

  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  std::shared_ptr<HttpTask> send(HttpRequest request, Executor& executor,
                                 HttpCompletion completion) override;
  std::shared_ptr<HttpTask> download(HttpRequest request, std::string destinationPath,
                                     Executor& executor, HttpCompletion completion) override;
  void cancelAll() override;
  // Runs on the I/O thread; never null.
  Executor* ioQueue() override;

 private:
  std::shared_ptr<CurlEngine> engine_;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_CURLHTTPCLIENT_H_
