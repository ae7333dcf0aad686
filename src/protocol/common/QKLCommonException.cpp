/*
 * Carries three extra values of an exception record into its archive and back. encodeExtra and
 * decodeExtra meet only through the literal key strings, so a key renamed in one must be renamed
 * in the other.
 */
#include "protocol/common/CommonTypes.h"

// The exception record also keeps the exception's own name, reason and information in its archive,
// before its fields.

void QKLCommonException::encodeExtra(qkl::ArchiveValue& coder) const {
  coder.setField("exceptionName", qkl::archiveEncode(exceptionName_));
  coder.setField("exceptionReason", qkl::archiveEncode(exceptionReason_));
  coder.setField("exceptionUserInfo", qkl::archiveEncode(exceptionUserInfo_));
}

// A missing key leaves its member as it was. A value that does not decode returns false, and
// members restored before it keep their new values.
bool QKLCommonException::decodeExtra(const qkl::ArchiveValue& coder) {
  if (const qkl::ArchiveValue* v = coder.field("exceptionName")) {
    auto name = qkl::archiveDecode<std::string>(*v);
    if (!name) return false;
    exceptionName_ = std::move(*name);
  }
  if (const qkl::ArchiveValue* v = coder.field("exceptionReason")) {
    auto reason = qkl::archiveDecode<std::string>(*v);
    if (!reason) return false;
    exceptionReason_ = std::move(*reason);
  }
  if (const qkl::ArchiveValue* v = coder.field("exceptionUserInfo")) {
    auto info = qkl::archiveDecode<std::map<std::string, std::string>>(*v);
    if (!info) return false;
    exceptionUserInfo_ = std::move(*info);
  }
  return true;
}
