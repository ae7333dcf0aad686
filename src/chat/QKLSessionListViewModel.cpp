#include "chat/QKLSessionListViewModel.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "chat/SessionCountSource.h"
#include "foundation/Error.h"
#include "foundation/MainQueue.h"
#include "im/QKLChatManager.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/vq/VQPluginExtension.h"
#include "protocol/vq/VqTypes.h"
#include "storage/DraftManager.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"

namespace qkl {
namespace {

constexpr const char* kClassNotice = "main.classNotice";
constexpr const char* kSchoolNotice = "main.schoolNotice";

bool isNoticeKey(const std::string& key) { return key == kClassNotice || key == kSchoolNotice; }

bool isChatRow(const QKLSessionListViewModel::Row& row) { return row->isConversation() || row->isCollection(); }

int64_t integerValue(const std::shared_ptr<VQCount>& count) {
  if (!count || !count->value()) return 0;
  return std::strtoll(count->value()->c_str(), nullptr, 10);
}

std::shared_ptr<VQCount> firstCount(const SessionCountSource::Counts& counts) {
  return counts && !counts->empty() ? counts->front() : nullptr;
}

// A row of its own for the collapsed chat row: the chat manager keeps its rows, and a count changed
// here would otherwise grow with every merge while its rows are the cached ones.
QKLSessionListViewModel::Row collapsedRow(const QKLSessionListViewModel::Row& newest, int64_t total) {
  auto row = std::make_shared<VQPluginExtension>();
  if (newest->iconUrlIsSet()) row->setIconUrl(newest->iconUrl());
  if (newest->contentIsSet()) row->setContent(newest->content());
  if (newest->jumpUrlIsSet()) row->setJumpUrl(newest->jumpUrl());
  row->setKey(std::string(QKLSessionListViewModel::kChatKey));
  row->setTitle(std::string(QKLSessionListViewModel::kCollectionTitle));
  row->setIsCollection(true);
  row->setChatterId(newest->chatterId());
  row->setIconName(newest->iconName());
  if (newest->count()) {
    auto count = newest->count()->copy();
    count->setValue(std::to_string(total));
    row->setCount(count);
  } else {
    row->setCount(nullptr);
  }
  return row;
}

}  // namespace

QKLSessionListViewModel::QKLSessionListViewModel(SessionListServices services) : services_(std::move(services)) {
  std::weak_ptr<bool> alive = alive_;
  auto markNeedPush = [this, alive] {
    if (!alive.expired()) needPush_ = true;
  };
  // The following ends replay their last value: a nil sent first stands for any older one.
  if (const auto* channel = services_.postHomeworkChannel) {
    channel->leadingTerminal().sendNext(nullptr);
    following_ += channel->followingTerminal().signal().subscribeNext([markNeedPush](const std::shared_ptr<QKLHomework>& posted) {
      if (posted) markNeedPush();
    });
  }
  if (const auto* channel = services_.postNoticeChannel) {
    channel->leadingTerminal().sendNext(nullptr);
    following_ += channel->followingTerminal().signal().subscribeNext([markNeedPush](const std::shared_ptr<QKLUnifiedNotice>& posted) {
      if (posted) markNeedPush();
    });
  }
  if (services_.behaveRecordSucessd) {
    following_ += services_.behaveRecordSucessd().subscribeNext([markNeedPush](const bool& saved) {
      if (saved) markNeedPush();
    });
  }
  if (const auto& chat = services_.chat) {
    auto merge = [this, alive](const std::optional<bool>& changed) {
      if (alive.expired() || !changed.value_or(false)) return;
      appendConversationPlugins();
      if (services_.counts) services_.counts->noticeTabbarToUpdateRedDot();
    };
    for (const auto* channel : {&chat->conversationChangedChannel(), &chat->messageChangedChannel()}) {
      channel->leadingTerminal().sendNext(std::nullopt);
      following_ += channel->followingTerminal().signal().subscribe(merge, [](const Error&) {}, {});
    }
  }
  if (const auto& counts = services_.counts) {
    following_ += counts->remoteNoticePluginFeed().subscribeNext([this, alive](const SessionCountSource::Counts& list) {
      if (!alive.expired() && list) applyPushedCounts(*list);
    });
  }
  restoreFromUserDomain();
}

QKLSessionListViewModel::~QKLSessionListViewModel() { *alive_ = false; }

void QKLSessionListViewModel::setSessionListV2(std::shared_ptr<Rows> rows) {
  sessionListV2_.setValue(rows ? std::move(rows) : std::make_shared<Rows>());
}

Signal<std::shared_ptr<QKLSessionListViewModel::Rows>> QKLSessionListViewModel::fetchSessionList() {
  using Result = std::shared_ptr<Rows>;
  if (!services_.sender) return Signal<Result>::error(Error{kAppErrorDomain, -1, "no session", {}});
  std::weak_ptr<bool> alive = alive_;
  auto sender = services_.sender;
  return Signal<Result>::create([this, alive, sender](const Subscriber<Result>& subscriber) {
    Disposable request = sender(std::make_shared<VQGetMainPluginListReq>())
                             .subscribe(
                                 [this, alive, subscriber](const std::shared_ptr<ProtocolStruct>& value) {
                                   if (alive.expired()) return;
                                   auto reply = std::dynamic_pointer_cast<VQGetMainPluginListRsp>(value);
                                   if (reply && reply->pluginList()) {
                                     auto plugins = std::make_shared<Rows>();
                                     for (const auto& plugin : *reply->pluginList()) {
                                       if (!plugin) continue;
                                       Row row = VQPluginExtension::initWithPlugin(plugin);
                                       if (row->key().value_or("") != kSchoolNotice) plugins->push_back(row);
                                       if (services_.counts && row->count()) services_.counts->updatePushDataWithUserCount(row->count());
                                     }
                                     pluginListV2_ = plugins;
                                     if (auto queue = MainQueue::current()) {
                                       queue->postAfter(std::chrono::milliseconds(200), [alive, this] {
                                         if (!alive.expired() && services_.counts) services_.counts->syncPush();
                                       });
                                     }
                                     if (services_.chat) {
                                       following_ += services_.chat->fetchGroups().subscribe(
                                           [this, alive](const QKLChatManager::Groups& groups) {
                                             if (!alive.expired() && groups) mergeUnlessMergedSoon();
                                           },
                                           [](const Error&) {}, {});
                                     }
                                   }
                                   subscriber.sendNext(sessionListV2_.value());
                                 },
                                 [subscriber](const Error& error) { subscriber.sendError(error); },
                                 [subscriber] { subscriber.sendCompleted(); });
    return request;
  });
}

void QKLSessionListViewModel::mergeUnlessMergedSoon() {
  auto queue = MainQueue::current();
  if (!queue) {
    appendConversationPlugins();
    return;
  }
  // The chat manager announces fetched groups as a changed conversation right after their
  // answer, and that merges (1,000 conversations, twice for one fetch): this merge waits a turn
  // and is left out when another ran meanwhile.
  std::weak_ptr<bool> alive = alive_;
  const uint64_t seen = merges_;
  queue->post([this, alive, seen] {
    if (!alive.expired() && merges_ == seen) appendConversationPlugins();
  });
}

void QKLSessionListViewModel::appendConversationPlugins() {
  ++merges_;
  auto rows = std::make_shared<Rows>();
  if (pluginListV2_) *rows = *pluginListV2_;
  if (rows->empty()) return;
  // Three or more conversations fold into one row, made without making theirs.
  const QKLChatManager::Fold fold = services_.chat ? services_.chat->conversationFold() : QKLChatManager::Fold{};
  if (fold.rows > 2 && fold.newest) {
    rows->push_back(collapsedRow(fold.newest, fold.unread));
    setSessionListV2(rows);
    saveToUserDomain();
    return;
  }
  QKLChatManager::Rows conversations = services_.chat ? services_.chat->conversationPlugins() : nullptr;
  std::vector<Row> chats;
  if (conversations) {
    for (const auto& row : *conversations) {
      if (row) chats.push_back(row);
    }
  }
  int64_t total = 0;
  for (const auto& row : chats) total += integerValue(row->count());
  if (chats.size() <= 2) {
    // A service row of the same chatter gives way; only the first such row, by position. Only
    // the service rows are searched, not the chats put after them.
    auto services = static_cast<std::ptrdiff_t>(rows->size());
    for (const auto& row : chats) {
      if (const auto& chatter = row->chatterId()) {
        const auto end = rows->begin() + services;
        const auto found = std::find_if(rows->begin(), end, [&](const Row& service) { return service->chatterId() == chatter; });
        if (found != end) {
          rows->erase(found);
          --services;
        }
      }
      rows->push_back(row);
    }
  } else {
    Row newest = chats.front();
    int64_t newestTime = newest->count() ? newest->count()->time() : 0;
    for (const auto& row : chats) {
      const int64_t time = row->count() ? row->count()->time() : 0;
      if (time > newestTime) {
        newest = row;
        newestTime = time;
      }
    }
    rows->push_back(collapsedRow(newest, total));
  }
  setSessionListV2(rows);
  saveToUserDomain();
}

QKLSessionListViewModel::Row QKLSessionListViewModel::rowAt(int64_t row) const {
  std::shared_ptr<Rows> rows = sessionListV2_.value();
  if (!rows || row < 0 || row >= static_cast<int64_t>(rows->size())) return nullptr;
  return (*rows)[static_cast<size_t>(row)];
}

int64_t QKLSessionListViewModel::sessionCount() const {
  std::shared_ptr<Rows> rows = sessionListV2_.value();
  return rows ? static_cast<int64_t>(rows->size()) : 0;
}

std::optional<std::string> QKLSessionListViewModel::msgKeyWithIndexPath(int64_t row) const {
  Row found = rowAt(row);
  return found ? found->key() : std::nullopt;
}

bool QKLSessionListViewModel::imHasLogin() const { return services_.chat && services_.chat->imHasLogin(); }

QKLSessionListViewModel::Text QKLSessionListViewModel::titleForIndexPath(int64_t row) const {
  Row found = rowAt(row);
  if (!found) return {};
  Text text;
  if (isChatRow(found) && !imHasLogin()) text.push_back({"[离线]", true});
  if (found->title() && !found->title()->empty()) text.push_back({*found->title(), false});
  return text;
}

QKLSessionListViewModel::Text QKLSessionListViewModel::subTitleForIndexPath(int64_t row) const {
  Row found = rowAt(row);
  if (!found) return {{"暂无数据", false}};
  const std::string key = found->key().value_or("");
  std::optional<std::string> text;
  if (found->count() && found->count()->content() && !found->count()->content()->empty()) {
    text = found->count()->content();
  } else {
    text = found->content();
  }
  if (!text && services_.counts) {
    if (auto first = firstCount(services_.counts->fetchUserCountWithKey(key))) text = first->content();
  }
  if (key == kClassNotice && services_.counts) {
    if (auto total = services_.counts->totalNoticeCount(); total && total->content() && !total->content()->empty()) {
      text = total->content();
    }
  }
  if (text && !text->empty()) {
    if (isChatRow(found) && found->chatterId() && services_.drafts) {
      std::optional<std::string> draft = services_.drafts->getDraftOfChatter(*found->chatterId());
      if (draft && !draft->empty()) return {{"[草稿]", true}, {*draft, false}};
    }
    return {{*text, false}};
  }
  return {{found->isConversation() ? "暂无聊天记录" : "暂无数据", false}};
}

std::shared_ptr<VQCount> QKLSessionListViewModel::badgeNumberWithIndexPath(int64_t row) const {
  Row found = rowAt(row);
  if (!found) return nullptr;
  if (isChatRow(found)) return found->count();
  if (!services_.counts) return nullptr;
  const std::string key = found->key().value_or("");
  std::shared_ptr<VQCount> first = firstCount(services_.counts->fetchUserCountWithKey(key));
  if (first && isNoticeKey(key)) return services_.counts->totalNoticeCount();
  return first;
}

std::string QKLSessionListViewModel::groupIconName(const std::optional<std::string>& chatter) {
  // FNV-1a: the same chatter draws the same icon in every list and every run.
  uint32_t hash = 2166136261u;
  for (unsigned char c : chatter.value_or("")) hash = (hash ^ c) * 16777619u;
  return "icon_group" + std::to_string(hash % 5);
}

QKLSessionListViewModel::Icon QKLSessionListViewModel::iconWithIndexPath(int64_t row) const {
  Row found = rowAt(row);
  if (!found) return {};
  if (found->iconUrl() && !found->iconUrl()->empty()) return {Icon::kURL, *found->iconUrl(), ""};
  const std::string key = found->key().value_or("");
  if (key == "main.homework" || key == "main.homeworkCount") return {Icon::kImage, "", "icon_homework"};
  if (key == "main.score") return {Icon::kImage, "", "icon_exam"};
  if (isNoticeKey(key)) return {Icon::kImage, "", "icon_notice"};
  if (key == "main.behavior" || key == "main.behaviorCount") return {Icon::kImage, "", "icon_performance"};
  if (found->isConversation() && found->chatterId() && !found->isGroup()) {
    const std::string& chatter = *found->chatterId();
    if (chatter == "admin") return {Icon::kImage, "", "avatar_default"};
    char* end = nullptr;
    const long long userId = std::strtoll(chatter.c_str(), &end, 10);
    std::optional<std::string> avatar;
    if (end && *end == '\0' && !chatter.empty() && services_.avatarOfUser) avatar = services_.avatarOfUser(userId);
    if (avatar && !avatar->empty()) return {Icon::kURL, *avatar, "avatar_default"};
    return {Icon::kImage, "", "avatar_default"};
  }
  if (found->isConversation()) {
    if (found->iconName() && !found->iconName()->empty()) return {Icon::kImage, "", *found->iconName()};
    return {Icon::kImage, "", groupIconName(found->chatterId())};
  }
  if (key == kChatKey) return {Icon::kImage, "", "icon_chat"};
  return {};
}

bool QKLSessionListViewModel::needClearDotWhenSelectedWithIndexPath(int64_t row) const {
  Row found = rowAt(row);
  return found && found->jumpUrl() && found->jumpUrl()->rfind("http", 0) == 0;
}

int32_t QKLSessionListViewModel::loginRole() const {
  std::shared_ptr<QKLUserInfo> user = services_.loginUser ? services_.loginUser() : nullptr;
  return user ? user->role() : 0;
}

std::optional<QKLSessionListViewModel::Destination> QKLSessionListViewModel::desControllerWithIndexPath(int64_t row) {
  Row found = rowAt(row);
  if (!found) return std::nullopt;
  auto event = [this](const char* id) {
    if (services_.statistic) services_.statistic(id, {});
  };
  const std::string key = found->key().value_or("");
  const int32_t role = loginRole();
  Destination destination;
  if (key == "main.addressbook") {
    destination.className = "ContactAndCallViewController";
    destination.hidesBottomBarWhenPushed = true;
    return destination;
  }
  if (key == "main.homework") {
    event("20000_02");
    destination.className = "HomeworkViewController";
    destination.title = found->title();
    return destination;
  }
  if (key == "main.homeworkCount") {
    if (role != 3) return std::nullopt;
    destination.className = "HomeworkStatisticsController";
    destination.title = "今日作业统计";
    return destination;
  }
  if (key == "main.score") {
    if (role == 1) return std::nullopt;
    event("20000_05");
    destination.className = "QKLReportParentController";
    destination.title = found->title();
    return destination;
  }
  if (isNoticeKey(key)) {
    event("20000_03");
    destination.className = "QKLSchoolNoticeController";
    destination.title = "通知";
    return destination;
  }
  if (key == "main.behavior") {
    event("20000_04");
    destination.className = "QKLBehaveBrowseViewController";
    destination.subTitle = found->title();
    return destination;
  }
  if (key == "main.behaviorCount") {
    destination.className = "QKLCount4BehaviorController";
    destination.hidesBottomBarWhenPushed = true;
    return destination;
  }
  if (found->jumpUrl()) {
    if (services_.counts && found->key()) services_.counts->clearPluginKey(key);
    if (services_.openURL) services_.openURL(*found->jumpUrl());
    return std::nullopt;
  }
  if (found->isConversation()) {
    event("20000_07");
    destination.className = "QKLChatViewController";
    destination.chatter = found->chatterId().value_or("");
    destination.isGroup = found->isGroup();
    destination.title = found->title();
    return destination;
  }
  if (found->isCollection()) {
    destination.className = "QKLChatListViewController";
    return destination;
  }
  return std::nullopt;
}

bool QKLSessionListViewModel::canEditingWithIndexPath(int64_t row) const {
  Row found = rowAt(row);
  return found && found->isConversation() && !found->isGroup();
}

std::optional<std::string> QKLSessionListViewModel::deletableChatter(const Row& row) {
  if (!row || !row->isConversation() || row->isGroup()) return std::nullopt;
  return row->chatterId();
}

std::optional<int64_t> QKLSessionListViewModel::rowOfConversation(const Rows& rows, const std::string& chatter) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (deletableChatter(rows[i]) == chatter) return static_cast<int64_t>(i);
  }
  return std::nullopt;
}

