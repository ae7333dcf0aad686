/*
 * Extends a class record with a pupil map and a check mark, and carries both through copying and
 * archiving. Copies go through a plain base record and the same factory that wraps records from
 * elsewhere, after which the two added members are set. Registration lets the archive and struct
 * registries build the type from its class name.
 */
#include "accounts/QKLClassInfoExtension.h"

std::shared_ptr<QKLClassInfoExtension> QKLClassInfoExtension::classInfoExtesionWithClassInfo(
    const std::shared_ptr<QKLClassInfo>& classInfo) {
  // Starts without default values, so a field that is unset in the source also stays unset here.
  // Each field is therefore tested before it is set; plain assignment would mark it as set.
  auto extension = std::make_shared<QKLClassInfoExtension>(qkl::kNoDefaults);
  if (!classInfo) return extension;
  if (classInfo->classIdIsSet()) extension->setClassId(classInfo->classId());
  if (classInfo->classNameIsSet()) extension->setClassName(classInfo->className_());
  if (classInfo->studentsIsSet()) extension->setStudents(classInfo->students());
  if (classInfo->studentCountIsSet()) extension->setStudentCount(classInfo->studentCount());
  if (classInfo->isGraduateIsSet()) extension->setIsGraduate(classInfo->isGraduate());
  if (classInfo->gradeLevelIsSet()) extension->setGradeLevel(classInfo->gradeLevel());
  if (classInfo->gradeIdIsSet()) extension->setGradeId(classInfo->gradeId());
  return extension;
}

std::shared_ptr<QKLClassInfoExtension> QKLClassInfoExtension::copy() const {
  auto base = std::make_shared<QKLClassInfo>(qkl::kNoDefaults);
  if (classIdIsSet()) base->setClassId(classId());
  if (classNameIsSet()) base->setClassName(className_());
  if (studentsIsSet()) base->setStudents(students());
  if (isGraduateIsSet()) base->setIsGraduate(isGraduate());
  if (gradeLevelIsSet()) base->setGradeLevel(gradeLevel());
  if (gradeIdIsSet()) base->setGradeId(gradeId());
  auto copied = classInfoExtesionWithClassInfo(base);
  // The base record has no place for these two, so they are set after the conversion. The map
  // pointer is shared: a pupil added through one record shows in the other, while the check mark
  // is separate.
  copied->studentDictionary_ = studentDictionary_;
  copied->isChecked_ = isChecked_;
  return copied;
}

void QKLClassInfoExtension::encodeWithCoder(qkl::ArchiveValue& coder) const {
  // The base writes its fields into the same coder first; the two names below must match those
  // read in decodeWithCoder().
  QKLClassInfo::encodeWithCoder(coder);
  coder.setField("studentDictionary", qkl::archiveEncode(studentDictionary_));
  coder.setField("isChecked", qkl::ArchiveValue::integer(isChecked_));
}

// A field missing from the archive is accepted and keeps its present value, while one that is
// there but has the wrong type fails the whole decode. On failure the object may be partly filled,
// so the caller must drop it.
bool QKLClassInfoExtension::decodeWithCoder(const qkl::ArchiveValue& coder) {
  if (!QKLClassInfo::decodeWithCoder(coder)) return false;
  if (const qkl::ArchiveValue* v = coder.field("studentDictionary")) {
    auto map = qkl::archiveDecode<std::shared_ptr<StudentDictionary>>(*v);
    if (!map) return false;
    studentDictionary_ = std::move(*map);
  }
  if (const qkl::ArchiveValue* v = coder.field("isChecked")) {
    auto checked = qkl::archiveDecode<int64_t>(*v);
    if (!checked) return false;
    isChecked_ = *checked;
  }
  return true;
}

bool qklRegisterClassInfoExtension() {
  // The header calls this from each source file that includes it. The static local runs the
  // registration on the first call only; later calls just return the stored true.
  static const bool registered = [] {
    qkl::ArchiveRegistry::registerClass(QKLClassInfoExtension::kClassName, [](const qkl::ArchiveValue& coder) {
      auto extension = std::make_shared<QKLClassInfoExtension>(qkl::kNoDefaults);
      // Returns null when decoding fails, so a half-read object does not get out.
      return extension->decodeWithCoder(coder) ? std::static_pointer_cast<qkl::Archivable>(extension) : nullptr;
    });
    qkl::ProtocolStruct::registerClass(QKLClassInfoExtension::kClassName,
                                       [] { return std::make_shared<QKLClassInfoExtension>(); });
    return true;
  }();
  return registered;
}
