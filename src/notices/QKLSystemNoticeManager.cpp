/*
 * Fetches a service-wide notice and alerts the user to it once, and holds the process-wide manager
 * instance. A reply passes a row of checks (manager alive, notice present, non-zero id, store
 * open, id not yet recorded) and the first that fails drops it silently. The store is the sole
 * memory of what was shown.
 */
#include "notices/QKLSystemNoticeManager.h"

#include <mutex>

#include "protocol/notices/NoticesTypes.h"
#include "storage/KeyValueStore.h"

namespace {

// A function-local static is built on first use, so callers running during static initialization
// are served too.
std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<QKLSystemNoticeManager>& sharedSlot() {
  static std::shared_ptr<QKLSystemNoticeManager> manager;
  return manager;
}

}  // namespace

// Returns its own reference, which keeps the manager alive if the slot is replaced meanwhile.
std::shared_ptr<QKLSystemNoticeManager> QKLSystemNoticeManager::sharedManager() {
  std::lock_guard<std::mutex> lock(sharedMutex());
  return sharedSlot();
}

void QKLSystemNoticeManager::setSharedManager(std::shared_ptr<QKLSystemNoticeManager> manager) {
  std::lock_guard<std::mutex> lock(sharedMutex());
  sharedSlot() = std::move(manager);
}

std::shared_ptr<QKLSystemNoticeManager> QKLSystemNoticeManager::create(Environment environment) {
  return std::shared_ptr<QKLSystemNoticeManager>(new QKLSystemNoticeManager(std::move(environment)));
}

void QKLSystemNoticeManager::getSystemNotice() {
  // An unset signedIn counts as signed in.
  if (!environment_.send || (environment_.signedIn && !environment_.signedIn())) return;
  std::weak_ptr<QKLSystemNoticeManager> weak = weak_from_this();
  requests_.add(environment_.send(std::make_shared<QKLGetSystemNoticeReq>())
                    .subscribe(
                        [weak](const std::shared_ptr<qkl::ProtocolStruct>& value) {
                          auto self = weak.lock();
                          auto reply = std::dynamic_pointer_cast<QKLGetSystemNoticeRsp>(value);
                          if (!self || !reply || !reply->systemNotice()) return;
                          const QKLSystemNotice& notice = *reply->systemNotice();
                          // An id of 0 means there is no notice.
                          if (notice.noticeId() == 0) return;
                          auto store = self->environment_.commonStore ? self->environment_.commonStore() : nullptr;
                          // Without a store the notice is neither recorded nor shown, so a later
                          // request can still show it.
                          if (!store) return;
                          const std::string key = std::to_string(notice.noticeId());
                          if (store->getValue(key)) return;
                          // Recorded before it shows: a notice is seen once even if the app stops now.
                          store->put(key, key);
                          // A notice with neither title nor content is recorded but raises no
                          // alert.
                          const bool hasText = notice.title().has_value() || notice.content().has_value();
                          if (hasText && self->environment_.alert) {
                            self->environment_.alert(notice.title(), notice.content(), "知道了");
                          }
                        },
                        [](const qkl::Error&) {}));
}
