/*
 * Builds, copies and archives a class record extended with a pupil map and a check mark. Copying
 * and unarchiving start from a record without defaults, so that only fields really present count
 * as set. Encoding and decoding let the base record go first and then handle the two added fields
 * under their own keys.
 */
#include "protocol/accounts/QKLClassInfoExtension.h"

#include <optional>

std::shared_ptr<QKLClassInfoExtension> QKLClassInfoExtension::classInfoExtesionWithClassInfo(
    const std::shared_ptr<QKLClassInfo>& classInfo) {
  auto extension = std::make_shared<QKLClassInfoExtension>();
  if (!classInfo) return extension;
  // The pupil map is not built here and the check mark stays 0; a caller that needs the map sets
  // it afterwards.
  extension->setClassId(classInfo->classId());
  extension->setClassName(classInfo->className_());
  extension->setStudents(classInfo->students());
  extension->setStudentCount(classInfo->studentCount());
  extension->setIsGraduate(classInfo->isGraduate());
  extension->setGradeLevel(classInfo->gradeLevel());
  extension->setGradeId(classInfo->gradeId());
  return extension;
}

std::shared_ptr<QKLClassInfoExtension> QKLClassInfoExtension::copy() const {
  // Each field is copied only when set, so one unset in the source stays unset in the copy.
  auto copied = std::make_shared<QKLClassInfoExtension>(qkl::kNoDefaults);
  if (classIdIsSet()) copied->setClassId(classId());
  if (classNameIsSet()) copied->setClassName(className_());
  // A list of its own holding the same pupils: marking or reordering a copy's pupils leaves the
  // stored class alone.
  if (studentsIsSet()) {
    // A list that is set but null stays set and null.
    copied->setStudents(students() ? std::make_shared<std::vector<std::shared_ptr<QKLStudent>>>(*students()) : nullptr);
  }
  if (studentCountIsSet()) copied->setStudentCount(studentCount());
  if (isGraduateIsSet()) copied->setIsGraduate(isGraduate());
  if (gradeLevelIsSet()) copied->setGradeLevel(gradeLevel());
  if (gradeIdIsSet()) copied->setGradeId(gradeId());
  // Only the pointer is copied, so an entry added to the map through one record shows in the
  // other.
  copied->studentDictionary_ = studentDictionary_;
  copied->isChecked_ = isChecked_;
  return copied;
}

std::shared_ptr<QKLClassInfoExtension> QKLClassInfoExtension::initWithCoder(const qkl::ArchiveValue& coder) {
  auto extension = std::make_shared<QKLClassInfoExtension>(qkl::kNoDefaults);
  // A failed decode may have filled some fields already; the half-filled object is dropped here.
  if (!extension->decodeWithCoder(coder)) return nullptr;
  return extension;
}

void QKLClassInfoExtension::encodeWithCoder(qkl::ArchiveValue& coder) const {
  QKLClassInfo::encodeWithCoder(coder);
  // A null map writes no key, and decoding takes a missing key as "leave the member as it is", so
  // null survives the round trip.
  if (studentDictionary_) coder.setField("studentDictionary", qkl::archiveEncode(studentDictionary_));
  coder.setField("isChecked", qkl::archiveEncode(isChecked_));
}

bool QKLClassInfoExtension::decodeWithCoder(const qkl::ArchiveValue& coder) {
  if (!QKLClassInfo::decodeWithCoder(coder)) return false;
  if (const qkl::ArchiveValue* value = coder.field("studentDictionary")) {
    auto dictionary = qkl::archiveDecode<std::shared_ptr<StudentDictionary>>(*value);
    if (!dictionary) return false;
    studentDictionary_ = *dictionary;
  }
  if (const qkl::ArchiveValue* value = coder.field("isChecked")) {
    std::optional<int32_t> checked = qkl::archiveDecode<int32_t>(*value);
    if (!checked) return false;
    isChecked_ = *checked;
  }
  return true;
}

bool qklRegisterClassInfoExtension() {
  // The header calls this from each source file that includes it; the static local makes repeated
  // calls register only once.
  static const bool done = [] {
    qkl::ProtocolStruct::registerClass(QKLClassInfoExtension::kClassName,
                                       [] { return std::make_shared<QKLClassInfoExtension>(); });
    qkl::ArchiveRegistry::registerClass(QKLClassInfoExtension::kClassName, [](const qkl::ArchiveValue& coder) {
      return QKLClassInfoExtension::initWithCoder(coder);
    });
    return true;
  }();
  return done;
}
