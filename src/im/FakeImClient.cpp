/*
 * Answers ImClient calls from scripted fields, with no network behind it. A call does its
 * bookkeeping at once (counters, login state, writes through ImLocalData) and then posts its
 * completion and events to the main queue, so the caller has its return value before it hears an
 * outcome. The script's error is copied at the call, so changing it later does not alter an
 * outcome already posted. Sends pass through held_, which finishSends() empties, either within the
 * send or when the test asks for it. Posted tasks hold a plain `this`, so the client must outlive
 * them.
 */
#include "im/FakeImClient.h"

#include <algorithm>

#include "foundation/MainQueue.h"
#include "foundation/Uuid.h"
#include "storage/OrderedStore.h"

namespace qkl {
namespace {

// Without a main queue the task is dropped, and its completion and events never run.
void post(std::function<void()> task) {
  if (auto queue = requireMainQueue("FakeImClient")) queue->post(std::move(task));
}

}  // namespace

FakeImClient::FakeImClient() : FakeImClient(OrderedStore::inMemory()) {}

FakeImClient::FakeImClient(std::shared_ptr<OrderedStore> store)
    : local_(std::make_unique<ImLocalData>(std::make_shared<ImStore>(std::move(store)))) {}

// Returns strong references in a list of its own, so a listener may add or remove listeners while
// an event is being delivered without disturbing the caller's loop. Expired entries are skipped
// here; removeDelegate() is what erases them.
std::vector<std::shared_ptr<ImChatListener>> FakeImClient::listeners() const {
  std::vector<std::shared_ptr<ImChatListener>> alive;
  for (const auto& weak : listeners_) {
    if (auto listener = weak.lock()) alive.push_back(std::move(listener));
  }
  return alive;
}

template <class F>
void FakeImClient::notify(F event) {
  // The listeners are looked up when the task runs, not when it is posted: one added in between
  // still hears the event, one removed in between does not.
  post([this, event] {
    for (const auto& listener : listeners()) event(*listener);
  });
}

std::optional<ImError> FakeImClient::registerSDKWithAppKey(const std::string& appKey, const std::optional<std::string>&, bool) {
  ++registerCount;
  lastAppKey = appKey;
  return registerError;
}

void FakeImClient::addDelegate(const std::shared_ptr<ImChatListener>& listener) {
  // Removing first keeps a listener from being listed twice; adding it again moves it to the end
  // of the delivery order.
  removeDelegate(listener);
  listeners_.push_back(listener);
}

void FakeImClient::removeDelegate(const std::shared_ptr<ImChatListener>& listener) {
  // Entries whose listener has died are swept out in the same pass, so adding a listener also
  // tidies the list.
  std::erase_if(listeners_, [&](const std::weak_ptr<ImChatListener>& weak) {
    auto held = weak.lock();
    return !held || held == listener;
  });
}

void FakeImClient::asyncLogin(const std::string& username, const std::string& password, LoginCompletion completion) {
  ++loginCount;
  lastUsername = username;
  lastPassword = password;
  std::optional<ImLoginInfo> info;
  if (!loginError) info = ImLoginInfo{username, username + "@fake"};
  // The login state changes during the call, before the completion runs, and a failed login also
  // ends an earlier session. On success "amy" gets the information {"amy", "amy@fake"}; on failure
  // there is none.
  loggedIn_ = !loginError;
  const auto error = loginError;
  post([this, completion, info, error] {
    // The completion comes before the listeners, the order that ImClient promises.
    if (completion) completion(info, error);
    for (const auto& listener : listeners()) listener->didLoginWithInfo(info, error);
  });
}

std::optional<ImError> FakeImClient::logoff(bool) {
  // Attempts are counted, so the count goes up even when nobody was signed in and an error is
  // returned.
  ++logoffCount;
  if (!loggedIn_) return ImError{kImErrorNotLoggedIn, "not logged in"};
  loggedIn_ = false;
  return std::nullopt;
}

void FakeImClient::asyncLogoff(bool, LoginCompletion completion) {
  ++logoffCount;
  // The information is built from the name given to the last asyncLogin(), and this path reports
  // no error.
  std::optional<ImLoginInfo> info = ImLoginInfo{lastUsername, lastUsername + "@fake"};
  loggedIn_ = false;
  if (completion) post([completion, info] { completion(info, std::nullopt); });
}

void FakeImClient::asyncFetchMyGroupsList(GroupsCompletion completion) {
  ++groupFetchCount;
  const auto error = groupsError;
  // A successful fetch replaces the list during the call, so groupList() gives the new groups
  // before the completion runs. A failed fetch keeps the old list but reports an empty one.
  if (!error) cachedGroups_ = serverGroups;
  const auto groups = error ? std::vector<ImGroupPtr>{} : serverGroups;
  post([this, completion, groups, error] {
    if (completion) completion(groups, error);
    for (const auto& listener : listeners()) listener->didUpdateGroupList(groups, error);
  });
}

void FakeImClient::asyncFetchGroupInfo(const std::string& groupId, GroupCompletion completion) {
  ++groupInfoFetchCount;
  ImGroupPtr found;
  for (const auto& group : serverGroups) {
    // There is no early exit, so the last group wins if an id occurs twice.
    if (group->groupId == groupId) found = group;
  }
  std::optional<ImError> error = groupInfoError;
  // A scripted error takes precedence over "no such group", and either one makes the completion
  // receive a null group.
  if (!error && !found) error = ImError{kImErrorNotFound, "no such group"};
  post([completion, found, error] {
    if (completion) completion(error ? nullptr : found, error);
  });
}

std::vector<ImConversationPtr> FakeImClient::loadAllConversationsFromDatabase(bool appendToMemory) { return local_->loadAll(appendToMemory); }

ImConversationPtr FakeImClient::conversationForChatter(const std::string& chatter, int conversationType) {
  return local_->conversationFor(chatter, conversationType);
}

void FakeImClient::removeConversationByChatter(const std::string& chatter, bool deleteMessages, bool fromMemory) {
  local_->removeConversation(chatter, deleteMessages, fromMemory);
}

void FakeImClient::markAllMessagesAsRead(const ImConversationPtr& conversation) {
  // Listeners hear of a change only when there was something unread.
  if (local_->markAllRead(conversation)) notify([](ImChatListener& listener) { listener.didUnreadMessagesCountChanged(); });
}

std::vector<ImMessagePtr> FakeImClient::loadMessages(const ImConversationPtr& conversation, size_t limit, int64_t beforeTimestamp) {
  return local_->load(conversation, limit, beforeTimestamp);
}

bool FakeImClient::removeMessage(const ImConversationPtr& conversation, const ImMessagePtr& message) {
  return local_->remove(conversation, message);
}

ImMessagePtr FakeImClient::makeMessage(const std::string& receiver, std::vector<std::shared_ptr<ImMessageBody>> bodies) {
  auto message = std::make_shared<ImMessage>();
  message->messageId = uuidString();
  message->from = lastUsername;
  message->to = receiver;
  message->conversationChatter = receiver;
  // The clock steps by 1 ms per message, so the first gets 1700000000001 and no two made here
  // share a timestamp, which keeps their order definite.
  message->timestamp = ++clock_;
  message->messageBodies = std::move(bodies);
  return message;
}

// Stores the message before any event is posted, so a listener that hears willSendMessage can
// already find it in its conversation.
ImMessagePtr FakeImClient::asyncSendMessage(const ImMessagePtr& message) {
  message->deliveryState = kImDelivering;
  local_->addOutgoing(message);
  sent.push_back(message);
  notify([message](ImChatListener& listener) { listener.willSendMessage(message, std::nullopt); });
  if (holdSends) {
    held_.push_back(message);
  } else {
    // finishSends() ends everything in held_, not just this message: after two held sends,
    // clearing holdSends and sending a third ends all three.
    held_.push_back(message);
    finishSends();
  }
  return message;
}

// The same object goes through again: its id is already stored, so addOutgoing() updates the row
// instead of inserting one, and `sent` lists the message once more.
ImMessagePtr FakeImClient::asyncResendMessage(const ImMessagePtr& message) { return asyncSendMessage(message); }

void FakeImClient::finishSends() {
  const auto error = sendError;
  for (const auto& message : held_) {
    post([this, message, error] {
      // The state changes inside the task, so the caller sees kImDelivering until the queue runs.
      // The store is updated before listeners are told.
      message->deliveryState = error ? kImDeliveryFailed : kImDelivered;
      local_->update(message);
      for (const auto& listener : listeners()) listener->didSendMessage(message, error);
    });
  }
  // The tasks hold their own references to the messages, so the list can be emptied at once; a
  // second call then posts nothing.
  held_.clear();
}

void FakeImClient::asyncFetchMessageThumbnail(const ImMessagePtr& message, MessageCompletion completion) {
  // The status is set during the call, ahead of the completion, and only on the object: nothing is
  // written to the store.
  if (auto body = message->firstBody()) body->thumbnailDownloadStatus = kImDownloadDone;
  post([this, message, completion] {
    if (completion) completion(message, std::nullopt);
    for (const auto& listener : listeners()) listener->didFetchMessageThumbnail(message, std::nullopt);
  });
}

void FakeImClient::receive(const ImMessagePtr& message) {
  auto body = message->firstBody();
  // A command is reported but never stored, so it touches neither a conversation nor an unread
  // count.
  if (body && body->isCommand()) {
    notify([message](ImChatListener& listener) { listener.didReceiveCmdMessage(message); });
    return;
  }
  // A message whose id is already stored is dropped without an event.
  if (!local_->addIncoming(message)) return;
  notify([message](ImChatListener& listener) {
    listener.didReceiveMessage(message);
    listener.didUnreadMessagesCountChanged();
  });
}

// Splits the batch, keeping the order within each part, and reports each part at most once. A
// command, a new text and an already stored text give one offline message, one offline command and
// one unread change, in that order.
void FakeImClient::receiveOffline(const std::vector<ImMessagePtr>& messages) {
  std::vector<ImMessagePtr> commands;
  std::vector<ImMessagePtr> others;
  for (const auto& message : messages) {
    auto body = message->firstBody();
    if (body && body->isCommand()) {
      commands.push_back(message);
    } else if (local_->addIncoming(message)) {
      others.push_back(message);
    }
  }
  notify([commands, others](ImChatListener& listener) {
    if (!others.empty()) listener.didReceiveOfflineMessages(others);
    if (!commands.empty()) listener.didReceiveOfflineCmdMessages(commands);
    if (!others.empty()) listener.didUnreadMessagesCountChanged();
  });
}

void FakeImClient::conflict() {
  loggedIn_ = false;
  notify([](ImChatListener& listener) { listener.didLoginFromOtherDevice(); });
}

// Posts no event. `read` matters only for incoming messages, since addOutgoing() marks its message
// as read.
void FakeImClient::addStored(const ImMessagePtr& message, bool incoming, bool read) {
  if (incoming) {
    local_->addIncoming(message, read);
  } else {
    local_->addOutgoing(message);
  }
}

}  // namespace qkl
