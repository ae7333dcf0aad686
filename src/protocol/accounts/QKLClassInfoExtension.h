#ifndef QKL_PROTOCOL_ACCOUNTS_QKLCLASSINFOEXTENSION_H_
#define QKL_PROTOCOL_ACCOUNTS_QKLCLASSINFOEXTENSION_H_

#include <cstdint>
#include <map>
#include <memory>

#include "protocol/accounts/AccountsTypes.h"

// One class of the signed-in user's class list: the class record plus its pupils by studentId and
// the selection of the class pickers. Both additions are archived beside the record's fields
// ("studentDictionary", "isChecked") but never sent.
// No locks, like every protocol struct.
class QKLClassInfoExtension : public QKLClassInfo {
 public:
  static constexpr const char* kClassName = "QKLClassInfoExtension";
  using StudentDictionary = std::map<int64_t, std::shared_ptr<QKLStudent>>;

  QKLClassInfoExtension() = default;
  explicit QKLClassInfoExtension(qkl::NoDefaults) : QKLClassInfo(qkl::kNoDefaults) {}

  // A new extension with classId, className, students, studentCount, isGraduate, gradeLevel and
  // gradeId of `classInfo` (each set in the extension); an empty extension for none.
  static std::shared_ptr<QKLClassInfoExtension> classInfoExtesionWithClassInfo(
      const std::shared_ptr<QKLClassInfo>& classInfo);
  // A new record with the same class id, name, pupils, pupil count, student map, check mark,
  // graduation flag, grade id and grade level. The pupils are in a list of the copy's own; the
  // pupil records and the map are shared.
  std::shared_ptr<QKLClassInfoExtension> copy() const;
  // Restores from a keyed archive; nullptr when a key holds a value of the wrong kind.
  static std::shared_ptr<QKLClassInfoExtension> initWithCoder(const qkl::ArchiveValue& coder);

  const char* className() const override { return kClassName; }

  const std::shared_ptr<StudentDictionary>& studentDictionary() const { return studentDictionary_; }
  void setStudentDictionary(std::shared_ptr<StudentDictionary> dictionary) {
    studentDictionary_ = std::move(dictionary);
  }
  // 0 or 1: whether a picker has the class chosen.
  int32_t isChecked() const { return isChecked_; }
  void setIsChecked(int32_t checked) { isChecked_ = checked; }

  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  bool decodeWithCoder(const qkl::ArchiveValue& coder) override;

 private:
  std::shared_ptr<StudentDictionary> studentDictionary_;
  int32_t isChecked_ = 0;
};

// Registers the class with the struct and archive registries (once).
bool qklRegisterClassInfoExtension();
namespace {
[[maybe_unused]] const bool kQklClassInfoExtensionRegistered = qklRegisterClassInfoExtension();
}  // namespace

#endif  // QKL_PROTOCOL_ACCOUNTS_QKLCLASSINFOEXTENSION_H_
