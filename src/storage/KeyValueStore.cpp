/*
 * Wraps an implementation's primitives in locking, archiving and logging. Reads pass through
 * getBytes() and writes through putData(); both check open_ and call the primitive under one
 * shared hold of mutex_, and decoding happens after the lock is gone. close() runs the observers
 * first, then takes mutex_ exclusively to clear open_ and release the store.
 */
#include "storage/KeyValueStore.h"

#include "foundation/Log.h"

KeyValueStore::KeyValueStore(std::string name) : name_(std::move(name)) {}

KeyValueStore::~KeyValueStore() = default;

StoreStatus KeyValueStore::getBytes(const std::string& key, std::string* bytes) const {
  std::shared_lock lock(mutex_);
  if (!open_) return StoreStatus::IOError("store " + name_ + " is closed");
  std::optional<std::string> read;
  // this-> is needed because the local variable read hides the primitive of that name. An absent
  // key is no failure: it leaves the variable empty, which becomes NotFound below.
  if (Failure failure = this->read(key, read)) {
    QKL_LOG_ERROR("store {}: reading \"{}\" failed: {}", name_, key, *failure);
    return StoreStatus::IOError(*failure);
  }
  if (!read) return StoreStatus::NotFound(key);
  *bytes = std::move(*read);
  return StoreStatus::OK();
}

std::optional<std::string> KeyValueStore::getData(const std::string& key) const {
  std::string bytes;
  if (!getBytes(key, &bytes).ok()) return std::nullopt;
  return bytes;
}

StoreStatus KeyValueStore::getValue(const std::string& key, qkl::ArchiveValue* value) const {
  std::string bytes;
  StoreStatus status = getBytes(key, &bytes);
  if (!status.ok()) return status;
  std::optional<qkl::ArchiveValue> decoded = qkl::unarchiveValue(bytes);
  if (!decoded) {
    QKL_LOG_WARNING("store {}: the value of \"{}\" does not decode", name_, key);
    return StoreStatus::Corruption("the value of \"" + key + "\" does not decode");
  }
  if (decoded->isNull()) return StoreStatus::NotFound(key);
  *value = std::move(*decoded);
  return status;
}

std::optional<qkl::ArchiveValue> KeyValueStore::getValue(const std::string& key) const {
  qkl::ArchiveValue value;
  if (!getValue(key, &value).ok()) return std::nullopt;
  return value;
}

void KeyValueStore::warnIfUndecodable(const std::string& key, const std::string& bytes) const {
  if (!qkl::unarchiveValue(bytes)) QKL_LOG_WARNING("store {}: the value of \"{}\" does not decode", name_, key);
}

bool KeyValueStore::putValue(const std::string& key, const qkl::ArchiveValue& value) {
  return putData(key, qkl::archivedData(value));
}

bool KeyValueStore::putData(const std::string& key, const std::string& bytes) {
  // The lock is shared although this writes: it only keeps close() out, and writers exclude each
  // other inside the implementation.
  std::shared_lock lock(mutex_);
  if (!open_) {
    QKL_LOG_WARNING("store {} is closed: \"{}\" not written", name_, key);
    return false;
  }
  if (Failure failure = write(key, bytes)) {
    QKL_LOG_ERROR("store {}: writing \"{}\" failed: {}", name_, key, *failure);
    return false;
  }
  return true;
}

void KeyValueStore::remove(const std::string& key) {
  std::shared_lock lock(mutex_);
  if (!open_) return;
  if (Failure failure = erase(key)) QKL_LOG_ERROR("store {}: deleting \"{}\" failed: {}", name_, key, *failure);
}

void KeyValueStore::removeAll() {
  std::shared_lock lock(mutex_);
  if (!open_) return;
  // The keys are collected first so that nothing walks the store while deleting.
  std::vector<std::string> all;
  // A failed walk is logged but does not stop the deleting: keys gathered before the failure are
  // still erased.
  if (Failure failure = keys(all)) QKL_LOG_ERROR("store {}: walking the keys failed: {}", name_, *failure);
  for (const std::string& key : all) {
    if (Failure failure = erase(key)) QKL_LOG_ERROR("store {}: deleting \"{}\" failed: {}", name_, key, *failure);
  }
}

void KeyValueStore::close() {
  // One close at a time, so a second caller cannot release the store while the first one's
  // observers are still writing their last state.
  std::lock_guard closing(closeMutex_);
  std::vector<std::function<void()>> observers;
  {
    // The list is swapped out so that the observers run without observersMutex_ held; one that
    // calls addCloseObserver() would otherwise deadlock.
    std::lock_guard lock(observersMutex_);
    observers.swap(closeObservers_);
  }
  // mutex_ is not held while the observers run, since they write through putData(), which takes
  // it. On a second close, observers added since the first are dropped without being run.
  if (!isClosed()) {
    for (auto& observer : observers) observer();
  }
  // Waits for the operations that hold the lock shared; later ones find open_ false and do not
  // reach the released store.
  std::unique_lock lock(mutex_);
  if (!open_) return;
  open_ = false;
  release();
}

void KeyValueStore::addCloseObserver(std::function<void()> observer) {
  std::lock_guard lock(observersMutex_);
  closeObservers_.push_back(std::move(observer));
}

bool KeyValueStore::isClosed() const {
  std::shared_lock lock(mutex_);
  return !open_;
}
