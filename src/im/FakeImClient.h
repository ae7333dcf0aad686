#ifndef QKL_IM_FAKEIMCLIENT_H_
#define QKL_IM_FAKEIMCLIENT_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "im/ImClient.h"
#include "im/ImLocalData.h"

class OrderedStore;

namespace qkl {

// A scriptable ImClient for unit tests: groups, conversations, incoming and offline messages,
// login, send and fetch outcomes, disconnects and conflicts. Completions and events are posted on
// the main queue like the real client's. Main thread only.
class FakeImClient final : public ImClient {
 public:
  // Over an in-memory store.
  FakeImClient();
  // Over `store` (a user's store on disk, as the benchmarks read it). REQUIRES: not null.
  explicit FakeImClient(std::shared_ptr<OrderedStore> store);

  // Script.
  std::optional<ImError> loginError;       // the next logins fail with it
  std::optional<ImError> registerError;    // registration fails with it
  std::vector<ImGroupPtr> serverGroups;    // what fetching the groups answers
  std::optional<ImError> groupsError;      // fetching the groups fails with it
  std::optional<ImError> groupInfoError;   // fetching a group's information fails with it
  std::optional<ImError> sendError;        // sends end failed with it
  bool holdSends = false;                  // sends stay in state 1 until finishSends()

  // Record.
  int loginCount = 0;
  int logoffCount = 0;
  int registerCount = 0;
  int groupFetchCount = 0;
  int groupInfoFetchCount = 0;
  std::string lastAppKey;
  std::string lastUsername;
  std::string lastPassword;
  std::vector<ImMessagePtr> sent;

  // Events from the "server".
  void setCachedGroups(std::vector<ImGroupPtr> groups) { cachedGroups_ = std::move(groups); }
  // Stores a received message and reports it (a command as a command).
  void receive(const ImMessagePtr& message);
  // Stores a batch that came while offline and reports it (commands apart).
  void receiveOffline(const std::vector<ImMessagePtr>& messages);
  // Another device signed in: the session ends.
  void conflict();
  // Ends held sends with `sendError` (none: delivered).
  void finishSends();
  // Adds a stored conversation message of the user, as if sent earlier.
  void addStored(const ImMessagePtr& message, bool incoming, bool read);
  ImLocalData& local() { return *local_; }

  std::optional<ImError> registerSDKWithAppKey(const std::string& appKey, const std::optional<std::string>& apnsCertName,
                                                bool enableConsoleLog) override;
  void addDelegate(const std::shared_ptr<ImChatListener>& listener) override;
  void removeDelegate(const std::shared_ptr<ImChatListener>& listener) override;
  void asyncLogin(const std::string& username, const std::string& password, LoginCompletion completion) override;
  bool isLoggedIn() const override { return loggedIn_; }
  std::optional<ImError> logoff(bool unbindDeviceToken) override;
  void asyncLogoff(bool unbindDeviceToken, LoginCompletion completion) override;
  std::vector<ImGroupPtr> groupList() const override { return cachedGroups_; }
  void asyncFetchMyGroupsList(GroupsCompletion completion) override;
  void asyncFetchGroupInfo(const std::string& groupId, GroupCompletion completion) override;
  std::vector<ImConversationPtr> conversations() const override { return local_->inMemory(); }
  std::vector<ImConversationPtr> loadAllConversationsFromDatabase(bool appendToMemory) override;
  ImConversationPtr conversationForChatter(const std::string& chatter, int conversationType) override;
  void removeConversationByChatter(const std::string& chatter, bool deleteMessages, bool fromMemory) override;
  void markAllMessagesAsRead(const ImConversationPtr& conversation) override;
  std::vector<ImMessagePtr> loadMessages(const ImConversationPtr& conversation, size_t limit, int64_t beforeTimestamp) override;
  bool removeMessage(const ImConversationPtr& conversation, const ImMessagePtr& message) override;
  ImMessagePtr makeMessage(const std::string& receiver, std::vector<std::shared_ptr<ImMessageBody>> bodies) override;
  ImMessagePtr asyncSendMessage(const ImMessagePtr& message) override;
  ImMessagePtr asyncResendMessage(const ImMessagePtr& message) override;
  void asyncFetchMessageThumbnail(const ImMessagePtr& message, MessageCompletion completion) override;
  void asyncFetchMessage(const ImMessagePtr& message) override {}

 private:
  template <class F>
  void notify(F event);
  std::vector<std::shared_ptr<ImChatListener>> listeners() const;

  std::unique_ptr<ImLocalData> local_;
  std::vector<std::weak_ptr<ImChatListener>> listeners_;
  std::vector<ImGroupPtr> cachedGroups_;
  std::vector<ImMessagePtr> held_;
  bool loggedIn_ = false;
  int64_t clock_ = 1'700'000'000'000;
};

}  // namespace qkl

#endif  // QKL_IM_FAKEIMCLIENT_H_
