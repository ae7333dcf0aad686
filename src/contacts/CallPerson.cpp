/*
 * Converts a call record to and from its archive fields, storing the time as seconds since 1970,
 * and registers the decoder under the class name so that the archive can rebuild records.
 */
#include "contacts/CallPerson.h"

#include <chrono>
#include <cmath>

namespace {

double secondsSince1970(qkl::Clock::TimePoint time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// None for a number no time point holds, as a damaged store may say.
std::optional<qkl::Clock::TimePoint> timeFromSeconds(double seconds) {
  // This check must precede the cast, because converting a non-finite or out-of-range double to an
  // integer count is undefined behaviour.
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e9) return std::nullopt;
  return qkl::Clock::TimePoint(
      std::chrono::duration_cast<qkl::Clock::TimePoint::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace

void CallPerson::encodeWithCoder(qkl::ArchiveValue& coder) const {
  coder.setField("Person", qkl::archiveEncode(person_));
  // A missing time is written as a null value, which initWithCoder() reads back as no time.
  coder.setField("CallTime", callTime_ ? qkl::ArchiveValue::date(secondsSince1970(*callTime_)) : qkl::ArchiveValue());
}

std::shared_ptr<CallPerson> CallPerson::initWithCoder(const qkl::ArchiveValue& coder) {
  auto call = std::make_shared<CallPerson>();
  if (const qkl::ArchiveValue* v = coder.field("Person"); v && !v->isNull()) {
    auto person = qkl::archiveDecode<std::shared_ptr<QKLPerson>>(*v);
    if (!person) return nullptr;
    call->person_ = std::move(*person);
  }
  if (const qkl::ArchiveValue* v = coder.field("CallTime"); v && !v->isNull()) {
    // A value of the wrong kind rejects the whole record, whereas an absent or null field merely
    // stays unset.
    if (v->kind() != qkl::ArchiveValue::Kind::kDate) return nullptr;
    call->callTime_ = timeFromSeconds(v->asDouble());
    if (!call->callTime_) return nullptr;
  }
  return call;
}

bool qklRegisterCallPerson() {
  // The local static makes the registration run once, although each source file including the
  // header calls this function during its start-up.
  static const bool registered = [] {
    qkl::ArchiveRegistry::registerClass(CallPerson::kClassName, [](const qkl::ArchiveValue& coder) {
      return std::static_pointer_cast<qkl::Archivable>(CallPerson::initWithCoder(coder));
    });
    return true;
  }();
  return registered;
}
