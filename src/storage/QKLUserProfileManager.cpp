/*
 * Keeps the login user's profile in memory and copies it to and from the stores of
 * QKLStorageManager. Records go to the current user store, except the role list, which is filed in
 * the login-info store under the account id. The user store is looked up afresh on each call, so
 * loadUserDB() must have selected the right one before a save or restore; without one, writes to
 * it are skipped. The apply and merge methods take in new data, tidy it, keep it in memory and
 * save it at once.
 */
#include "storage/QKLUserProfileManager.h"

#include <algorithm>

#include "foundation/RunningInstance.h"
#include "storage/QKLStorageManager.h"

// QKLStorageManager cannot be copied, so this holds a reference, and the storage manager has to
// outlive it.
QKLUserProfileManager::QKLUserProfileManager(QKLStorageManager& storage) : storage_(storage) {}

QKLUserProfileManager& QKLUserProfileManager::sharedManager() {
  return qkl::RunningInstance<QKLUserProfileManager>::get("QKLUserProfileManager::sharedManager");
}

void QKLUserProfileManager::setLoginUser(std::shared_ptr<QKLUserInfo> user) {
  loginUser_ = std::move(user);
  snapshotLoginAccountName();
}

std::string QKLUserProfileManager::loginAccountName() const {
  // Loads the pointer once and works on that copy, so the text stays alive even if a new snapshot
  // replaces it meanwhile.
  auto name = loginAccountName_.load();
  return name ? *name : std::string();
}

void QKLUserProfileManager::snapshotLoginAccountName() {
  // Copies the name and id out so that readers need not touch the user object. After an edit of
  // the account name, loginAccountName() gives the old one until this runs again. The two values
  // are stored one after the other, not as a pair.
  loginAccountName_.store(loginUser_ ? std::make_shared<const std::string>(loginUser_->accountName().value_or(""))
                                     : nullptr);
  loginUserId_.store(loginUser_ ? loginUser_->userId() : 0);
}

std::shared_ptr<KeyValueStore> QKLUserProfileManager::userStore() const { return storage_.userDB(); }

std::shared_ptr<QKLUserInfo> QKLUserProfileManager::userInfoWithId(int64_t userId) const {
  if (!roleList_) return nullptr;
  // Null entries are skipped, and the first match wins.
  for (const auto& role : *roleList_) {
    if (role && role->userId() == userId) return role;
  }
  return nullptr;
}

void QKLUserProfileManager::saveUserInfo() {
  // The user object may have been edited in place since it was set, so its name and id are copied
  // again.
  snapshotLoginAccountName();
  if (loginUser_) {
    if (const auto store = storage_.userDB()) {
      store->put(kLoginUserKey, loginUser_);
      store->put(kIsVorentaKey, isVorenta_);
      store->put(kIsSelbrookKey, isSelbrook_);
      for (size_t i = 0; i < 4; ++i) store->put(kTabBarKeys[i], tabBar_[i]);
    }
  }
  if (roleList_ && loginUser_ && loginUser_->accountId() > 0) {
    // A gender edit of the login user reaches its own entry of the list; the account's other
    // roles are other people's records (a parent role and a pupil role, say) and keep theirs.
    for (const auto& role : *roleList_) {
      // The login user and its list entry can be two objects, since restoreUserInfo() reads them
      // from different stores. When they are one object there is nothing to copy.
      if (role && role != loginUser_ && role->userId() == loginUser_->userId()) role->setGender(loginUser_->gender());
    }
    // The key is the account id as text, so account 42 has its roles under "42".
    if (const auto store = storage_.loginInfoDB()) store->put(std::to_string(loginUser_->accountId()), roleList_);
  }
}

void QKLUserProfileManager::restoreUserInfo() {
  const auto store = storage_.userDB();
  loginUser_ = store ? store->get<std::shared_ptr<QKLUserInfo>>(kLoginUserKey).value_or(nullptr) : nullptr;
  snapshotLoginAccountName();
  // Needs the user restored just above, because the role list is found by that user's account id.
  if (loginUser_ && loginUser_->accountId() > 0) {
    const auto loginInfo = storage_.loginInfoDB();
    roleList_ = loginInfo ? loginInfo->get<std::shared_ptr<UserList>>(std::to_string(loginUser_->accountId())).value_or(nullptr)
                          : nullptr;
  }
  // Without a store or a stored value the flags become false and the tab bar entries none, so the
  // previous user's values do not linger.
  isVorenta_ = store ? store->get<bool>(kIsVorentaKey).value_or(false) : false;
  isSelbrook_ = store ? store->get<bool>(kIsSelbrookKey).value_or(false) : false;
  for (size_t i = 0; i < 4; ++i) tabBar_[i] = store ? store->get<std::string>(kTabBarKeys[i]) : std::nullopt;
}

void QKLUserProfileManager::saveClassInfo() {
  // A null list is not written, so whatever the store already holds stays.
  if (!classList_) return;
  if (const auto store = storage_.userDB()) store->put(kClassListKey, classList_);
}

void QKLUserProfileManager::restoreClassInfo() {
  const auto store = storage_.userDB();
  classList_ = store ? store->get<std::shared_ptr<ClassList>>(kClassListKey).value_or(nullptr) : nullptr;
}

void QKLUserProfileManager::saveBehaviourConfigs() {
  if (!behaviourConfig_) return;
  if (const auto store = storage_.userDB()) store->put(kBehaviourConfigKey, behaviourConfig_);
}

