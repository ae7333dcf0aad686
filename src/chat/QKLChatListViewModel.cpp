/*
 * Turns the chat manager's merged conversations into a row list and answers questions about single
 * rows, such as title, time, badge and icon. The constructor loads the rows once, then follows the
 * conversation and message channels; a true value there calls reload(), which swaps in a new
 * vector. The row methods go through rowAt(), so a row number outside the list gives a default
 * answer instead of an out-of-range read.
 */
#include "chat/QKLChatListViewModel.h"

#include <chrono>
#include <cstdlib>

#include "chat/SessionCountSource.h"
#include "common/QKLTimeAgo.h"
#include "foundation/Error.h"
#include "im/QKLChatManager.h"
#include "protocol/vq/VQPluginExtension.h"
#include "protocol/vq/VqTypes.h"
#include "storage/DraftManager.h"

namespace qkl {

QKLChatListViewModel::QKLChatListViewModel(SessionListServices services) : services_(std::move(services)) {
  reload();
  if (const auto& chat = services_.chat) {
    std::weak_ptr<bool> alive = alive_;
    // False counts as no change: a loaded history page announces false, and the rows are not
    // rebuilt for it. The alive check comes before any use of the model, because alive_ is
    // declared last and so expires before following_ ends the subscriptions.
    auto changed = [this, alive](const std::optional<bool>& value) {
      if (alive.expired() || !value.value_or(false)) return;
      reload();
      if (services_.counts) services_.counts->noticeTabbarToUpdateRedDot();
    };
    for (const auto* channel : {&chat->conversationChangedChannel(), &chat->messageChangedChannel()}) {
      channel->leadingTerminal().sendNext(std::nullopt);
      following_ += channel->followingTerminal().signal().subscribe(changed, [](const Error&) {}, {});
    }
  }
}

QKLChatListViewModel::~QKLChatListViewModel() { *alive_ = false; }

void QKLChatListViewModel::reload() {
  auto rows = std::make_shared<Rows>();
  if (services_.chat) {
    if (QKLChatManager::Rows merged = services_.chat->conversationPlugins()) {
      // Null rows are dropped here, so callers of rowAt() can read nullptr as no such row.
      for (const auto& row : *merged) {
        if (row) rows->push_back(row);
      }
    }
  }
  sessionList_.setValue(rows);
}

QKLChatListViewModel::Row QKLChatListViewModel::rowAt(int64_t row) const {
  std::shared_ptr<Rows> rows = sessionList_.value();
  if (!rows || row < 0 || row >= static_cast<int64_t>(rows->size())) return nullptr;
  return (*rows)[static_cast<size_t>(row)];
}

int64_t QKLChatListViewModel::sessionCount() const { return static_cast<int64_t>(sessionList_.value()->size()); }

QKLChatListViewModel::Text QKLChatListViewModel::titleForIndexPath(int64_t row) const {
  Row found = rowAt(row);
  if (!found) return {};
  Text text;
  // Without a chat service the user counts as offline. A conversation titled Class 3 then gives
  // two pieces, the marked prefix and the title.
  const bool online = services_.chat && services_.chat->imHasLogin();
  if ((found->isConversation() || found->isCollection()) && !online) text.push_back({"[离线]", true});
  if (found->title() && !found->title()->empty()) text.push_back({*found->title(), false});
  return text;
}

QKLChatListViewModel::Text QKLChatListViewModel::subTitleForIndexPath(int64_t row) const {
  Row found = rowAt(row);
  const std::shared_ptr<VQCount> count = found ? found->count() : nullptr;
  // Checked before the draft, so a row whose count has no content shows the placeholder even when
  // a draft exists.
  if (!count || !count->content() || count->content()->empty()) return {{"暂无数据", false}};
  if (found->chatterId() && services_.drafts) {
    std::optional<std::string> draft = services_.drafts->getDraftOfChatter(*found->chatterId());
    if (draft && !draft->empty()) return {{"[草稿]", true}, {*draft, false}};
  }
  return {{*count->content(), false}};
}

std::string QKLChatListViewModel::timeStringWithIndexPath(int64_t row) const {
  Row found = rowAt(row);
  // The time is in seconds; zero or less means there is none.
  if (!found || !found->count() || found->count()->time() <= 0) return "";
  return qklShortDateString(Clock::TimePoint(std::chrono::seconds(found->count()->time())));
}

std::shared_ptr<VQCount> QKLChatListViewModel::badgeNumberWithIndexPath(int64_t row) const {
  Row found = rowAt(row);
  return found ? found->count() : nullptr;
}

QKLChatListViewModel::Icon QKLChatListViewModel::iconWithIndexPath(int64_t row) const {
  Row found = rowAt(row);
  if (!found || !found->isConversation()) return {};
  if (found->chatterId() && !found->isGroup()) {
    const std::string& chatter = *found->chatterId();
    if (chatter == "admin") return {Icon::kImage, "", "avatar_default"};
    char* end = nullptr;
    const long long userId = std::strtoll(chatter.c_str(), &end, 10);
    std::optional<std::string> avatar;
    // The whole id must be a number: 1024 is looked up, while 12a stops at the letter and keeps
    // the default avatar. The empty check is needed because strtoll leaves end on the terminator
    // for an empty id as well.
    if (!chatter.empty() && end && *end == '\0' && services_.avatarOfUser) avatar = services_.avatarOfUser(userId);
    if (avatar && !avatar->empty()) return {Icon::kURL, *avatar, "avatar_default"};
    return {Icon::kImage, "", "avatar_default"};
  }
  if (found->iconName() && !found->iconName()->empty()) return {Icon::kImage, "", *found->iconName()};
  return {Icon::kImage, "", QKLSessionListViewModel::groupIconName(found->chatterId())};
}

std::optional<QKLChatListViewModel::Destination> QKLChatListViewModel::desControllerWithIndexPath(int64_t row) const {
  Row found = rowAt(row);
  if (!found || !found->isConversation()) return std::nullopt;
  // Recorded only once the row is known to be a conversation, so other rows leave no statistic.
  if (services_.statistic) services_.statistic("20000_07", {});
  Destination destination;
  destination.className = "QKLChatViewController";
  destination.chatter = found->chatterId().value_or("");
  destination.isGroup = found->isGroup();
  destination.title = found->title();
  return destination;
}

bool QKLChatListViewModel::canEditingWithIndexPath(int64_t row) const {
  Row found = rowAt(row);
  return found && found->isConversation() && !found->isGroup();
}

// rowAt() checks only the range; whether the row may be deleted is answered by
// canEditingWithIndexPath() and not checked again here.
void QKLChatListViewModel::deleteConversationAtIndexPath(int64_t row) {
  Row found = rowAt(row);
  if (!found) return;
  if (services_.chat && found->chatterId()) services_.chat->deleteConversationWithChatter(*found->chatterId());
  std::shared_ptr<Rows> rows = sessionList_.value();
  rows->erase(rows->begin() + row);
}

}  // namespace qkl
