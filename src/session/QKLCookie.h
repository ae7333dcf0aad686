#ifndef QKL_SESSION_QKLCOOKIE_H_
#define QKL_SESSION_QKLCOOKIE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Clock.h"
#include "foundation/KeyedArchive.h"

// The service session cookie: who is signed in, the session token with its refresh token and
// expiry, and extra values the server attached. Kept as a keyed archive ("userName", "userId",
// "token", "refreshToken", "expiredDate", "ext") in the login-info store.
//
// Two cookies are equal, and hash alike, when their user ids are equal.
// Plain data without locks: fill it on one thread, then hand it over whole.
class QKLCookie : public qkl::Archivable {
 public:
  static constexpr const char* kClassName = "QKLCookie";

  QKLCookie() = default;

  const std::optional<std::string>& userName() const { return userName_; }
  void setUserName(std::optional<std::string> v) { userName_ = std::move(v); }
  int64_t userId() const { return userId_; }
  void setUserId(int64_t v) { userId_ = v; }
  const std::optional<std::string>& token() const { return token_; }
  void setToken(std::optional<std::string> v) { token_ = std::move(v); }
  const std::optional<std::string>& refreshToken() const { return refreshToken_; }
  void setRefreshToken(std::optional<std::string> v) { refreshToken_ = std::move(v); }
  const std::optional<qkl::Clock::TimePoint>& expiredDate() const { return expiredDate_; }
  void setExpiredDate(std::optional<qkl::Clock::TimePoint> v) { expiredDate_ = v; }
  const std::optional<std::map<std::string, std::string>>& ext() const { return ext_; }
  void setExt(std::optional<std::map<std::string, std::string>> v) { ext_ = std::move(v); }

  bool isEqual(const QKLCookie& other) const { return userId_ == other.userId_; }
  bool operator==(const QKLCookie& other) const { return isEqual(other); }
  uint64_t hash() const { return static_cast<uint64_t>(userId_); }

  // "<QKLCookie:userName=..., userId=..., refreshToken=..., token=..., exiredDate=...>". The two
  // tokens are shown redacted: descriptions end up in logs.
  std::string description() const;

  const char* archiveClassName() const override { return kClassName; }
  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  // A cookie from its archived fields; nullptr when a field holds a value of the wrong kind.
  static std::shared_ptr<QKLCookie> initWithCoder(const qkl::ArchiveValue& coder);

 private:
  std::optional<std::string> userName_;
  int64_t userId_ = 0;
  std::optional<std::string> token_;
  std::optional<std::string> refreshToken_;
  std::optional<qkl::Clock::TimePoint> expiredDate_;
  std::optional<std::map<std::string, std::string>> ext_;
};

// Registers QKLCookie with the archive registry (once); every file that includes this header
// runs it, so a stored cookie always decodes.
bool qklRegisterCookie();
namespace {
[[maybe_unused]] const bool kQklCookieRegistered = qklRegisterCookie();
}  // namespace

#endif  // QKL_SESSION_QKLCOOKIE_H_
