/*
 * Reads arbitrary bytes as a keyed archive, tries the value tree as seven typed forms, then checks
 * the writer. A typed form that does not match is an ordinary result. The round trip compares two
 * written outputs rather than output and input, because the input need not be laid out as the
 * writer would do it.
 */
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KeyedArchive.h"
#include "fuzz/FuzzEntries.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "session/QKLCookie.h"

namespace qkl::fuzz {
namespace {

template <class T>
int decodesAs(const ArchiveValue& value) {
  return archiveDecode<T>(value).has_value() ? 1 : 0;
}

}  // namespace

int fuzzKeyedArchive(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<ArchiveValue> value = unarchiveValue(bytes);
  if (!value) return 0;
  // Starts at 1, so a readable archive counts as accepted even if no typed form matches; the
  // result is 1 to 8.
  int decoded = 1;
  decoded += decodesAs<std::vector<std::shared_ptr<QKLUserInfo>>>(*value);
  decoded += decodesAs<std::map<std::string, std::shared_ptr<QKLFeed>>>(*value);
  decoded += decodesAs<std::vector<std::shared_ptr<QKLCookie>>>(*value);
  decoded += decodesAs<std::shared_ptr<QKLClassInfo>>(*value);
  decoded += decodesAs<std::map<std::string, std::string>>(*value);
  decoded += decodesAs<std::vector<std::string>>(*value);
  decoded += decodesAs<std::shared_ptr<Archivable>>(*value);

  // Whatever decodes writes back to bytes that decode to the same bytes again.
  std::string written = archivedData(*value);
  std::optional<ArchiveValue> again = unarchiveValue(written);
  if (!again || archivedData(*again) != written) __builtin_trap();
  return decoded;
}

}  // namespace qkl::fuzz
