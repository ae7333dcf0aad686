#include "foundation/KeyedArchive.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace qkl {
namespace {

struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<std::string, ArchiveRegistry::Entry> entries;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: lookups may run during exit
  return *r;
}

}  // namespace

void Archivable::writeArchive(ArchiveWriter& out) const {
  ArchiveValue coder = ArchiveValue::object(archiveClassName());
  encodeWithCoder(coder);
  out.value(coder);
}

void ArchiveRegistry::registerClass(const std::string& className, Decoder decoder, DirectDecoder direct) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  r.entries[className] = Entry{std::move(decoder), direct};
}

bool ArchiveRegistry::isRegistered(const std::string& className) {
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  return r.entries.count(className) != 0;
}

ArchiveRegistry::Entry ArchiveRegistry::lookup(std::string_view className) {
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  auto it = r.entries.find(std::string(className));
  if (it == r.entries.end()) return {};
  return it->second;
}

std::shared_ptr<Archivable> ArchiveRegistry::decode(const ArchiveValue& coder) {
  if (coder.kind() != ArchiveValue::Kind::kObject) return nullptr;
  Entry entry = lookup(coder.className());
  if (!entry.decoder) return nullptr;
  return entry.decoder(coder);
}

}  // namespace qkl
