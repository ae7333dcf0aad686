#ifndef QKL_PLATFORM_OBJECTSTORAGECLIENT_H_
#define QKL_PLATFORM_OBJECTSTORAGECLIENT_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.h"
#include "foundation/Executor.h"
#include "platform/HttpClient.h"
#include "platform/ObjectStorageConfig.h"

namespace qkl {

// Errors of the object-storage client that are not transport errors: the service refused the
// put (code = HTTP status) or the file could not be read (code -1).
inline constexpr const char* kObjectStorageErrorDomain = "ObjectStorageErrorDomain";

// One put in flight. Thread-safe.
class ObjectStoragePut {
 public:
  virtual ~ObjectStoragePut() = default;
  // Ends the put with kURLErrorCancelled unless it has already ended; no retry follows.
  virtual void cancel() = 0;
};

// Puts files into buckets of the object-storage service over HTTP, each request signed with the
// configured access-key pair (ObjectStorageSignature). A put that fails in transport or with a
// 5xx answer is tried again up to config.maxRetries times, each exchange bounded by
// config.requestTimeout; a 4xx answer fails at once.
// Thread-safe.
class ObjectStorageClient {
 public:
  struct PutObjectRequest {
    std::string bucket;
    std::string objectKey;
    std::filesystem::path file;
    std::string contentType;
    std::string contentMd5;
    // Called on the completion's executor once the body has been sent: bytes sent in the last
    // step, bytes sent so far, bytes expected.
    std::function<void(int64_t, int64_t, int64_t)> progress;
  };
  // Runs once, on the executor given to putObject(): none on success, else the error.
  using PutCompletion = std::function<void(std::optional<Error>)>;

  ObjectStorageClient(ObjectStorageConfig config, std::shared_ptr<HttpClient> http);

  std::shared_ptr<ObjectStoragePut> putObject(PutObjectRequest request, std::shared_ptr<Executor> executor,
                                              PutCompletion completion);

  // "http://<bucket>.<endpoint host[:port]>/<key>": where the object is put and served.
  std::string objectUrl(const std::string& bucket, const std::string& key) const;

  const ObjectStorageConfig& config() const { return config_; }

  // The running client core's client. REQUIRES: a core is running.
  static std::shared_ptr<ObjectStorageClient> sharedClient();
  // A client over the main bundle's "AppConfig" and a libcurl HTTP client (the core's default).
  static std::shared_ptr<ObjectStorageClient> fromMainBundle();

 private:
  class Put;
  const ObjectStorageConfig config_;
  const std::shared_ptr<HttpClient> http_;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_OBJECTSTORAGECLIENT_H_