std::optional<int64_t> QKLSessionListViewModel::rowOfConversationWithChatter(const std::string& chatter) const {
  const std::shared_ptr<Rows>& rows = sessionListV2_.value();
  return rows ? rowOfConversation(*rows, chatter) : std::nullopt;
}

void QKLSessionListViewModel::deleteConversationAtIndexPath(int64_t row) {
  Row found = rowAt(row);
  if (!found) return;
  if (services_.chat && found->chatterId()) services_.chat->deleteConversationWithChatter(*found->chatterId());
  // By position: rows without a title whose counts match are equal, and must not go together.
  std::shared_ptr<Rows> rows = sessionListV2_.value();
  rows->erase(rows->begin() + row);
}

void QKLSessionListViewModel::applyPushedCounts(const std::vector<std::shared_ptr<VQCount>>& counts) {
  if (counts.empty() || !counts.front() || !counts.front()->key()) return;
  const std::shared_ptr<VQCount>& first = counts.front();
  std::shared_ptr<Rows> rows = sessionListV2_.value();
  if (!rows) return;
  for (const auto& row : *rows) {
    const std::string key = row->key().value_or("");
    if (isNoticeKey(key)) {
      row->setCount(services_.counts ? services_.counts->totalNoticeCount() : nullptr);
    } else if (row->key() && key == *first->key()) {
      row->setCount(first);
    }
  }
}

void QKLSessionListViewModel::saveToUserDomain() {
  std::shared_ptr<KeyValueStore> store = services_.storage ? services_.storage->userDB() : nullptr;
  if (!store) return;
  store->put(kSessionListKey, *sessionListV2_.value());
  if (pluginListV2_) {
    store->put(kPluginListKey, *pluginListV2_);
  } else {
    store->remove(kPluginListKey);
  }
  store->put(kNeedPushKey, needPush_);
}

void QKLSessionListViewModel::restoreFromUserDomain() {
  std::shared_ptr<KeyValueStore> store = services_.storage ? services_.storage->userDB() : nullptr;
  if (!store) return;
  if (auto rows = store->get<Rows>(kSessionListKey)) {
    bool whole = true;
    for (const auto& row : *rows) whole = whole && row;
    if (whole) setSessionListV2(std::make_shared<Rows>(std::move(*rows)));
  }
  if (auto rows = store->get<Rows>(kPluginListKey)) {
    bool whole = true;
    for (const auto& row : *rows) whole = whole && row;
    if (whole) pluginListV2_ = std::make_shared<Rows>(std::move(*rows));
  }
  if (auto stored = store->get<bool>(kNeedPushKey)) needPush_ = *stored;
}

}  // namespace qkl
