#ifndef QKL_PLATFORM_OBJECTSTORAGESIGNATURE_H_
#define QKL_PLATFORM_OBJECTSTORAGESIGNATURE_H_

#include <chrono>
#include <optional>
#include <string>

namespace qkl {

// The request signature of the object-storage service, shared by the client that signs and the
// development server that checks: an HMAC-SHA1 with the access key secret over
//   method "\n" content-MD5 "\n" content-type "\n" date "\n" "/" bucket "/" key
// sent as "Authorization: OSS <access key id>:<base64 of the HMAC>".
// Stateless; thread-safe.
class ObjectStorageSignature {
 public:
  struct Parts {
    std::string method;
    std::string contentMd5;
    std::string contentType;
    std::string date;
    std::string bucket;
    std::string key;
  };

  static std::string stringToSign(const Parts& parts);
  // Base64 of the HMAC-SHA1 of stringToSign(parts) under `secret`.
  static std::string sign(const std::string& secret, const Parts& parts);
  static std::string authorization(const std::string& accessKeyId, const std::string& secret, const Parts& parts);

  // The key id and signature of an authorization value; none when it is not of the form above.
  struct Credential {
    std::string accessKeyId;
    std::string signature;
  };
  static std::optional<Credential> parseAuthorization(const std::string& value);

  // `time` as an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), and back (none when malformed).
  static std::string httpDate(std::chrono::system_clock::time_point time);
  static std::optional<std::chrono::system_clock::time_point> parseHttpDate(const std::string& text);
};

}  // namespace qkl

#endif  // QKL_PLATFORM_OBJECTSTORAGESIGNATURE_H_
