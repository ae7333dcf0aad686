#ifndef QKL_IM_IMCLIENT_H_
#define QKL_IM_IMCLIENT_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "im/ImTypes.h"

namespace qkl {

// Hears the chat events of an ImClient. Every event arrives on the main queue. Default: ignore.
class ImChatListener {
 public:
  virtual ~ImChatListener() = default;

  virtual void didLoginWithInfo(const std::optional<ImLoginInfo>& info, const std::optional<ImError>& error) {}
  // Another device signed in with the same account; this session has ended.
  virtual void didLoginFromOtherDevice() {}
  virtual void didUpdateGroupList(const std::vector<ImGroupPtr>& groups, const std::optional<ImError>& error) {}
  virtual void didUnreadMessagesCountChanged() {}
  virtual void didReceiveCmdMessage(const ImMessagePtr& message) {}
  // Commands that came while the user was offline, in the order they were sent.
  virtual void didReceiveOfflineCmdMessages(const std::vector<ImMessagePtr>& messages) {}
  virtual void willSendMessage(const ImMessagePtr& message, const std::optional<ImError>& error) {}
  virtual void didSendMessage(const ImMessagePtr& message, const std::optional<ImError>& error) {}
  virtual void didReceiveMessage(const ImMessagePtr& message) {}
  virtual void didReceiveOfflineMessages(const std::vector<ImMessagePtr>& messages) {}
  virtual void didFetchMessageThumbnail(const ImMessagePtr& message, const std::optional<ImError>& error) {}
};

// The client of the instant-messaging service: signs a user in with a user name and a password,
// keeps that user's conversations and messages in its own store, sends and receives texts,
// images and commands, lists the user's groups and delivers its events to listeners.
//
// Main thread only: every operation is called there, and every completion and event is delivered
// there (posted on the main queue, never run inside the call that caused it).
// REQUIRES: a main queue is installed.
class ImClient {
 public:
  using LoginCompletion = std::function<void(const std::optional<ImLoginInfo>&, const std::optional<ImError>&)>;
  using GroupsCompletion = std::function<void(const std::vector<ImGroupPtr>&, const std::optional<ImError>&)>;
  using GroupCompletion = std::function<void(const ImGroupPtr&, const std::optional<ImError>&)>;
  using MessageCompletion = std::function<void(const ImMessagePtr&, const std::optional<ImError>&)>;

  virtual ~ImClient() = default;

  // Registers the application's key (which names the service's domain). Returns an error when the
  // key is empty. May be called again; each call replaces the key for the next login.
  virtual std::optional<ImError> registerSDKWithAppKey(const std::string& appKey, const std::optional<std::string>& apnsCertName,
                                                        bool enableConsoleLog) = 0;
  // Life-cycle hand-over. The client needs none of them to work.
  virtual void applicationDidFinishLaunching() {}
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}
  virtual void applicationWillTerminate() {}
  virtual void setIsAutoFetchBuddyList(bool autoFetch) {}

  // Listeners are held weakly; adding one twice adds it once.
  virtual void addDelegate(const std::shared_ptr<ImChatListener>& listener) = 0;
  virtual void removeDelegate(const std::shared_ptr<ImChatListener>& listener) = 0;

  // Signs in. The completion runs once with the login information or an error; listeners hear
  // didLoginWithInfo with the same outcome right after it.
  virtual void asyncLogin(const std::string& username, const std::string& password, LoginCompletion completion) = 0;
  virtual bool isLoggedIn() const = 0;
  // Signs out at once, dropping the connection; returns an error when nobody was signed in.
  virtual std::optional<ImError> logoff(bool unbindDeviceToken) = 0;
  // Signs out; the completion (may be empty) brings the signed-out user's information or an error.
  virtual void asyncLogoff(bool unbindDeviceToken, LoginCompletion completion) = 0;

  // The groups known locally (the last fetched list; empty before any fetch).
  virtual std::vector<ImGroupPtr> groupList() const = 0;
  // Fetches the groups the user belongs to, and makes them the local list.
  virtual void asyncFetchMyGroupsList(GroupsCompletion completion) = 0;
  // Fetches one group's subject, occupants and members; NotFound when there is no such group.
  virtual void asyncFetchGroupInfo(const std::string& groupId, GroupCompletion completion) = 0;

  // The conversations in memory (empty until loaded).
  virtual std::vector<ImConversationPtr> conversations() const = 0;
  // Every stored conversation; with `appendToMemory` they become the conversations in memory.
  virtual std::vector<ImConversationPtr> loadAllConversationsFromDatabase(bool appendToMemory) = 0;
  // The conversation with `chatter`: the existing one, or a new empty one (kept in memory).
  virtual ImConversationPtr conversationForChatter(const std::string& chatter, int conversationType) = 0;
  // Removes a conversation from the list, keeping its messages unless `deleteMessages`.
  virtual void removeConversationByChatter(const std::string& chatter, bool deleteMessages, bool fromMemory) = 0;
  virtual void markAllMessagesAsRead(const ImConversationPtr& conversation) = 0;
  // Up to `limit` messages of the conversation older than `beforeTimestamp` (ms), oldest first.
  virtual std::vector<ImMessagePtr> loadMessages(const ImConversationPtr& conversation, size_t limit, int64_t beforeTimestamp) = 0;
  virtual bool removeMessage(const ImConversationPtr& conversation, const ImMessagePtr& message) = 0;

  // A new message of the signed-in user to `receiver` with the given bodies; its id is new.
  virtual ImMessagePtr makeMessage(const std::string& receiver, std::vector<std::shared_ptr<ImMessageBody>> bodies) = 0;
  // Queues the message and returns it at once (state 1); listeners then hear willSendMessage and,
  // once the outcome is known, didSendMessage with the message in state 2 or 3.
  virtual ImMessagePtr asyncSendMessage(const ImMessagePtr& message) = 0;
  virtual ImMessagePtr asyncResendMessage(const ImMessagePtr& message) = 0;
  // Fetches the thumbnail of an image message into the client's media folder.
  virtual void asyncFetchMessageThumbnail(const ImMessagePtr& message, MessageCompletion completion) = 0;
  // Fetches the full attachment of a message; listeners hear nothing further.
  virtual void asyncFetchMessage(const ImMessagePtr& message) = 0;
};

// Body and object constructors.
std::shared_ptr<ImMessageBody> makeTextBody(const std::string& text);
std::shared_ptr<ImImageObject> makeImageObject(std::string data, std::string displayName, std::shared_ptr<ImImageOptions> options);
// An image body of `image` (no thumbnail: the client makes one when it sends).
std::shared_ptr<ImMessageBody> makeImageBody(std::shared_ptr<ImImageObject> image);
std::shared_ptr<ImMessageBody> makeCommandBody(const std::string& command);

}  // namespace qkl

#endif  // QKL_IM_IMCLIENT_H_
