/*
 * Keeps the service's splash list and a status per splash in the open user's store, saves the
 * images as files, and picks the splash that may be shown. A fetch stores the list and starts the
 * downloads; each download that ends records whether its file was written; the pick then weighs
 * the time window, that flag and the last show time. Whoever shows a splash has to report it
 * through updateLatestShowTimeOfSplashScreenStatusInfoWithId(), since the once-a-day and once-only
 * rules rest on that time.
 */
#include "shell/SplashScreenManager.h"

#include <chrono>
#include <ctime>
#include <fstream>

#include "foundation/Log.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "transport/QKLThriftSession.h"

namespace qkl {
namespace {

// The result points into `list`, so it is valid only while that list lives unchanged; null means
// that the splash has no status yet.
const SplashScreenStatusInfo* lastStatusOf(const std::vector<SplashScreenStatusInfo>& list, int64_t id) {
  const SplashScreenStatusInfo* found = nullptr;
  for (const auto& info : list) {
    if (info.splashId == id) found = &info;
  }
  return found;
}

}  // namespace

SplashScreenManager::SplashScreenManager(const QKLThriftSession& session, QKLStorageManager& storage,
                                         std::filesystem::path folder, std::shared_ptr<SplashImageLoader> loader,
                                         Now now)
    : session_(session), storage_(storage), folder_(std::move(folder)), loader_(std::move(loader)), now_(std::move(now)) {
  // A clock passed in must count seconds since 1970 as this one does, because its value is
  // compared with the splash start and end times and split into calendar days.
  if (!now_) {
    now_ = [] {
      return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
  }
}

// Every path of the reply handler returns an empty signal, so a subscriber sees completion or an
// error but no Boolean value.
Signal<bool> SplashScreenManager::fectchSplashScreenInfo() {
  // The handler holds a plain `this`. The weak token expires with the manager, so a reply that
  // comes later returns before touching a member.
  std::weak_ptr<bool> alive = alive_;
  auto request = std::make_shared<ZXGetSplashScreenListReq>();
  return session_.send<ZXGetSplashScreenListRsp>(request).flattenMap(
      [this, alive](const std::shared_ptr<ZXGetSplashScreenListRsp>& reply) {
        if (alive.expired()) return Signal<bool>::empty();
        std::shared_ptr<KeyValueStore> store = storage_.userDB();
        // A null reply or a null list is handled like an empty list: both stored keys are removed.
        const auto& list = reply ? reply->splashList() : nullptr;
        if (!store) return Signal<bool>::empty();
        if (list && !list->empty()) {
          store->put(kSplashInfoListKey, *list);
          for (const auto& splash : *list) {
            if (splash && splash->imgUrl()) downloadImageWithUrlStr(sizedImageUrl(*splash->imgUrl()), splash->splashId());
          }
        } else {
          store->remove(kSplashInfoListKey);
          store->remove(kStatusInfoListKey);
        }
        return Signal<bool>::empty();
      });
}

// Works from the stored list alone, without asking the service. A splash is fetched when it is
// inside its window, has an image address, is not marked ready and could still be shown under its
// frequency.
void SplashScreenManager::updateSplashImage() {
  std::shared_ptr<KeyValueStore> store = storage_.userDB();
  if (!store) return;
  std::vector<SplashScreenStatusInfo> statuses = storedStatuses(store.get());
  double now = now_();
  for (const auto& splash : storedSplashes()) {
    if (!splash || !inWindow(*splash, now) || !splash->imgUrl()) continue;
    const SplashScreenStatusInfo* status = lastStatusOf(statuses, splash->splashId());
    if (status && status->imgReady) continue;
    std::optional<double> shown = status ? status->latestShowTime : std::nullopt;
    bool download = false;
    // The cases mirror those in isAvailable() and have to change with them: 0 has no limit, 1 is
    // once per calendar day, 2 is once ever. With 1, a splash last shown yesterday is fetched and
    // one shown today is not. Other values fetch nothing.
    switch (splash->freque()) {
      case 0: download = true; break;
      case 1: download = !shown || !sameDay(*shown, now); break;
      case 2: download = !shown; break;
      default: break;
    }
    if (download) downloadImageWithUrlStr(sizedImageUrl(*splash->imgUrl()), splash->splashId());
  }
}

// The stored order is the priority: when two splashes are available, the earlier one wins.
std::shared_ptr<ZXSplashInfo> SplashScreenManager::getCurrentSplashInfo() {
  for (const auto& splash : storedSplashes()) {
    if (splash && isAvailable(*splash)) return splash;
  }
  return nullptr;
}

// A splash without a status counts as not ready, so it can't be picked before a download or a
// status update has recorded its image. Without an open user store nothing is available.
bool SplashScreenManager::isAvailable(const ZXSplashInfo& splash) {
  double now = now_();
  if (!inWindow(splash, now)) return false;
  std::shared_ptr<KeyValueStore> store = storage_.userDB();
  if (!store) return false;
  std::vector<SplashScreenStatusInfo> statuses = storedStatuses(store.get());
  const SplashScreenStatusInfo* status = lastStatusOf(statuses, splash.splashId());
  if (!status || !status->imgReady) return false;
  switch (splash.freque()) {
    case 0: return true;
    case 1: return !status->latestShowTime || !sameDay(*status->latestShowTime, now);
    case 2: return !status->latestShowTime;
    default: return false;
  }
}

// The ready flag lives in the store and the image on disk, so the file may be gone although the
// flag is set; hence the check. The error-code overload turns a failed lookup into "none" instead
// of an exception.
std::optional<std::filesystem::path> SplashScreenManager::getCurrentSplashLocalImage() {
  std::shared_ptr<ZXSplashInfo> splash = getCurrentSplashInfo();
  if (!splash) return std::nullopt;
  std::filesystem::path path = imagePath(splash->splashId());
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path;
}

std::filesystem::path SplashScreenManager::imagePath(int64_t splashId) const {
  return folder_ / ("splash_" + std::to_string(splashId));
}

void SplashScreenManager::downloadImageWithUrlStr(const std::string& url, int64_t splashId) {
  if (!loader_) return;
  // Remembers the store that is open when the download starts, so the result is recorded there
  // even after a switch of user. The weak pointer keeps a pending download from holding that store
  // open.
  std::weak_ptr<KeyValueStore> owner = storage_.userDB();
  std::weak_ptr<bool> alive = alive_;
  loader_->download(url, [this, alive, owner, splashId](std::optional<std::string> bytes) {
    if (alive.expired()) return;
    bool ready = false;
    // Missing or empty bytes leave `ready` false and don't touch a file from an earlier download.
    if (bytes && !bytes->empty()) {
      std::error_code error;
      // Errors of these two calls are not examined, as a folder that could not be made shows up as
      // a failed stream below.
      std::filesystem::create_directory(folder_, error);
      std::filesystem::remove(imagePath(splashId), error);
      std::ofstream out(imagePath(splashId), std::ios::binary | std::ios::trunc);
      out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
      // Closing flushes the buffered bytes, so the stream has to be closed before its state can
      // tell whether the whole image was written.
      out.close();
      ready = static_cast<bool>(out);
      if (!ready) QKL_LOG_WARNING("splash {}: the image could not be written", splashId);
    }
    std::shared_ptr<KeyValueStore> store = owner.lock();
    if (!store || store->isClosed()) return;  // the user's store closed: their status waits
    changeStatuses(store, [&](std::vector<SplashScreenStatusInfo>& list) {
      for (auto& info : list) {
        if (info.splashId == splashId) {
          // Only the flag changes; the show time stays, so a repeated download doesn't make a
          // once-only splash new again.
          info.imgReady = ready;
          return;
        }
      }
      list.push_back({splashId, ready, std::nullopt});
    });
  });
}

// Sets the flag without looking at the file. An existing entry keeps its show time, and a new one
// starts as never shown.
void SplashScreenManager::updateSplashScreenStatusWithId(int64_t splashId, bool imageReady) {
  std::shared_ptr<KeyValueStore> store = storage_.userDB();
  if (!store) return;
  changeStatuses(store, [&](std::vector<SplashScreenStatusInfo>& list) {
    for (auto& info : list) {
      if (info.splashId == splashId) {
        info.imgReady = imageReady;
        return;
      }
    }
    list.push_back({splashId, imageReady, std::nullopt});
  });
}

// Starts the frequency limits for this splash: from now on case 1 blocks it for the rest of the
// day and case 2 for good. A splash without an entry gets one that is marked ready.
void SplashScreenManager::updateLatestShowTimeOfSplashScreenStatusInfoWithId(int64_t splashId) {
  std::shared_ptr<KeyValueStore> store = storage_.userDB();
  if (!store) return;
  double now = now_();
  changeStatuses(store, [&](std::vector<SplashScreenStatusInfo>& list) {
    for (auto& info : list) {
      if (info.splashId == splashId) {
        info.latestShowTime = now;
        return;
      }
    }
    list.push_back({splashId, true, now});
  });
}

const std::vector<SplashScreenStatusInfo>& SplashScreenManager::splashScreenStatusInfos() {
  std::shared_ptr<KeyValueStore> store = storage_.userDB();
  if (!store) {
    static const std::vector<SplashScreenStatusInfo> none;
    return none;
  }
  // A store that is gone locks to null, so a new store at the same address is not mistaken for it
  // and the list is read again.
  if (!statusesRead_ || statusStore_.lock() != store) {
    splashScreenStatusInfos_ = storedStatuses(store.get());
    statusStore_ = store;
    statusesRead_ = true;
  }
  return splashScreenStatusInfos_;
}

std::vector<std::shared_ptr<ZXSplashInfo>> SplashScreenManager::storedSplashes() const {
  std::shared_ptr<KeyValueStore> store = storage_.userDB();
  if (!store) return {};
  return store->get<std::vector<std::shared_ptr<ZXSplashInfo>>>(kSplashInfoListKey).value_or(
      std::vector<std::shared_ptr<ZXSplashInfo>>{});
}

std::vector<SplashScreenStatusInfo> SplashScreenManager::storedStatuses(const KeyValueStore* store) const {
  if (!store) return {};
  std::optional<ArchiveValue> value = store->getValue(kStatusInfoListKey);
  return value ? SplashScreenStatusInfo::listFromArchive(*value) : std::vector<SplashScreenStatusInfo>{};
}

// `change` runs before this returns, which is why callers can pass lambdas that capture their
// locals by reference. The whole list is written back after each change.
void SplashScreenManager::changeStatuses(const std::shared_ptr<KeyValueStore>& store,
                                         const std::function<void(std::vector<SplashScreenStatusInfo>&)>& change) {
  if (store == storage_.userDB()) {
    splashScreenStatusInfos();  // reads the list of this store when another one was read last
    change(splashScreenStatusInfos_);
    store->putValue(kStatusInfoListKey, SplashScreenStatusInfo::archivedList(splashScreenStatusInfos_));
    return;
  }
  // This store is not the open one, so a local copy is edited; using the cached list here would
  // write one user's statuses into another's store.
  std::vector<SplashScreenStatusInfo> list = storedStatuses(store.get());
  change(list);
  store->putValue(kStatusInfoListKey, SplashScreenStatusInfo::archivedList(list));
}

// Both ends are exclusive: with start 100 and end 200, 100 and 200 are outside and 100.5 is
// inside.
bool SplashScreenManager::inWindow(const ZXSplashInfo& splash, double now) const {
  return static_cast<double>(splash.startTime()) < now && now < static_cast<double>(splash.endTime());
}

// Compares local calendar days, not a span of 24 hours: 23:50 and 00:10 are different days though
// only 20 minutes apart. The result therefore depends on the device's time zone.
bool SplashScreenManager::sameDay(double a, double b) const {
  auto toTm = [](double seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  };
  std::tm x = toTm(a);
  std::tm y = toTm(b);
  return x.tm_year == y.tm_year && x.tm_mon == y.tm_mon && x.tm_mday == y.tm_mday;
}

}  // namespace qkl
