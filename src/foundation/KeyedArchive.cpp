#include "foundation/KeyedArchive.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace qkl {
namespace {

struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<std::string, ArchiveRegistry::Decoder> decoders;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: lookups may run during exit
  return *r;
}

}  // namespace

void ArchiveRegistry::registerClass(const std::string& className, Decoder decoder) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  r.decoders[className] = std::move(decoder);
}

bool ArchiveRegistry::isRegistered(const std::string& className) {
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  return r.decoders.count(className) != 0;
}

std::shared_ptr<Archivable> ArchiveRegistry::decode(const ArchiveValue& coder) {
  if (coder.kind() != ArchiveValue::Kind::kObject) return nullptr;
  Decoder decoder;
  {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.decoders.find(coder.className());
    if (it == r.decoders.end()) return nullptr;
    decoder = it->second;
  }
  return decoder(coder);
}

}  // namespace qkl
