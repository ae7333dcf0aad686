#ifndef QKL_IM_QKLCHATMANAGER_H_
#define QKL_IM_QKLCHATMANAGER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Channel.h"
#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "im/ImClient.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/vq/VQPluginExtension.h"

class KeyValueStore;
class QNAnalysisReporter;

// The application's one facade over the IM client: registers it, signs the signed-in user in and
// out, publishes the IM login state, turns the IM groups and conversations into session rows,
// delivers a group's members, obeys command messages and records the IM statistics (command id
// 10001). Everything else of the client talks to the IM client through it.
//
// The conversation rows and the group icon state belong to the user store they were read from:
// sign-out forgets them in memory (the store keeps them), each sign-in and role switch reads them
// from the store just opened, so no other account's rows ever show.
//
// Main thread only; the IM client delivers its events and completions there.
class QKLChatManager : public std::enable_shared_from_this<QKLChatManager> {
 public:
  using Row = std::shared_ptr<VQPluginExtension>;
  using Rows = std::shared_ptr<std::vector<Row>>;
  using Groups = std::shared_ptr<std::vector<qkl::ImGroupPtr>>;
  using Members = std::shared_ptr<std::vector<std::string>>;

  // The commands a command message may ask for, by number.
  enum Command { kFetchAddressBook = 0, kFetchClassList = 1, kFetchBehaviourConfig = 2, kFetchScoreConfig = 3 };

  struct Environment {
    std::shared_ptr<qkl::ImClient> client;  // REQUIRES: not null
    // The signed-in user's store; none or nullptr: no store is open.
    std::function<std::shared_ptr<KeyValueStore>()> userStore;
    // The signed-in user's id; none or nullopt: nobody is signed in.
    std::function<std::optional<int64_t>()> loginUserId;
    // The address book's person of a user id; none: nobody is known.
    std::function<std::shared_ptr<QKLPerson>(int64_t)> personWithUID;
    // Which of the two app keys to register with; none: production.
    std::function<bool()> isUseProductionServer;
    std::optional<std::string> appKeyProduction;
    std::optional<std::string> appKeyDevelopment;
    // The IM password of every user (a configuration value); never logged.
    std::optional<std::string> imPassword;
    std::shared_ptr<QNAnalysisReporter> analysis;  // none: no statistics
    // The work of commands 0 to 3; a missing one does nothing.
    std::array<std::function<void()>, 4> commands;
    // Seconds of a steady clock; none: the system's.
    std::function<double()> now;
  };

  static constexpr const char* kChatListKey = "chatList";
  static constexpr const char* kMaxColorNumKey = "QKLChat_maxColorNum";
  static constexpr const char* kGroupColorDictKey = "QKLChat_groupColorDict";
  static constexpr int16_t kStatisticsCmdId = 10001;

  // The running client core's manager; nullptr when none runs.
  static std::shared_ptr<QKLChatManager> sharedInstance();
  static void setSharedInstance(std::shared_ptr<QKLChatManager> manager);

  // Listens to the client, restores the group icons and reads "chatList" from the current store.
  static std::shared_ptr<QKLChatManager> create(Environment environment);
  ~QKLChatManager();

  // Registers the IM client with the app key of the environment in use; errors are only logged.
  void registerIMClient();
  // Signs the signed-in user in; nothing when nobody is.
  void asyncLogin();
  void logout();
  void asyncLogout();

  // The merged group and conversation rows (groups first); while the IM login is down, copies of
  // the rows of the last merge.
  Rows conversationPlugins();
  // What the messages tab folds those rows into, without making them: how many there are, the sum
  // of their unread counts, and the row of the newest (the first of the newest time, in the rows'
  // order; null without rows). While the IM login is down, from the rows of the last merge.
  struct Fold {
    size_t rows = 0;
    int64_t unread = 0;
    Row newest;
  };
  Fold conversationFold();
  Rows groupPlugins();
  Rows originConversionsPlugins();
  static std::string subTitleWithLastConversation(const qkl::ImConversationPtr& conversation);
  std::vector<qkl::ImConversationPtr> loadConversaions();
  // Removes the conversation (its messages stay) and its row from the cached rows.
  void deleteConversationWithChatter(const std::string& chatter);

