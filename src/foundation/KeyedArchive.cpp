/*
 * Maps class names to the decoders that rebuild archived objects, and holds registrars that wait
 * until a lookup needs them. Lookups first drain that queue, then read the table under a shared
 * lock, while registerClass() takes the same lock exclusively. The queue has its own mutex, so a
 * registrar can call registerClass() while the queue is being drained.
 */
#include "foundation/KeyedArchive.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "foundation/PendingRegistrations.h"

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

struct Pending {
  std::mutex mutex;
  std::vector<void (*)()> registrars;
};

Pending& pending() {
  static Pending* p = new Pending();  // never destroyed, like the registries
  return *p;
}

// Set while registrars wait; cleared only once they have all run.
constinit std::atomic<bool> registrarsWaiting{false};

}  // namespace

bool registerAtFirstLookup(void (*registrar)()) {
  Pending& p = pending();
  std::lock_guard lock(p.mutex);
  p.registrars.push_back(registrar);
  registrarsWaiting.store(true, std::memory_order_release);
  return true;
}

void runPendingRegistrations() {
  if (!registrarsWaiting.load(std::memory_order_acquire)) return;
  Pending& p = pending();
  // Held while the registrars run, so another thread's first lookup waits here until the classes
  // are in the table. A registrar must therefore not queue another one or look a class up itself.
  std::lock_guard lock(p.mutex);
  while (!p.registrars.empty()) {
    std::vector<void (*)()> registrars = std::move(p.registrars);
    p.registrars.clear();
    for (void (*registrar)() : registrars) registrar();
  }
  registrarsWaiting.store(false, std::memory_order_release);
}

void Archivable::writeArchive(ArchiveWriter& out) const {
  ArchiveValue coder = ArchiveValue::object(archiveClassName());
  encodeWithCoder(coder);
  out.value(coder);
}

void ArchiveRegistry::registerClass(const std::string& className, Decoder decoder, DirectDecoder direct) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  // A name registered again replaces its earlier entry.
  r.entries[className] = Entry{std::move(decoder), direct};
}

bool ArchiveRegistry::isRegistered(const std::string& className) {
  runPendingRegistrations();
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  return r.entries.count(className) != 0;
}

ArchiveRegistry::Entry ArchiveRegistry::lookup(std::string_view className) {
  runPendingRegistrations();
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  auto it = r.entries.find(std::string(className));
  if (it == r.entries.end()) return {};
  return it->second;
}

std::shared_ptr<Archivable> ArchiveRegistry::decode(const ArchiveValue& coder) {
  if (coder.kind() != ArchiveValue::Kind::kObject) return nullptr;
  // The entry is a copy and the lock is already released, so a decoder may decode nested objects
  // through this same path.
  Entry entry = lookup(coder.className());
  if (!entry.decoder) return nullptr;
  return entry.decoder(coder);
}

}  // namespace qkl
