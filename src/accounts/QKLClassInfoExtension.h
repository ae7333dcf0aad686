#ifndef QKL_ACCOUNTS_QKLCLASSINFOEXTENSION_H_
#define QKL_ACCOUNTS_QKLCLASSINFOEXTENSION_H_

#include <cstdint>
#include <map>
#include <memory>

#include "protocol/accounts/AccountsTypes.h"

// One class of the signed-in user's class list: the class record plus a map of its pupils by id
// and the check mark of class pickers. Both additions are archived too ("studentDictionary",
// "isChecked"), so a stored class list comes back whole.
// Plain data without locks, like the record it extends.
class QKLClassInfoExtension : public QKLClassInfo {
 public:
  static constexpr const char* kClassName = "QKLClassInfoExtension";

  using StudentDictionary = std::map<int64_t, std::shared_ptr<QKLStudent>>;

  QKLClassInfoExtension() = default;
  explicit QKLClassInfoExtension(qkl::NoDefaults) : QKLClassInfo(qkl::kNoDefaults) {}

  // A new extension with classId, className, students, studentCount, isGraduate, gradeLevel and
  // gradeId of `classInfo` (only the fields set there); an empty one for nullptr.
  static std::shared_ptr<QKLClassInfoExtension> classInfoExtesionWithClassInfo(
      const std::shared_ptr<QKLClassInfo>& classInfo);

  // A new record with the same class id, name, students, student map, check mark, graduation
  // flag, grade id and grade level. The student list and map are shared, not copied.
  std::shared_ptr<QKLClassInfoExtension> copy() const;

  const std::shared_ptr<StudentDictionary>& studentDictionary() const { return studentDictionary_; }
  void setStudentDictionary(std::shared_ptr<StudentDictionary> v) { studentDictionary_ = std::move(v); }
  // 0 or 1.
  int64_t isChecked() const { return isChecked_; }
  void setIsChecked(int64_t v) { isChecked_ = v; }

  const char* className() const override { return kClassName; }
  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  bool decodeWithCoder(const qkl::ArchiveValue& coder) override;

 private:
  std::shared_ptr<StudentDictionary> studentDictionary_;
  int64_t isChecked_ = 0;
};

// Registers QKLClassInfoExtension with the archive and struct registries (once).
bool qklRegisterClassInfoExtension();
namespace {
[[maybe_unused]] const bool kQklClassInfoExtensionRegistered = qklRegisterClassInfoExtension();
}  // namespace

#endif  // QKL_ACCOUNTS_QKLCLASSINFOEXTENSION_H_
