#ifndef QKL_CONTACTS_CALLPERSON_H_
#define QKL_CONTACTS_CALLPERSON_H_

#include <memory>
#include <optional>

#include "foundation/Clock.h"
#include "foundation/KeyedArchive.h"
#include "protocol/accounts/AccountsTypes.h"

// One call the user placed from the client: whom, as known when the call went out, and when.
// Archived with the keys "Person" and "CallTime"; a missing key reads as no value.
// Plain data without locks.
class CallPerson : public qkl::Archivable {
 public:
  static constexpr const char* kClassName = "CallPerson";

  CallPerson() = default;
  CallPerson(std::shared_ptr<QKLPerson> person, qkl::Clock::TimePoint callTime)
      : person_(std::move(person)), callTime_(callTime) {}

  const std::shared_ptr<QKLPerson>& person() const { return person_; }
  void setPerson(std::shared_ptr<QKLPerson> person) { person_ = std::move(person); }
  const std::optional<qkl::Clock::TimePoint>& callTime() const { return callTime_; }
  void setCallTime(std::optional<qkl::Clock::TimePoint> time) { callTime_ = time; }

  const char* archiveClassName() const override { return kClassName; }
  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  // A record from its archived fields; nullptr when a field holds a value of the wrong kind.
  static std::shared_ptr<CallPerson> initWithCoder(const qkl::ArchiveValue& coder);

 private:
  std::shared_ptr<QKLPerson> person_;
  std::optional<qkl::Clock::TimePoint> callTime_;
};

// Registers CallPerson with the archive registry (once); every file that includes this header
// runs it, so stored calls always decode.
bool qklRegisterCallPerson();
namespace {
[[maybe_unused]] const bool kQklCallPersonRegistered = qklRegisterCallPerson();
}  // namespace

#endif  // QKL_CONTACTS_CALLPERSON_H_
