/*
 * Keeps the bytes in a sorted map behind the primitives that the KeyValueStore base calls, so
 * archiving, logging and closing run as in the base. A fault switch is tested before the map is
 * touched, so a failed operation leaves the values as they were.
 */
#include "storage/FakeKeyValueStore.h"

FakeKeyValueStore::FakeKeyValueStore(std::string name) : KeyValueStore(std::move(name)) {}

// close() has to run here: it calls release(), which is pure virtual once destruction has reached
// the base.
FakeKeyValueStore::~FakeKeyValueStore() { close(); }

KeyValueStore::Failure FakeKeyValueStore::read(const std::string& key, std::optional<std::string>& bytes) const {
  if (failReads_) return std::string("IO error: injected read fault");
  std::lock_guard lock(mutex_);
  if (auto it = values_.find(key); it != values_.end()) bytes = it->second;
  return std::nullopt;
}

KeyValueStore::Failure FakeKeyValueStore::write(const std::string& key, const std::string& bytes) {
  ++writeAttempts_;
  if (failWrites_) return std::string("IO error: injected write fault");
  std::lock_guard lock(mutex_);
  values_[key] = bytes;
  return std::nullopt;
}

KeyValueStore::Failure FakeKeyValueStore::erase(const std::string& key) {
  ++writeAttempts_;
  if (failWrites_) return std::string("IO error: injected write fault");
  std::lock_guard lock(mutex_);
  values_.erase(key);
  return std::nullopt;
}

KeyValueStore::Failure FakeKeyValueStore::keys(std::vector<std::string>& keys) const {
  if (failReads_) return std::string("IO error: injected read fault");
  std::lock_guard lock(mutex_);
  for (const auto& entry : values_) keys.push_back(entry.first);
  return std::nullopt;
}
