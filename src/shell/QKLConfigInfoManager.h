#ifndef QKL_SHELL_QKLCONFIGINFOMANAGER_H_
#define QKL_SHELL_QKLCONFIGINFOMANAGER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Channel.h"
#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "protocol/config/ConfigTypes.h"
#include "storage/QKLUserProfileManager.h"

class KeyValueStore;
class QKLLoginManager;
class QKLStorageManager;
class QKLThriftSession;

// The configuration update check: remembers per role (in the user store) when each of the six
// server-side configuration sets was last taken over, asks the server which sets changed since
// ("CheckConfigUpdateReq") and refetches those. Also serves the behaviour and score
// configurations with the behaviour icon maps. Destroying the manager ends the refetches it
// started; their late replies change nothing.
//
// A refetch records its time only in the store of the role it was started for: when the role
// changed while it ran, the time is dropped rather than written into the next role's store. fetchBehaviourConfig() and fetchScoreConfig() send one value and
// complete.
//
// It lives above the transport and the profile fetches, so it is a feature of the shell rather
// than part of the configuration below the transport.
// Main thread only. REQUIRES: the collaborators outlive the manager.
class QKLConfigInfoManager {
 public:
  // The store keys of the six sets, indexed by configuration type.
  static constexpr std::array<const char*, 6> kStoreKeys = {
      "ConfigType_UpdateAddressBook", "ConfigType_UpdateClasInfo",   "ConfigType_UpdateBehavior",
      "ConfigType_UpdateScore",       "ConfigType_UpdateSplashScreen", "ConfigType_UpdateReceiverList"};
  static constexpr int32_t kPupilRole = 2;

  // A refetch of one set: completes when the set is fetched and taken over, or fails.
  using Fetch = std::function<qkl::Signal<bool>()>;

  struct Environment {
    QKLThriftSession* session = nullptr;         // REQUIRES: not null
    QKLLoginManager* login = nullptr;            // none: nobody is signed in
    QKLUserProfileManager* profile = nullptr;    // REQUIRES: not null
    QKLStorageManager* storage = nullptr;        // REQUIRES: not null
    // The refetches by type (0 address book ... 5 receiver list); a missing one is never fetched,
    // only logged, and its time is not stored.
    std::array<Fetch, 6> fetches;
    // Downloads the due splash images; none: nothing.
    std::function<void()> updateSplashImage;
    // The role-switch channel: a true value on its following end runs resetConfigs(), then
    // refresh(); none: no switch.
    const qkl::Channel<std::optional<bool>>* roleSwitch = nullptr;
  };

  explicit QKLConfigInfoManager(Environment environment);

  QKLConfigInfoManager(const QKLConfigInfoManager&) = delete;
  QKLConfigInfoManager& operator=(const QKLConfigInfoManager&) = delete;

  // Installs the refetch of `type` (0 to 5) and the splash-image update: their owners are built
  // after the manager.
  void setFetch(int64_t type, Fetch fetch);
  void setUpdateSplashImage(std::function<void()> update) { environment_.updateSplashImage = std::move(update); }

  void refresh();
  void forceRefresh();
  void refreshConfig(int64_t type, int64_t updateTime);
  // Stores the status's time under its type's key in the current user store.
  void updateConfigStatus(const std::shared_ptr<QKLConfigStatus>& status);
  std::shared_ptr<QKLConfigStatus> configStatusForKey(const std::string& key) const;

  qkl::Signal<std::shared_ptr<QKLUserProfileManager::BehaviourConfig>> fetchBehaviourConfig();
  qkl::Signal<std::shared_ptr<QKLUserProfileManager::ScoreConfig>> fetchScoreConfig();
  void restorePerformanceConfig();
  void restoreScoreConfig();
  void resetConfigs();

  const std::shared_ptr<QKLUserProfileManager::BehaviourConfig>& behaviourConfig() const { return behaviourConfig_; }
  const std::shared_ptr<QKLUserProfileManager::ScoreConfig>& scoreConfig() const { return scoreConfig_; }
  const std::map<std::string, std::vector<std::string>>& operationIconUrls() const { return operationIconUrls_; }
  const std::map<std::string, std::map<std::string, std::string>>& presentationIconUrls() const {
    return presentationIconUrls_;
  }

 private:
  static void storeTime(const std::shared_ptr<KeyValueStore>& store, int64_t type, int64_t time);

  Environment environment_;
  std::shared_ptr<QKLUserProfileManager::BehaviourConfig> behaviourConfig_;
  std::shared_ptr<QKLUserProfileManager::ScoreConfig> scoreConfig_;
  std::map<std::string, std::vector<std::string>> operationIconUrls_;
  std::map<std::string, std::map<std::string, std::string>> presentationIconUrls_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  qkl::ScopedDisposable subscriptions_;
  qkl::CompositeDisposable fetches_;  // the refetches in flight
  qkl::ScopedDisposable endFetches_{fetches_.asDisposable()};
};

#endif  // QKL_SHELL_QKLCONFIGINFOMANAGER_H_
