#ifndef QKL_STORAGE_QKLUSERPROFILEMANAGER_H_
#define QKL_STORAGE_QKLUSERPROFILEMANAGER_H_

#include <cstdint>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/accounts/QKLClassInfoExtension.h"
#include "foundation/Channel.h"
#include "foundation/KeyedArchive.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/reports/ReportsTypes.h"

class KeyValueStore;
class QKLStorageManager;

// Who is signed in and with which role: the login user, the account's roles, the login user's
// classes with their pupils, the school's behaviour and score configurations, the four tab titles
// and two edition flags of the sign-in reply. Kept in the role's own store (the role list in the
// login-info store, under the account id, so every role of the account shares it), restored at
// launch; profile edits are announced on updateChannel.
//
// The fetches that refill the class list and the configurations from the server live with the
// transport; they hand their replies to applyClassList(), applyBehaviourConfigs() and
// mergeScoreConfigs(), which update and save.
//
// Without a user store, saves into it do nothing and restores from it assign none.
// Main thread only.
class QKLUserProfileManager {
 public:
  using UserList = std::vector<std::shared_ptr<QKLUserInfo>>;
  using ClassList = std::vector<std::shared_ptr<QKLClassInfoExtension>>;
  using BehaviourConfig = std::map<int64_t, std::shared_ptr<QKLPerformanceReportConfig>>;
  using ScoreConfig = std::map<std::string, std::shared_ptr<QKLExamConfig>>;

  // A manager over `storage`'s stores. REQUIRES: `storage` outlives the manager.
  explicit QKLUserProfileManager(QKLStorageManager& storage);

  QKLUserProfileManager(const QKLUserProfileManager&) = delete;
  QKLUserProfileManager& operator=(const QKLUserProfileManager&) = delete;

  // The running client core's manager. REQUIRES: a core is running.
  static QKLUserProfileManager& sharedManager();

  // Expires when the manager is destroyed: work that may end after it (a reply on its way)
  // holds this and leaves the manager alone once it has expired. Main thread, like the manager.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }

  const std::shared_ptr<QKLUserInfo>& loginUser() const { return loginUser_; }
  void setLoginUser(std::shared_ptr<QKLUserInfo> user);
  // Any thread: the login user's account name as of the last setLoginUser() or saveUserInfo();
  // empty when nobody is signed in. The transport reads it off the main thread.
  std::string loginAccountName() const;
  // Any thread: the login user's id as of the same moments; 0 when nobody is signed in.
  int64_t loginUserId() const { return loginUserId_.load(); }
  const std::shared_ptr<UserList>& roleList() const { return roleList_; }
  void setRoleList(std::shared_ptr<UserList> roles) { roleList_ = std::move(roles); }
  const std::shared_ptr<ClassList>& classList() const { return classList_; }
  void setClassList(std::shared_ptr<ClassList> classes) { classList_ = std::move(classes); }
  const std::shared_ptr<BehaviourConfig>& behaviourConfig() const { return behaviourConfig_; }
  void setBehaviourConfig(std::shared_ptr<BehaviourConfig> config) { behaviourConfig_ = std::move(config); }
  const std::shared_ptr<ScoreConfig>& scoreConfig() const { return scoreConfig_; }
  void setScoreConfig(std::shared_ptr<ScoreConfig> config) { scoreConfig_ = std::move(config); }

  bool isVorenta() const { return isVorenta_; }
  void setIsVorenta(bool v) { isVorenta_ = v; }
  bool isSelbrook() const { return isSelbrook_; }
  void setIsSelbrook(bool v) { isSelbrook_ = v; }
  const std::optional<std::string>& tabBar1() const { return tabBar_[0]; }
  const std::optional<std::string>& tabBar2() const { return tabBar_[1]; }
  const std::optional<std::string>& tabBar3() const { return tabBar_[2]; }
  const std::optional<std::string>& tabBar4() const { return tabBar_[3]; }
  void setTabBar1(std::optional<std::string> v) { tabBar_[0] = std::move(v); }
  void setTabBar2(std::optional<std::string> v) { tabBar_[1] = std::move(v); }
  void setTabBar3(std::optional<std::string> v) { tabBar_[2] = std::move(v); }
  void setTabBar4(std::optional<std::string> v) { tabBar_[3] = std::move(v); }

  // Profile edits: a producer sends true on the leading terminal after saving; listeners follow
  // the following terminal (which hands the latest value to a late listener).
  const qkl::Channel<std::optional<bool>>& updateChannel() const { return updateChannel_; }

