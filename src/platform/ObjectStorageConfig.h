#ifndef QKL_PLATFORM_OBJECTSTORAGECONFIG_H_
#define QKL_PLATFORM_OBJECTSTORAGECONFIG_H_

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace qkl {

// Where and how the client puts uploaded files: the object-storage endpoint, the access-key
// pair that signs the requests, and the buckets of images and avatars. Deployment values, read
// from the "ObjectStorage" dictionary of "AppConfig"; never constants in code.
// The secret must never be logged.
// A plain value; copy freely.
struct ObjectStorageConfig {
  // "http://host[:port]" of the service. Objects live at "http://<bucket>.<host[:port]>/<key>".
  std::string endpoint;
  std::string accessKeyId;
  std::string accessKeySecret;
  std::string imageBucket;
  std::string avatarBucket;
  // Attempts after the first one when an exchange fails or the service answers 5xx.
  int maxRetries = 2;
  std::chrono::milliseconds requestTimeout{30000};
  // No retry starts once this much time has passed since the put began.
  std::chrono::milliseconds resourceTimeout{std::chrono::hours(24)};

  // The keys "Endpoint", "AccessKeyId", "AccessKeySecret", "ImageBucket" and "AvatarBucket" of
  // `appConfig`["ObjectStorage"]; absent keys stay empty.
  static ObjectStorageConfig fromAppConfig(const nlohmann::json& appConfig);

  // True when every value needed to put an object is present.
  bool isComplete() const {
    return !endpoint.empty() && !accessKeyId.empty() && !accessKeySecret.empty() && !imageBucket.empty() &&
           !avatarBucket.empty();
  }
};

}  // namespace qkl

#endif  // QKL_PLATFORM_OBJECTSTORAGECONFIG_H_