void QKLUserProfileManager::restoreBehaviourConfigs() {
  const auto store = storage_.userDB();
  behaviourConfig_ = store ? store->get<std::shared_ptr<BehaviourConfig>>(kBehaviourConfigKey).value_or(nullptr) : nullptr;
}

void QKLUserProfileManager::saveScoreConfigs() {
  if (const auto store = storage_.userDB()) store->put(kScoreConfigKey, scoreConfig_);
}

void QKLUserProfileManager::restoreScoreConfigs() {
  const auto store = storage_.userDB();
  scoreConfig_ = store ? store->get<std::shared_ptr<ScoreConfig>>(kScoreConfigKey).value_or(nullptr) : nullptr;
}

void QKLUserProfileManager::saveConfigs() {
  saveClassInfo();
  saveBehaviourConfigs();
  saveScoreConfigs();
}

void QKLUserProfileManager::loadConfigs() {
  restoreClassInfo();
  restoreBehaviourConfigs();
  restoreScoreConfigs();
}

void QKLUserProfileManager::save() {
  // Score configs are not part of save() and restore(); they go through saveConfigs(),
  // loadConfigs() and mergeScoreConfigs().
  saveUserInfo();
  saveClassInfo();
  saveBehaviourConfigs();
}

void QKLUserProfileManager::restore() {
  restoreUserInfo();
  restoreClassInfo();
  restoreBehaviourConfigs();
}

void QKLUserProfileManager::resetUserInfo() {
  loginUser_ = nullptr;
  roleList_ = nullptr;
  classList_ = nullptr;
  behaviourConfig_ = nullptr;
  scoreConfig_ = nullptr;
  // Unlike the lines above, this writes to the current user store. The stored records themselves
  // stay until clear() removes them.
  setFirstFeedTime(0);
}

void QKLUserProfileManager::clear() {
  const auto store = storage_.userDB();
  if (!store) return;
  // Only stored values go: the members in memory keep theirs, and the role list in the login-info
  // store is untouched.
  for (const char* key : {kLoginUserKey, kClassListKey, kBehaviourConfigKey, kContextKey, kFirstFeedTimeKey}) {
    store->remove(key);
  }
}

int64_t QKLUserProfileManager::firstFeedTime() const {
  const auto store = storage_.userDB();
  if (!store) return 0;
  // Tells a closed store (-1) apart from one with no time recorded (0).
  if (store->isClosed()) return -1;
  return store->get<int64_t>(kFirstFeedTimeKey).value_or(0);
}

void QKLUserProfileManager::setFirstFeedTime(int64_t time) {
  if (const auto store = storage_.userDB()) store->put(kFirstFeedTimeKey, time);
}

void QKLUserProfileManager::saveContext(const qkl::ArchiveValue& context) {
  // A null context is ignored, so one saved earlier remains.
  if (context.isNull()) return;
  if (const auto store = storage_.userDB()) store->putValue(kContextKey, context);
}

std::optional<qkl::ArchiveValue> QKLUserProfileManager::restoreContext() const {
  const auto store = storage_.userDB();
  return store ? store->getValue(kContextKey) : std::nullopt;
}

void QKLUserProfileManager::applyClassList(const std::vector<std::shared_ptr<QKLClassInfo>>& classes) {
  // Built aside and swapped in at the end, so classList_ never holds a half-built list.
  auto list = std::make_shared<ClassList>();
  list->reserve(classes.size());
  for (const auto& classInfo : classes) {
    auto extension = QKLClassInfoExtension::classInfoExtesionWithClassInfo(classInfo);
    auto pupils = std::make_shared<QKLClassInfoExtension::StudentDictionary>();
    if (extension->students()) {
      for (const auto& student : *extension->students()) {
        // A later student with the same id replaces the earlier one: ids 7, 9, 7 leave two
        // entries, with 7 pointing to the last.
        if (student) (*pupils)[student->studentId()] = student;
      }
    }
    // Set even for a class without students, so the dictionary is empty rather than null.
    extension->setStudentDictionary(std::move(pupils));
    list->push_back(std::move(extension));
  }
  classList_ = std::move(list);
  saveClassInfo();
}

void QKLUserProfileManager::applyBehaviourConfigs(std::shared_ptr<BehaviourConfig> configs) {
  behaviourConfig_ = std::move(configs);
  // Null configs clear the member but not the stored copy, since saveBehaviourConfigs() skips a
  // null.
  if (behaviourConfig_) {
    for (const auto& [classId, config] : *behaviourConfig_) {
      if (!config || !config->subjectList()) continue;
      // Works in place on the lists that were passed in, so whoever shares them loses the nameless
      // subjects too.
      std::erase_if(*config->subjectList(), [](const std::shared_ptr<QKLPerformanceReportSubject>& subject) {
        return !subject || !subject->subjectName() || subject->subjectName()->empty();
      });
    }
  }
  saveBehaviourConfigs();
}

void QKLUserProfileManager::mergeScoreConfigs(const std::vector<std::shared_ptr<QKLExamConfig>>& entries) {
  if (!scoreConfig_) scoreConfig_ = std::make_shared<ScoreConfig>();
  for (const auto& entry : entries) {
    // Keyed by action id as text. A map holding 12 and 15, merged with 15 and 18, ends up with 12,
    // the new 15 and 18.
    if (entry) (*scoreConfig_)[std::to_string(entry->actionId())] = entry;
  }
  // Writes the whole map, so entries saved in an earlier run survive only if restoreScoreConfigs()
  // loaded them before the merge.
  saveScoreConfigs();
}
