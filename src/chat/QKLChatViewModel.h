#ifndef QKL_CHAT_QKLCHATVIEWMODEL_H_
#define QKL_CHAT_QKLCHATVIEWMODEL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "im/ImClient.h"

class QKLChatManager;

namespace qkl {

// One conversation of the chat screen: the messages of one chatter, oldest first, with a time
// marker row before each message that comes an hour or more after the one above it; history
// paging, sending, resending and deleting, thumbnails, and the IM events that change the rows.
// Every change is announced on the chat manager's channels (messageChanged: YES for a new
// message, NO for a history load; messageWillSend: a row to redraw; conversationChanged: a send
// ended), which the screen and the lists follow.
//
// History pages follow the store's order: the cursor is the oldest message shown, never the
// clock, so a message stamped later than the local clock stays in the chat, and a page is put in
// front of the rows already held instead of reading the whole window again.
// Main thread only.
class QKLChatViewModel : public std::enable_shared_from_this<QKLChatViewModel> {
 public:
  static constexpr size_t kPageSize = 20;
  static constexpr const char* kTimeMarkerId = "selfTime";
  // Two messages this far apart or more get a time row between them.
  static constexpr int64_t kTimeRowGapMs = 3600 * 1000;

  struct Services {
    std::shared_ptr<QKLChatManager> chat;  // REQUIRES: not null
    // Whether the address book holds any group; none: it does.
    std::function<bool()> addressBookHasGroups;
    // Starts a fetch of the address book and returns at once; `fetched`, when given, is called on
    // the main thread once the fetched book is held (not after a failure).
    std::function<void(std::function<void()> fetched)> fetchAddressBook;
    // Called once the fetch this model started brings the book: the rows can name their senders.
    std::function<void()> addressBookFetched;
  };

  // Marks the conversation read, starts listening to the IM client and loads the first page.
  static std::shared_ptr<QKLChatViewModel> create(Services services, std::string chatter, bool isGroup);
  ~QKLChatViewModel();

  const std::string& chatter() const { return chatter_; }
  bool isGroup() const { return isGroup_; }
  // The rows: messages and blank time markers (message id "selfTime", the next message's time).
  const std::vector<ImMessagePtr>& rows() const { return rows_; }
  const std::vector<ImMessagePtr>& messageArray() const { return messages_; }
  // Whether older messages may exist; nullopt before the first load.
  std::optional<bool> hasMore() const { return hasMore_; }
  // The number of rows before the last history load.
  int64_t preMessageCount() const { return preMessageCount_; }
  const ImConversationPtr& conversation() const { return conversation_; }

  void loadMoreMessages();
  // The text as typed; an empty text sends nothing.
  ImMessagePtr sendTextMessage(const std::string& text);
  // `jpeg` is the encoded picture; empty sends nothing.
  ImMessagePtr sendImage(std::string jpeg);
  void resendMessage(const ImMessagePtr& message);
  bool removeMessage(const ImMessagePtr& message);
  void downloadMessageAttachments(const ImMessagePtr& message);

 private:
  class Listener;
  QKLChatViewModel(Services services, std::string chatter, bool isGroup);

  QKLChatManager& chat() const { return *services_.chat; }
  ImClient& client() const;
  void appendMessages(const std::vector<ImMessagePtr>& messages);
  void rebuildRows();
  void updateWithMessage(const ImMessagePtr& message);
  void sent(const ImMessagePtr& message);
  bool ours(const ImMessagePtr& message) const;
  void announceChanged(bool value) const;
  void announceWillSend(bool value) const;
  void report(const std::optional<ImError>& error) const;

  const Services services_;
  const std::string chatter_;
  const bool isGroup_;
  ImConversationPtr conversation_;
  std::shared_ptr<Listener> listener_;
  std::vector<ImMessagePtr> messages_;
  std::vector<ImMessagePtr> rows_;
  // The time row before each message that has one.
  std::unordered_map<const ImMessage*, ImMessagePtr> markers_;
  std::optional<bool> hasMore_;
  int64_t preMessageCount_ = 0;
};

}  // namespace qkl

#endif  // QKL_CHAT_QKLCHATVIEWMODEL_H_