  // The user store the profile reads and writes now; none when no user store is open.
  std::shared_ptr<KeyValueStore> userStore() const;

  // The first role of roleList with that user id, or nullptr.
  std::shared_ptr<QKLUserInfo> userInfoWithId(int64_t userId) const;

  // The login user, the two flags and the four titles into the user store (when there is a login
  // user), and the role list into the login-info store under the account id (when there is a
  // list and the account id is positive). The login user's gender is copied into its own entry
  // of the role list only: other roles of the account keep their own.
  void saveUserInfo();
  // The login user, then (account id positive) the role list, the flags (false when absent) and
  // the titles (none when absent).
  void restoreUserInfo();
  void saveClassInfo();
  void restoreClassInfo();
  void saveBehaviourConfigs();
  void restoreBehaviourConfigs();
  // Stores a null marker when there is no score configuration.
  void saveScoreConfigs();
  void restoreScoreConfigs();

  // Class list, behaviour and score configurations, in that order.
  void saveConfigs();
  void loadConfigs();
  // saveUserInfo, saveClassInfo, saveBehaviourConfigs (and the restores likewise).
  void save();
  void restore();

  // Forgets the signed-in state (login user, roles, classes, configurations) and writes 0 as the
  // first feed time. The edition flags and titles stay until the next sign-in or restore.
  void resetUserInfo();
  // Removes the login user, class list, behaviour configuration, context and first feed time from
  // the user store.
  void clear();

  // -1 when the user store is closed; otherwise the stored number, 0 when absent.
  int64_t firstFeedTime() const;
  void setFirstFeedTime(int64_t time);

  // An archivable context of the caller's choice; saving none (a null value, nullptr) does
  // nothing.
  void saveContext(const qkl::ArchiveValue& context);
  template <class T>
  void saveContext(const T& context) {
    saveContext(qkl::archiveEncode(context));
  }
  std::optional<qkl::ArchiveValue> restoreContext() const;

  // Hooks of the server fetches. Each replaces (or merges into) the held state and saves it.
  // The class list: one extension per class, in order, each with a map of its pupils by id (a
  // later pupil with the same id wins).
  void applyClassList(const std::vector<std::shared_ptr<QKLClassInfo>>& classes);
  // The behaviour configuration: the map itself, minus subjects without a name.
  void applyBehaviourConfigs(std::shared_ptr<BehaviourConfig> configs);
  // The score configuration: each entry under its action id's decimal text; entries that the
  // reply lacks stay.
  void mergeScoreConfigs(const std::vector<std::shared_ptr<QKLExamConfig>>& entries);

  // Keys.
  static constexpr const char* kLoginUserKey = "QKLUserProfileManager_loginUser";
  static constexpr const char* kIsVorentaKey = "QKLUserProfileManager_isVorenta";
  static constexpr const char* kIsSelbrookKey = "QKLUserProfileManager_isSelbrook";
  static constexpr const char* kTabBarKeys[4] = {"QKLUserProfileManager_tabBar1", "QKLUserProfileManager_tabBar2",
                                                 "QKLUserProfileManager_tabBar3", "QKLUserProfileManager_tabBar4"};
  static constexpr const char* kClassListKey = "QKLUserProfileManager_classList";
  static constexpr const char* kBehaviourConfigKey = "QKLUserProfileManager_behaviourConfig";
  static constexpr const char* kScoreConfigKey = "QKLUserProfileManager_scoreConfig";
  static constexpr const char* kFirstFeedTimeKey = "QKLUserProfileManager_firstFeedTime";
  static constexpr const char* kContextKey = "QKLUserProfileManager_context";

 private:
  void snapshotLoginAccountName();

  QKLStorageManager& storage_;

  std::shared_ptr<QKLUserInfo> loginUser_;
  std::shared_ptr<UserList> roleList_;
  std::shared_ptr<ClassList> classList_;
  std::shared_ptr<BehaviourConfig> behaviourConfig_;
  std::shared_ptr<ScoreConfig> scoreConfig_;
  bool isVorenta_ = false;
  bool isSelbrook_ = false;
  std::optional<std::string> tabBar_[4];
  qkl::Channel<std::optional<bool>> updateChannel_;
  std::atomic<std::shared_ptr<const std::string>> loginAccountName_;  // written on the main thread
  std::atomic<int64_t> loginUserId_{0};                               // written on the main thread
  std::shared_ptr<const bool> lifetime_ = std::make_shared<const bool>(true);
};

#endif  // QKL_STORAGE_QKLUSERPROFILEMANAGER_H_
