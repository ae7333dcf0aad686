/*
 * Turns a session cookie into archive fields and back, and into a log line with its tokens
 * redacted. Encoding and decoding must use the same field names, since a name changed on one side
 * only would lose that value on reload. The expiry goes out as seconds since 1970 and comes back
 * through a range check. Registration gives the archive registry a factory for the class name, and
 * that factory calls initWithCoder.
 */
#include "session/QKLCookie.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "foundation/Redact.h"

namespace {

double secondsSince1970(qkl::Clock::TimePoint time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// The moment `seconds` after 1970 stands for; none when it is not finite or lies beyond what a
// time point holds (about 292 years either side of 1970), as a damaged store may say.
std::optional<qkl::Clock::TimePoint> timeFromSeconds(double seconds) {
  // NaN compares false with everything, so the range test alone would let it through. A value of
  // 1.7e9 passes, while 9.2e9 or -9.2e9 gives nullopt; the cast below could otherwise overflow the
  // time point's count.
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e9) return std::nullopt;
  return qkl::Clock::TimePoint(
      std::chrono::duration_cast<qkl::Clock::TimePoint::duration>(std::chrono::duration<double>(seconds)));
}

std::string textOrNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

}  // namespace

std::string QKLCookie::description() const {
  const std::string expiry = expiredDate_ ? fmt::format("{:.3f}", secondsSince1970(*expiredDate_)) : "(null)";
  return fmt::format("<{}:userName={}, userId={}, refreshToken={}, token={}, exiredDate={}>", kClassName,
                     textOrNull(userName_), userId_, refreshToken_ ? qkl::redact(*refreshToken_) : "(null)",
                     token_ ? qkl::redact(*token_) : "(null)", expiry);
}

void QKLCookie::encodeWithCoder(qkl::ArchiveValue& coder) const {
  coder.setField("userName", qkl::archiveEncode(userName_));
  coder.setField("userId", qkl::ArchiveValue::integer(userId_));
  coder.setField("token", qkl::archiveEncode(token_));
  coder.setField("refreshToken", qkl::archiveEncode(refreshToken_));
  // A missing expiry is written as a null value, which initWithCoder skips, so it comes back as no
  // expiry and not as the start of 1970.
  coder.setField("expiredDate",
                 expiredDate_ ? qkl::ArchiveValue::date(secondsSince1970(*expiredDate_)) : qkl::ArchiveValue());
  coder.setField("ext", qkl::archiveEncode(ext_));
}

std::shared_ptr<QKLCookie> QKLCookie::initWithCoder(const qkl::ArchiveValue& coder) {
  auto cookie = std::make_shared<QKLCookie>();
  // Answers false only when the field is present but does not decode. An absent field leaves `out`
  // as it was, so a cookie without a token still loads.
  auto text = [&coder](const char* key, std::optional<std::string>& out) {
    const qkl::ArchiveValue* v = coder.field(key);
    if (!v) return true;
    auto decoded = qkl::archiveDecode<std::optional<std::string>>(*v);
    if (!decoded) return false;
    out = std::move(*decoded);
    return true;
  };
  if (!text("userName", cookie->userName_) || !text("token", cookie->token_) ||
      !text("refreshToken", cookie->refreshToken_)) {
    return nullptr;
  }
  if (const qkl::ArchiveValue* v = coder.field("userId")) {
    auto id = qkl::archiveDecode<int64_t>(*v);
    if (!id) return nullptr;
    cookie->userId_ = *id;
  }
  if (const qkl::ArchiveValue* v = coder.field("expiredDate"); v && !v->isNull()) {
    if (v->kind() != qkl::ArchiveValue::Kind::kDate) return nullptr;
    std::optional<qkl::Clock::TimePoint> expiry = timeFromSeconds(v->asDouble());
    if (!expiry) return nullptr;
    cookie->expiredDate_ = expiry;
  }
  if (const qkl::ArchiveValue* v = coder.field("ext")) {
    auto ext = qkl::archiveDecode<std::optional<std::map<std::string, std::string>>>(*v);
    if (!ext) return nullptr;
    cookie->ext_ = std::move(*ext);
  }
  return cookie;
}

bool qklRegisterCookie() {
  // The initialiser of a local static runs once, so the calls from the many including files
  // register the class a single time.
  static const bool registered = [] {
    qkl::ArchiveRegistry::registerClass(QKLCookie::kClassName, [](const qkl::ArchiveValue& coder) {
      return std::static_pointer_cast<qkl::Archivable>(QKLCookie::initWithCoder(coder));
    });
    return true;
  }();
  return registered;
}
