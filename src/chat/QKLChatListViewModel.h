#ifndef QKL_CHAT_QKLCHATLISTVIEWMODEL_H_
#define QKL_CHAT_QKLCHATLISTVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/QKLSessionListViewModel.h"
#include "chat/SessionListServices.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Property.h"

namespace qkl {

// The conversation list: every group and conversation of the user as the chat manager merges
// them, with their titles (offline marks), subtitles (drafts), times, badges and icons, rebuilt
// on every changed conversation or message.
// Main thread only.
class QKLChatListViewModel : public ReactiveViewModel {
 public:
  using Row = QKLSessionListViewModel::Row;
  using Rows = QKLSessionListViewModel::Rows;
  using Text = QKLSessionListViewModel::Text;
  using Icon = QKLSessionListViewModel::Icon;
  using Destination = QKLSessionListViewModel::Destination;

  explicit QKLChatListViewModel(SessionListServices services);
  ~QKLChatListViewModel() override;

  int64_t sessionCount() const;
  Text titleForIndexPath(int64_t row) const;
  Text subTitleForIndexPath(int64_t row) const;
  // "HH:mm" today, else "MM/dd"; empty without a time.
  std::string timeStringWithIndexPath(int64_t row) const;
  std::shared_ptr<VQCount> badgeNumberWithIndexPath(int64_t row) const;
  Icon iconWithIndexPath(int64_t row) const;
  std::optional<Destination> desControllerWithIndexPath(int64_t row) const;
  bool canEditingWithIndexPath(int64_t row) const;
  // Deletes the one-to-one conversation (its messages stay) and removes its row, by position.
  void deleteConversationAtIndexPath(int64_t row);
  // As the messages tab's: the conversation a deletion names, and where its row is now.
  std::optional<std::string> chatterToDeleteWithIndexPath(int64_t row) const {
    return QKLSessionListViewModel::deletableChatter(rowAt(row));
  }
  std::optional<int64_t> rowOfConversationWithChatter(const std::string& chatter) const {
    const std::shared_ptr<Rows>& rows = sessionList_.value();
    return rows ? QKLSessionListViewModel::rowOfConversation(*rows, chatter) : std::nullopt;
  }

  const Property<std::shared_ptr<Rows>>& sessionList() const { return sessionList_; }

 private:
  Row rowAt(int64_t row) const;
  void reload();

  const SessionListServices services_;
  Property<std::shared_ptr<Rows>> sessionList_{std::make_shared<Rows>()};
  ScopedDisposable following_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CHAT_QKLCHATLISTVIEWMODEL_H_
