/*
 * Forwards the HttpClient interface to one shared engine, which does the work; send and download
 * differ only in whether a destination path goes along.
 */
#include "platform/CurlHttpClient.h"

#include "platform/CurlEngine.h"

namespace qkl {

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options)
    : engine_(std::make_shared<CurlEngine>(std::move(options))) {}

CurlHttpClient::~CurlHttpClient() {
  engine_->cancelAll();
  // Stopped explicitly, because dropping this reference alone would not end the engine while
  // someone else still holds one.
  engine_->shutdown();
}

std::shared_ptr<HttpTask> CurlHttpClient::send(HttpRequest request, Executor& executor,
                                               HttpCompletion completion) {
  return engine_->submit(std::move(request), std::nullopt, executor, std::move(completion));
}

std::shared_ptr<HttpTask> CurlHttpClient::download(HttpRequest request,
                                                   std::string destinationPath,
                                                   Executor& executor,
                                                   HttpCompletion completion) {
  return engine_->submit(std::move(request), std::move(destinationPath), executor,
                         std::move(completion));
}

void CurlHttpClient::cancelAll() { engine_->cancelAll(); }

Executor* CurlHttpClient::ioQueue() { return engine_->ioQueue(); }

}  // namespace qkl
