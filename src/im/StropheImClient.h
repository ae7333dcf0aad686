#ifndef QKL_IM_STROPHEIMCLIENT_H_
#define QKL_IM_STROPHEIMCLIENT_H_

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "im/ImClient.h"
#include "im/ImLocalData.h"
#include "im/XmlNode.h"
#include "im/XmppStream.h"

class OrderedStore;

namespace qkl {

class HttpClient;
class ObjectStorageClient;

// The IM client over XMPP (the stream of Settings::openStream): the user signs in as
// <user name>@<domain>/<one fixed resource>, so a second sign-in of the same user replaces the
// first, which hears it as a sign-in from another device. The domain is the registered app key;
// groups are the members-only rooms of the "groups." component that list the user as a member.
//
// Delivery: a message enters the outbox (state 1) before it is sent; it becomes delivered (2)
// once a ping sent after it on the same stream is answered (for a group, once the room reflects
// it), failed (3) for good on an error reply, and shows failed after 60 s without an answer while
// it stays queued. A lost connection is reconnected with backoff (1 s doubling to 30 s); the
// outbox is then sent again in order under the same ids, and receivers keep one copy per id.
// A sign-in whose server cannot be reached fails to its caller and is then tried again the same
// way (from 1 s on), its success reported to the listeners as a sign-in; networkAvailable() cuts a
// wait short. Nothing reconnects after a refused password or a sign-in elsewhere. A picture is uploaded
// before it is queued; one whose upload the program's end cut short shows failed at the next
// sign-in and goes up again from its kept copy when resent.
//
// After each sign-in the server's archive is read from the last archive id stored, for the
// account and each group: that batch is the offline-messages event. Commands are obeyed only from
// the bare admin@<domain> in a one-to-one message.
//
// Main thread only, like every ImClient; the XMPP stream runs on a thread of its own.
class StropheImClient final : public ImClient, public std::enable_shared_from_this<StropheImClient> {
 public:
  struct Settings {
    std::string host = "127.0.0.1";
    unsigned short port = 5222;
    std::string resource = "qkl";
    // The user's message store; none (or nullptr from it): a store in memory.
    std::function<std::shared_ptr<OrderedStore>(const std::string& username)> openStore;
    std::chrono::milliseconds keepAlive{30000};     // a ping this long after the last one answered
    std::chrono::milliseconds pingTimeout{10000};   // the connection counts as lost without an answer
    std::chrono::milliseconds ackTimeout{60000};    // a message shows failed, still queued
    std::chrono::milliseconds firstBackoff{1000};
    std::chrono::milliseconds maxBackoff{30000};
    // The server's stanza limit: a larger message fails at once.
    size_t maxStanzaBytes = 256 * 1024;
    // Sent pictures go into its image bucket, and only pictures at its image bucket's address
    // are taken from peers. None: an image cannot be sent, and a received one shows no picture.
    std::shared_ptr<ObjectStorageClient> objectStorage;
    // Fetches the thumbnails of received pictures; none: they are not fetched.
    std::shared_ptr<HttpClient> http;
    // The user's own media folder (sent pictures, fetched thumbnails); created when needed.
    // None: a folder of the user under the system's temporary folder.
    std::function<std::filesystem::path(const std::string& username)> mediaFolder;
    // Makes the XMPP stream of each connection. None (or nullptr from it): no XMPP library, and
    // every connection fails as an unreachable server does.
    XmppStreamFactory openStream;
  };

  // The thumbnail's box: a sent picture's thumbnail fits in it.
  static constexpr int kThumbnailSide = 200;

  static std::shared_ptr<StropheImClient> create(Settings settings);
  ~StropheImClient() override;

  // The network is back: a connection waiting for its next attempt tries at once.
  void networkAvailable();
  // True while a stream is up (a sign-in can be up without one: it is being reconnected).
  bool isConnected() const { return connected_; }
  const std::string& domain() const { return domain_; }

  std::optional<ImError> registerSDKWithAppKey(const std::string& appKey, const std::optional<std::string>& apnsCertName,
                                                bool enableConsoleLog) override;
  void addDelegate(const std::shared_ptr<ImChatListener>& listener) override;
  void removeDelegate(const std::shared_ptr<ImChatListener>& listener) override;
  void asyncLogin(const std::string& username, const std::string& password, LoginCompletion completion) override;
  bool isLoggedIn() const override { return loggedIn_; }
  std::optional<ImError> logoff(bool unbindDeviceToken) override;
  void asyncLogoff(bool unbindDeviceToken, LoginCompletion completion) override;
  std::vector<ImGroupPtr> groupList() const override { return groups_; }
  void asyncFetchMyGroupsList(GroupsCompletion completion) override;
  void asyncFetchGroupInfo(const std::string& groupId, GroupCompletion completion) override;
  std::vector<ImConversationPtr> conversations() const override;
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
  // A picture's full image is fetched by whoever shows it, from its address: nothing to do here.
  void asyncFetchMessage(const ImMessagePtr& message) override {}
  // Whether `url` is a picture address this client takes: http(s) in the configured image bucket.
  bool isImageUrl(const std::string& url) const;
  // The signed-in user's media folder (empty when nobody is signed in).
  std::filesystem::path mediaFolder() const;
  // Whether `path` names a file inside the signed-in user's media folder.
  bool isMediaFile(const std::string& path) const;

