/*
 * Holds one chat's messages and the rows shown for them, and keeps both in step with the message
 * client. messages_ has the messages alone, while rows_ has the same objects with time rows
 * between them. History enters at the front through loadMoreMessages(), which rebuilds the rows;
 * sent and received messages are appended to both lists. A Listener registered with the client
 * passes delivery results and incoming messages to the model, and changes are announced on the
 * chat manager's channels.
 */
#include "chat/QKLChatViewModel.h"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>

#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "im/QKLChatManager.h"
#include "im/QKLChatSendHelper.h"

namespace qkl {

// Holds the model weakly, so registering the listener with the client does not keep a closed chat
// alive. Each callback does nothing once the model is gone.
class QKLChatViewModel::Listener : public ImChatListener {
 public:
  explicit Listener(std::weak_ptr<QKLChatViewModel> model) : model_(std::move(model)) {}

  void willSendMessage(const ImMessagePtr& message, const std::optional<ImError>& error) override {
    if (auto model = model_.lock()) {
      model->announceWillSend(true);
      model->report(error);
    }
  }
  void didSendMessage(const ImMessagePtr& message, const std::optional<ImError>& error) override {
    if (auto model = model_.lock()) {
      if (model->ours(message)) model->updateWithMessage(message);
      // Sent for messages of other chats too, since the conversation list reloads on it.
      model->chat().conversationChangedChannel().leadingTerminal().sendNext(true);
      model->report(error);
    }
  }
  void didReceiveMessage(const ImMessagePtr& message) override {
    auto model = model_.lock();
    if (!model || !model->ours(message)) return;
    model->appendMessages({message});
    model->client().markAllMessagesAsRead(model->conversation_);
    model->announceChanged(true);
  }
  void didReceiveOfflineMessages(const std::vector<ImMessagePtr>& messages) override {
    auto model = model_.lock();
    if (!model) return;
    model->client().markAllMessagesAsRead(model->conversation_);
    if (messages.empty()) return;
    for (const auto& message : messages) {
      // An offline message may already be on the loaded page, so it is matched by id before it is
      // appended.
      if (model->ours(message)) model->updateWithMessage(message);
    }
    model->announceChanged(true);
  }
  void didFetchMessageThumbnail(const ImMessagePtr& message, const std::optional<ImError>& error) override {
    auto model = model_.lock();
    if (!model) return;
    // The message id only: a body or a path says too much for a log.
    if (!error && message) QKL_LOG_INFO("chat: thumbnail fetched for message {}", message->messageId);
    model->report(error);
  }

 private:
  std::weak_ptr<QKLChatViewModel> model_;
};

QKLChatViewModel::QKLChatViewModel(Services services, std::string chatter, bool isGroup)
    : services_(std::move(services)), chatter_(std::move(chatter)), isGroup_(isGroup) {}

// The listener and the first page need a weak reference to the model, which does not exist yet
// inside the constructor. conversation_ must be set before both, as the callbacks and the page
// load use it.
std::shared_ptr<QKLChatViewModel> QKLChatViewModel::create(Services services, std::string chatter, bool isGroup) {
  std::shared_ptr<QKLChatViewModel> model(new QKLChatViewModel(std::move(services), std::move(chatter), isGroup));
  const Services& s = model->services_;
  if (s.fetchAddressBook && s.addressBookHasGroups && !s.addressBookHasGroups()) s.fetchAddressBook(s.addressBookFetched);
  model->conversation_ = model->client().conversationForChatter(model->chatter_, isGroup ? kImGroupChat : kImChat);
  model->client().markAllMessagesAsRead(model->conversation_);
  model->listener_ = std::make_shared<Listener>(model);
  model->client().removeDelegate(model->listener_);
  model->client().addDelegate(model->listener_);
  model->loadMoreMessages();
  return model;
}

QKLChatViewModel::~QKLChatViewModel() {
  if (listener_ && services_.chat) client().removeDelegate(listener_);
}

ImClient& QKLChatViewModel::client() const { return *chat().client(); }

bool QKLChatViewModel::ours(const ImMessagePtr& message) const { return message && message->conversationChatter == chatter_; }

void QKLChatViewModel::announceChanged(bool value) const { chat().messageChangedChannel().leadingTerminal().sendNext(value); }

void QKLChatViewModel::announceWillSend(bool value) const { chat().messageWillSendChannel().leadingTerminal().sendNext(value); }

void QKLChatViewModel::report(const std::optional<ImError>& error) const { chat().reporWithDurations(0, error); }

void QKLChatViewModel::loadMoreMessages() {
  // The cursor is the oldest message held. Messages that share its time are asked for again and
  // left out by id, so none on the edge of a page is skipped.
  int64_t before = std::numeric_limits<int64_t>::max();
  std::set<std::string> held;
  if (!messages_.empty()) {
    const int64_t oldest = messages_.front()->timestamp;
    // The bound is exclusive, hence the plus one; the maximum stays as it is because adding one
    // would overflow. If two held messages share the oldest time 5000, before is 5001 and the
    // limit becomes kPageSize + 2, which leaves room for a full page once those two are left out.
    before = oldest == std::numeric_limits<int64_t>::max() ? oldest : oldest + 1;
    for (const auto& message : messages_) {
      if (message->timestamp == oldest) held.insert(message->messageId);
    }
  }
  const size_t limit = kPageSize + held.size();
  std::vector<ImMessagePtr> loaded = client().loadMessages(conversation_, limit, before);
  hasMore_ = loaded.size() >= limit;
  std::vector<ImMessagePtr> page;
  for (auto& message : loaded) {
    if (message && !held.count(message->messageId)) page.push_back(std::move(message));
  }
  // More than a page can remain when a held message does not come back from the client. The oldest
  // are cut, so the page still joins the held history without a gap and the next call can reach
  // them.
  if (page.size() > kPageSize) page.erase(page.begin(), page.end() - static_cast<std::ptrdiff_t>(kPageSize));
  preMessageCount_ = static_cast<int64_t>(rows_.size());
  if (!page.empty()) {
    messages_.insert(messages_.begin(), page.begin(), page.end());
    rebuildRows();
    for (const auto& message : page) downloadMessageAttachments(message);
  } else if (messages_.empty()) {
    return;  // an empty conversation: nothing is shown, nothing waits
  }
  // An empty page is announced too: the screen's loading header waits for an answer, and this one
  // says there is no more (a history of whole pages ends with it).
  // Announced from the queue, as the screen subscribes only after it made the model.
  std::weak_ptr<QKLChatViewModel> weak = weak_from_this();
  MainQueue::current()->post([weak] {
    // False tells followers that no new message came; the conversation list ignores it.
    if (auto self = weak.lock()) self->announceChanged(false);
  });
}

void QKLChatViewModel::rebuildRows() {
  // A time row that stands before the same message again is the same object, so that the screen
  // keeps its laid-out row: a history page lays out only its own rows.
  std::unordered_map<const ImMessage*, ImMessagePtr> previous;
  previous.swap(markers_);
  rows_.clear();
  rows_.reserve(messages_.size() + messages_.size() / 4);
  const ImMessage* last = nullptr;
  for (const auto& message : messages_) {
    // Each message is compared with the one before it, not with the last time row, and the first
    // message gets none. With a gap g above 1, the times 0, g and g + 1 give one time row, before
    // the second message.
    if (last && message->timestamp - last->timestamp >= kTimeRowGapMs) {
      ImMessagePtr marker;
      auto kept = previous.find(message.get());
      // The key is a raw address that a new message could reuse once the old one is freed, so the
      // time has to match too.
      if (kept != previous.end() && kept->second->timestamp == message->timestamp) {
        marker = kept->second;
      } else {
        marker = std::make_shared<ImMessage>();
        marker->messageId = kTimeMarkerId;
        marker->timestamp = message->timestamp;
        marker->conversationChatter = chatter_;
      }
      markers_.emplace(message.get(), marker);
      rows_.push_back(std::move(marker));
    }
    rows_.push_back(message);
    last = message.get();
  }
}

// Adds no time row and does not look for duplicates; a wide enough gap gets its time row at the
// next rebuildRows().
void QKLChatViewModel::appendMessages(const std::vector<ImMessagePtr>& messages) {
  for (const auto& message : messages) {
    if (!message) continue;
    messages_.push_back(message);
    rows_.push_back(message);
  }
}

void QKLChatViewModel::updateWithMessage(const ImMessagePtr& message) {
  for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
    if ((*row)->messageId == message->messageId) {
      // The row may hold another object of the same message (read back from the store).
      if (*row != message) {
        (*row)->deliveryState = message->deliveryState;
        (*row)->messageBodies = message->messageBodies;
      }
      announceWillSend(false);
      return;
    }
  }
  appendMessages({message});
}

