/*
 * Builds and takes apart the values that authenticate object-storage requests. authorization()
 * puts the key id before the result of sign(), which hashes stringToSign(). parseAuthorization()
 * only splits such a value, so a checker must call sign() with its own copy of the secret and
 * compare.
 */
#include "platform/ObjectStorageSignature.h"

#include <ctime>
#include <iomanip>
#include <sstream>

#include "platform/Crypto.h"
#include "platform/CryptoLibrary.h"

namespace qkl {

std::string ObjectStorageSignature::stringToSign(const Parts& parts) {
  // Empty fields keep their newline: without an MD5 the text starts "PUT\n\nimage/png\n".
  return parts.method + "\n" + parts.contentMd5 + "\n" + parts.contentType + "\n" + parts.date + "\n/" + parts.bucket +
         "/" + parts.key;
}

std::string ObjectStorageSignature::sign(const std::string& secret, const Parts& parts) {
  const std::string text = stringToSign(parts);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const CryptoLibrary& crypto = CryptoLibrary::shared();
  crypto.hmac(crypto.sha1(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(text.data()),
              text.size(), digest, &length);
  // SHA-1 sets length to 20, so the signature is 28 base64 characters; only those bytes of the
  // larger buffer are used.
  return base64Encode(ByteView(digest, length));
}

std::string ObjectStorageSignature::authorization(const std::string& accessKeyId, const std::string& secret,
                                                  const Parts& parts) {
  return "OSS " + accessKeyId + ":" + sign(secret, parts);
}

std::optional<ObjectStorageSignature::Credential> ObjectStorageSignature::parseAuthorization(const std::string& value) {
  static constexpr std::string_view kScheme = "OSS ";
  if (value.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
  const std::string rest = value.substr(kScheme.size());
  const size_t colon = rest.find(':');
  // Both sides of the first colon must be non-empty, which rejects "OSS :sig" and "OSS id:".
  if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) return std::nullopt;
  return Credential{rest.substr(0, colon), rest.substr(colon + 1)};
}

std::string ObjectStorageSignature::httpDate(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::ostringstream out;
  // HTTP dates need English day and month names, whatever the global locale.
  out.imbue(std::locale::classic());
  out << std::put_time(&utc, "%a, %d %b %Y %H:%M:%S GMT");
  return out.str();
}

std::optional<std::chrono::system_clock::time_point> ObjectStorageSignature::parseHttpDate(const std::string& text) {
  std::tm utc{};
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> std::get_time(&utc, "%a, %d %b %Y %H:%M:%S GMT");
  if (in.fail()) return std::nullopt;
  // timegm() reads the fields as UTC; mktime() would shift them by the local zone.
  return std::chrono::system_clock::from_time_t(timegm(&utc));
}

}  // namespace qkl