 private:
  using IqHandler = std::function<void(const XmlNode& reply)>;
  using Listeners = std::vector<std::shared_ptr<ImChatListener>>;

  explicit StropheImClient(Settings settings);

  // Connection.
  void connectNow();
  void onConnected(uint64_t generation, const std::string& boundJid);
  void onDisconnected(uint64_t generation, int reason);
  void onStanza(uint64_t generation, const XmlNode& stanza);
  void scheduleReconnect();
  void scheduleKeepAlive();
  void dropConnection();
  void finishLogin(const std::optional<ImError>& error);
  void reportLoginEvent(const std::optional<ImError>& error);

  // Stanzas.
  void sendIq(XmlNode iq, IqHandler handler);
  void onMessage(const XmlNode& stanza);
  void onIq(const XmlNode& stanza);
  void onPresence(const XmlNode& stanza);
  ImMessagePtr parseMessage(const XmlNode& message, bool fromArchive, const std::string& archiveStamp) const;
  bool trustedSender(const std::string& jid) const;

  // Sending.
  void transmit(const ImMessagePtr& message);
  void requestAck();
  // One acknowledgement request after the current turn of the main queue, covering every message
  // sent in it: a burst of sends costs the server one ping, not one per message.
  void scheduleAck();
  void markDelivered(const std::string& messageId);
  void markFailed(const std::string& messageId, const ImError& error, bool forGood);
  // Shows the message failed (still queued) if it is on its way when the acknowledgement time-out
  // has passed from now.
  void armSendTimeout(const std::string& messageId);
  // Arms that time-out for each message of the store just opened that is still on its way.
  void armRestoredSendTimeouts();
  // Marks failed (state 3, resent by hand) each picture of the store just opened whose upload the
  // program's end cut short.
  void failInterruptedUploads();
  XmlNode stanzaOf(const ImMessage& message) const;
  // Puts the message into the outbox and onto the stream (when there is one).
  void queue(const ImMessagePtr& message);
  // Puts a message already in the outbox onto the stream (when there is one).
  void sendQueued(const ImMessagePtr& message);

  // Pictures: the local copy and thumbnail of a picture being sent, then its upload; the message
  // is queued once both are stored, or fails for good.
  std::optional<ImError> preparePicture(const ImMessagePtr& message);
  void uploadPicture(const ImMessagePtr& message);

  // Archive and groups.
  void readArchive(const std::string& archiveJid, std::string after, std::shared_ptr<std::vector<ImMessagePtr>> batch,
                   std::function<void()> done);
  void syncArchives();
  void deliverOfflineBatch(const std::vector<ImMessagePtr>& batch);
  void joinRooms();
  void fetchAffiliations(const std::string& roomJid, std::function<void(std::optional<std::vector<std::string>>)> done);

  Listeners listeners() const;
  void post(std::function<void()> task);
  void notify(std::function<void(ImChatListener&)> event);
  std::string bareJid(const std::string& node) const { return node + "@" + domain_; }
  std::string roomJid(const std::string& room) const { return room + "@" + groupDomain_; }

  const Settings settings_;
  std::string domain_;
  std::string groupDomain_;
  std::unique_ptr<XmppStream> connection_;
  uint64_t generation_ = 0;        // of the current connection; events of older ones are dropped
  std::vector<std::weak_ptr<ImChatListener>> listeners_;

  std::string username_;
  std::string password_;
  std::unique_ptr<ImLocalData> local_;
  std::vector<ImGroupPtr> groups_;
  std::set<std::string> joinedRooms_;
  // The real bare JID behind each room occupant ("room@groups.domain/nick"), from the room's
  // presence; live room messages carry only the nickname.
  std::map<std::string, std::string> occupants_;

  bool connected_ = false;          // a stream is up
  bool ackScheduled_ = false;       // scheduleAck() has a request waiting for its turn
  bool loggedIn_ = false;           // signed in (possibly reconnecting)
  bool wanted_ = false;             // the session should be up: reconnect when it drops
  bool reportedDown_ = false;       // the failed reconnection was announced
  LoginCompletion pendingLogin_;    // the first connection of a sign-in is under way
  bool loginPending_ = false;
  std::chrono::milliseconds backoff_{0};
  uint64_t reconnectTicket_ = 0;
  bool reconnectWaiting_ = false;

  std::map<std::string, IqHandler> iqHandlers_;
  uint64_t nextId_ = 0;
  std::map<std::string, std::vector<std::string>> ackPings_;  // ping id -> messages sent before it
  std::vector<std::string> unacked_;                           // sent since the last ack ping
  std::map<std::string, uint64_t> sendTimers_;                 // message -> its latest time-out
  uint64_t sendTimerTicket_ = 0;
  std::map<std::string, std::shared_ptr<std::vector<ImMessagePtr>>> archiveQueries_;  // query id -> batch
  std::map<std::string, std::string> archiveOf_;               // query id -> archive jid
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_IM_STROPHEIMCLIENT_H_