ImMessagePtr QKLChatViewModel::sendTextMessage(const std::string& text) {
  if (text.empty()) return nullptr;
  ImMessagePtr message = QKLChatSendHelper::sendTextMessageWithString(client(), text, chatter_, isGroup_, false, std::nullopt);
  // The message is shown before its delivery is known; didSendMessage() later finds the row by id
  // and updates it.
  appendMessages({message});
  announceChanged(true);
  return message;
}

ImMessagePtr QKLChatViewModel::sendImage(std::string jpeg) {
  if (jpeg.empty()) return nullptr;
  ImMessagePtr message =
      QKLChatSendHelper::sendImageMessageWithImage(client(), std::move(jpeg), chatter_, isGroup_, false, std::nullopt);
  appendMessages({message});
  announceChanged(true);
  return message;
}

void QKLChatViewModel::resendMessage(const ImMessagePtr& message) {
  if (message) client().asyncResendMessage(message);
}

bool QKLChatViewModel::removeMessage(const ImMessagePtr& message) {
  if (!message || !client().removeMessage(conversation_, message)) return false;
  for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
    if ((*row)->messageId == message->messageId) {
      // A reverse iterator's base() is one past its element: in rows A, B, C with row at B,
      // row.base() is C and std::next(row).base() is B, the one to erase.
      rows_.erase(std::next(row).base());
      break;
    }
  }
  // Removed from messages_ as well, or the next rebuildRows() would bring the row back.
  std::erase_if(messages_, [&](const ImMessagePtr& held) { return held->messageId == message->messageId; });
  announceWillSend(true);
  return true;
}

// Looks at the first body only. Images and videos fetch just the thumbnail and announce its
// arrival; voice fetches the message itself, with no callback here. Finished downloads are
// skipped.
void QKLChatViewModel::downloadMessageAttachments(const ImMessagePtr& message) {
  if (!message) return;
  auto body = message->firstBody();
  if (!body) return;
  if ((body->kind == ImBodyKind::kImage || body->kind == ImBodyKind::kVideo) && body->thumbnailDownloadStatus != kImDownloadDone) {
    std::weak_ptr<QKLChatViewModel> weak = weak_from_this();
    client().asyncFetchMessageThumbnail(message, [weak](const ImMessagePtr&, const std::optional<ImError>& error) {
      auto self = weak.lock();
      if (self && !error) self->announceWillSend(true);
    });
  } else if (body->kind == ImBodyKind::kVoice && body->attachmentDownloadStatus != kImDownloadDone) {
    client().asyncFetchMessage(message);
  }
}

}  // namespace qkl