  // One value (the groups; the cached ones while signed out of IM) or one error (code -1), then
  // the end.
  qkl::Signal<Groups> fetchGroups();
  // One value (the member names; nullptr while signed out of IM) or one error (code -1), then the
  // end. A group missing from the cached list is asked of the server.
  qkl::Signal<Members> fetchGroupOccupantsWithGroupId(const std::string& groupId);

  void updateConfigWithCmdMessage(const qkl::ImMessagePtr& message);
  // Runs each command of an offline batch at most once (the latest message of each command).
  void handleOfflineCmdMessages(const std::vector<qkl::ImMessagePtr>& messages);
  void reporWithDurations(double seconds, const std::optional<qkl::ImError>& error);

  void saveColorInfo();
  void restoreColorInfo();
  // Sign-out: forgets the rows and icons of the outgoing user in memory (its store keeps them).
  void forgetUserState();
  // Sign-in and role switch: reads the rows and icons from the store just opened.
  void restoreUserState();

  const qkl::Channel<std::optional<bool>>& conversationChangedChannel() const { return conversationChangedChannel_; }
  const qkl::Channel<std::optional<bool>>& messageChangedChannel() const { return messageChangedChannel_; }
  const qkl::Channel<std::optional<bool>>& messageWillSendChannel() const { return messageWillSendChannel_; }
  const qkl::Subject<std::optional<bool>>& imHasLoginSignal() const { return imHasLoginSignal_; }
  bool imHasLogin() const { return imHasLogin_; }
  const std::map<std::string, std::string>& groupColorDict() const { return groupColorDict_; }
  int64_t maxColorNum() const { return maxColorNum_; }
  const Rows& chatList() const { return chatList_; }
  const std::shared_ptr<qkl::ImClient>& client() const { return environment_.client; }

 private:
  class Listener;
  explicit QKLChatManager(Environment environment);

  void loginHandler(const std::optional<qkl::ImError>& error);
  void onLoginFromOtherDevice();
  void onGroupListUpdated(const std::vector<qkl::ImGroupPtr>& groups, const std::optional<qkl::ImError>& error);
  Row conversationRow(const qkl::ImConversationPtr& conversation) const;
  // conversationRow(), or the row made for the conversation before while it shows the same.
  Row keptConversationRow(const qkl::ImConversationPtr& conversation);
  void readChatList();
  double now() const;

  const Environment environment_;
  std::shared_ptr<Listener> listener_;
  qkl::Channel<std::optional<bool>> conversationChangedChannel_;
  qkl::Channel<std::optional<bool>> messageChangedChannel_;
  qkl::Channel<std::optional<bool>> messageWillSendChannel_;
  qkl::Subject<std::optional<bool>> imHasLoginSignal_;
  qkl::ScopedDisposable mirror_;
  bool imHasLogin_ = false;
  std::map<std::string, std::string> groupColorDict_;
  int64_t maxColorNum_ = 0;
  Rows chatList_ = std::make_shared<std::vector<Row>>();
  // The row last made for each chatter, with what it was made from.
  struct KeptRow {
    const qkl::ImMessage* latest = nullptr;
    int64_t time = 0;
    int64_t unread = 0;
    int type = 0;
    std::optional<std::string> title;
    std::string subtitle;
    Row row;
  };
  std::unordered_map<std::string, KeptRow> keptRows_;
  int loginCompletionsAhead_ = 0;  // login events that a completion already handled
  qkl::ScopedDisposable groupFetches_;
};

#endif  // QKL_IM_QKLCHATMANAGER_H_
