/*
 * Connects the IM client to the application's list of chat rows. create() attaches a listener to
 * the client and loads the saved list; login and logout then send their outcome through a signal
 * whose last value is mirrored in imHasLogin_. That flag decides where rows come from: the
 * client's groups and conversations when signed in, the saved list otherwise. Each merge while
 * signed in replaces the saved list. Client events do not carry rows: they nudge a change channel,
 * and the reader asks for the rows again. Command messages run work supplied by the environment.
 */
#include "im/QKLChatManager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "foundation/ErrorReason.h"
#include "foundation/Log.h"
#include "storage/KeyValueStore.h"
#include "transport/QNAnalysisReporter.h"

namespace {

std::mutex sharedMutex;
std::shared_ptr<QKLChatManager> sharedManager;  // guarded by sharedMutex

constexpr const char* kAdmin = "admin";
constexpr const char* kAdminTitle = "管理员";
constexpr const char* kNoNewMessage = "暂无新消息";
constexpr const char* kImageSubtitle = "[图片]";
constexpr const char* kGroupInfoFailed = "获取群信息失败";

// The user id a chatter names: a decimal 64-bit integer and nothing else.
std::optional<int64_t> userIdOf(const std::string& chatter) {
  // strtoll reads an empty text as 0 with nothing left over, so without this test an empty chatter
  // would name user 0.
  if (chatter.empty()) return std::nullopt;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // otherwise count against this number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(chatter.c_str(), &end, 10);
  // Anything left after the digits rejects the text: "42" gives 42, "42a" gives nothing, and so
  // does a number beyond 64 bits.
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

// The code is -1 whatever the client reported. Only the client's description survives, and the
// fallback stands in when there is none or it is empty.
qkl::Error imError(const std::optional<qkl::ImError>& error, const std::string& fallback) {
  return errorWithCode(-1, error && !error->description.empty() ? error->description : fallback);
}

}  // namespace

// Hears the IM client for the manager, which it holds weakly.
class QKLChatManager::Listener final : public qkl::ImChatListener {
 public:
  explicit Listener(std::weak_ptr<QKLChatManager> manager) : manager_(std::move(manager)) {}

  void didLoginWithInfo(const std::optional<qkl::ImLoginInfo>&, const std::optional<qkl::ImError>& error) override {
    auto manager = manager_.lock();
    if (!manager) return;
    // asyncLogin() raises this counter and runs loginHandler() from its own completion. The event
    // for the same login is then swallowed here, so that its groups are not fetched twice. An
    // event with no such login ahead goes through to the handler.
    if (manager->loginCompletionsAhead_ > 0) {
      --manager->loginCompletionsAhead_;  // its completion ran the handler already
      return;
    }
    manager->loginHandler(error);
  }
  void didLoginFromOtherDevice() override {
    if (auto manager = manager_.lock()) manager->onLoginFromOtherDevice();
  }
  void didUpdateGroupList(const std::vector<qkl::ImGroupPtr>& groups, const std::optional<qkl::ImError>& error) override {
    if (auto manager = manager_.lock()) manager->onGroupListUpdated(groups, error);
  }
  void didUnreadMessagesCountChanged() override {
    // The value sent is just a signal to read again; the new counts are not in it.
    if (auto manager = manager_.lock()) manager->conversationChangedChannel_.leadingTerminal().sendNext(true);
  }
  void didReceiveCmdMessage(const qkl::ImMessagePtr& message) override {
    if (auto manager = manager_.lock()) manager->updateConfigWithCmdMessage(message);
  }
  void didReceiveOfflineCmdMessages(const std::vector<qkl::ImMessagePtr>& messages) override {
    if (auto manager = manager_.lock()) manager->handleOfflineCmdMessages(messages);
  }

 private:
  std::weak_ptr<QKLChatManager> manager_;
};

// Returns a copy made under the lock, so the manager stays alive for the caller even if another
// thread replaces it. Null until setSharedInstance() has been called.
std::shared_ptr<QKLChatManager> QKLChatManager::sharedInstance() {
  std::lock_guard lock(sharedMutex);
  return sharedManager;
}

void QKLChatManager::setSharedInstance(std::shared_ptr<QKLChatManager> manager) {
  // The manager being replaced may be destroyed while this lock is held, so its destructor must
  // not call sharedInstance().
  std::lock_guard lock(sharedMutex);
  sharedManager = std::move(manager);
}

QKLChatManager::QKLChatManager(Environment environment) : environment_(std::move(environment)) {}

std::shared_ptr<QKLChatManager> QKLChatManager::create(Environment environment) {
  // The listener and the subscription need a weak pointer to the manager, which exists only once a
  // shared pointer owns it. That is why they are set up here and not in the constructor.
  std::shared_ptr<QKLChatManager> manager(new QKLChatManager(std::move(environment)));
  manager->listener_ = std::make_shared<Listener>(manager);
  manager->environment_.client->removeDelegate(manager->listener_);
  manager->environment_.client->addDelegate(manager->listener_);
  manager->restoreColorInfo();
  std::weak_ptr<QKLChatManager> weak = manager;
  // The manager owns this subscription, so the callback holds it weakly; a strong pointer would
  // keep the manager alive forever. An empty value leaves the flag as it was.
  manager->mirror_ += manager->imHasLoginSignal_.signal().subscribeNext([weak](const std::optional<bool>& value) {
    auto self = weak.lock();
    if (self && value) self->imHasLogin_ = *value;
  });
  // Loads the saved rows right away, so there is a list to show before the first login.
  manager->readChatList();
  return manager;
}

QKLChatManager::~QKLChatManager() {
  // The listener is missing if create() failed before making it.
  if (listener_) environment_.client->removeDelegate(listener_);
}

double QKLChatManager::now() const {
  // The replacement clock, when given, must count in seconds like the steady clock below. Only
  // differences between two readings mean anything.
  if (environment_.now) return environment_.now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void QKLChatManager::readChatList() {
  // The store is asked for on each use instead of being kept, so the answer follows the user who
  // is current. Without a store, or without a saved list, the cached list ends up empty.
  auto store = environment_.userStore ? environment_.userStore() : nullptr;
  auto rows = store ? store->get<std::vector<Row>>(kChatListKey) : std::nullopt;
  chatList_->clear();
  if (rows) {
    for (auto& row : *rows) {
      // Drops empty rows here, because conversationPlugins() and deleteConversationWithChatter()
      // use the rows without testing them.
      if (row) chatList_->push_back(std::move(row));
    }
  }
}

// ---- Session ----

void QKLChatManager::registerIMClient() {
  // Production is the default: the test environment is chosen only when the function is set and
  // returns false.
  const bool production = !environment_.isUseProductionServer || environment_.isUseProductionServer();
  const auto& key = production ? environment_.appKeyProduction : environment_.appKeyDevelopment;
  QKL_LOG_INFO("IM service: {} environment", production ? "production" : "test");
  auto error = environment_.client->registerSDKWithAppKey(key.value_or(""), std::nullopt, false);
  if (error) {
    QKL_LOG_ERROR("IM registration failed: {} {}", error->errorCode, error->description);
  } else {
    QKL_LOG_INFO("IM registration done");
  }
}

void QKLChatManager::asyncLogin() {
  const auto userId = environment_.loginUserId ? environment_.loginUserId() : std::nullopt;
  // Nobody is signed in to the application, so there is no one to log in to the chat.
  if (!userId) return;
  // The chat name is the user id in decimal, the form that userIdOf() turns back into a number
  // when a row needs its title.
  const std::string username = std::to_string(*userId);
  const double started = now();
  std::weak_ptr<QKLChatManager> weak = weak_from_this();
  // Raised before the call, so that it already counts if the client answers from within it.
  ++loginCompletionsAhead_;
  environment_.client->asyncLogin(username, environment_.imPassword.value_or(""),
                                  [weak, started](const std::optional<qkl::ImLoginInfo>& info, const std::optional<qkl::ImError>& error) {
                                    auto self = weak.lock();
                                    if (!self) return;
                                    const bool success = info && !error;
                                    if (success) {
                                      QKL_LOG_INFO("IM login succeeded");
                                    } else {
                                      QKL_LOG_ERROR("IM login failed: {}", error ? error->errorCode : -1);
                                    }
                                    // Statistics before the state reaches anyone.
                                    if (self->environment_.analysis) {
                                      // This report carries the time the login took, measured from
                                      // just before the call; error code 0 stands for success.
                                      self->environment_.analysis->reportWithRequestName(
                                          std::nullopt, kStatisticsCmdId, self->now() - started,
                                          static_cast<int16_t>(error ? error->errorCode : 0));
                                    }
                                    self->imHasLoginSignal_.sendNext(success);
                                    self->loginHandler(error);
                                  });
}

// Runs after each login outcome, from the completion of asyncLogin() or from the listener. A
// success fetches the groups and then announces a change; both outcomes are reported and sent
// through the login signal.
void QKLChatManager::loginHandler(const std::optional<qkl::ImError>& error) {
  std::weak_ptr<QKLChatManager> weak = weak_from_this();
  if (!error) {
    // The groups themselves are not used here, since the rows take them from the client's own
    // list. Their arrival only triggers a new read, and a failed fetch leaves the login standing.
    groupFetches_ += fetchGroups().subscribe(
        [weak](const Groups&) {
          if (auto self = weak.lock()) self->conversationChangedChannel_.leadingTerminal().sendNext(true);
        },
        [](const qkl::Error&) {}, [] {});
  }
  // The handler does not know when the login began, so it reports zero seconds.
  reporWithDurations(0, error);
  imHasLoginSignal_.sendNext(!error.has_value());
}

// Signs out without looking at the client's result: the manager counts as logged out in any case.
// The cached chat list stays and is what conversationPlugins() answers from afterwards.
void QKLChatManager::logout() {
  environment_.client->logoff(true);
  // The kept rows belong to the session that ends, so the next one builds its own.
  keptRows_.clear();
  imHasLoginSignal_.sendNext(false);
}

void QKLChatManager::asyncLogout() {
  std::weak_ptr<QKLChatManager> weak = weak_from_this();
  environment_.client->asyncLogoff(true, [weak](const std::optional<qkl::ImLoginInfo>& info, const std::optional<qkl::ImError>& error) {
    auto self = weak.lock();
    // Unlike logout(), this waits for confirmation. On an error, or without login information, the
    // manager goes on counting as signed in.
    if (!self || !info || error) return;
    QKL_LOG_INFO("退出成功");
    self->keptRows_.clear();
    self->imHasLoginSignal_.sendNext(false);
  });
}

void QKLChatManager::onLoginFromOtherDevice() {
  // The session is already lost to the other device, so no completion is passed and the state
  // drops without waiting.
  environment_.client->asyncLogoff(true, nullptr);
  keptRows_.clear();
  imHasLoginSignal_.sendNext(false);
}

void QKLChatManager::onGroupListUpdated(const std::vector<qkl::ImGroupPtr>& groups, const std::optional<qkl::ImError>& error) {
  // An empty or failed list brings no news for the rows, though it is still reported below.
  if (!error && !groups.empty()) conversationChangedChannel_.leadingTerminal().sendNext(true);
  reporWithDurations(0, error);
}

void QKLChatManager::reporWithDurations(double seconds, const std::optional<qkl::ImError>& error) {
  // Statistics are optional; without a reporter nothing is sent.
  if (!environment_.analysis) return;
  environment_.analysis->reportWithRequestName(std::nullopt, kStatisticsCmdId, seconds,
                                               static_cast<int16_t>(error ? error->errorCode : 0));
}

// ---- Rows ----

std::string QKLChatManager::subTitleWithLastConversation(const qkl::ImConversationPtr& conversation) {
  // Each step may be missing: the conversation, its latest message or the message's first body.
  // Any gap leads to the text for no new message.
  const auto& latest = conversation ? conversation->latestMessage : nullptr;
  auto body = latest ? latest->firstBody() : nullptr;
  if (!body) return kNoNewMessage;
  switch (body->kind) {
    case qkl::ImBodyKind::kImage:
      return kImageSubtitle;
    case qkl::ImBodyKind::kText:
      return body->text;
    // Voice, video and command bodies have no text of their own here and read as no new message.
    default:
      return kNoNewMessage;
  }
}

// Builds a new row from a conversation, which must not be null. keptConversationRow() calls it
// when its remembered row no longer fits, so whatever is shown here must also be compared there.
QKLChatManager::Row QKLChatManager::conversationRow(const qkl::ImConversationPtr& conversation) const {
  auto row = std::make_shared<VQPluginExtension>();
  row->setKey(std::string("local.chat"));
  row->setChatterId(conversation->chatter);
  const bool group = conversation->conversationType == qkl::kImGroupChat;
  // Group rows get no title here: the subject is known to the group list, and groupPlugins() sets
  // it.
  if (!group) {
    if (conversation->chatter == kAdmin) {
      row->setTitle(std::string(kAdminTitle));
    } else if (auto userId = userIdOf(conversation->chatter); userId && environment_.personWithUID) {
      if (auto person = environment_.personWithUID(*userId)) row->setTitle(person->name());
    }
  }
  row->setIsGroup(group);
  row->setIsConversation(true);
  auto count = std::make_shared<VQCount>();
  count->setType(2);
  count->setContent(subTitleWithLastConversation(conversation));
  count->setValue(std::to_string(conversation->unreadMessagesCount));
  // Rows hold whole seconds: 1700000000123 ms becomes 1700000000. conversationFold() divides in
  // the same way to find ties.
  if (conversation->latestMessage) count->setTime(conversation->latestMessage->timestamp / 1000);
  row->setCount(count);
  return row;
}

QKLChatManager::Row QKLChatManager::keptConversationRow(const qkl::ImConversationPtr& conversation) {
  // What the row shows, read anew; a row of the same is handed out again (making 1,000 rows
  // again for every changed message was most of a merge).
  std::optional<std::string> title;
  // The title is looked up on each call because a person's name can change without any message
  // arriving.
  if (conversation->conversationType != qkl::kImGroupChat) {
    if (conversation->chatter == kAdmin) {
      title = std::string(kAdminTitle);
    } else if (auto userId = userIdOf(conversation->chatter); userId && environment_.personWithUID) {
      if (auto person = environment_.personWithUID(*userId)) title = person->name();
    }
  }
  // Kept as a plain address and only compared, never followed, so the entry does not keep an old
  // message alive. A message can also change in place, which is why its time and subtitle are
  // compared as well.
  const qkl::ImMessage* latest = conversation->latestMessage.get();
  const int64_t time = latest ? latest->timestamp : 0;
  std::string subtitle = subTitleWithLastConversation(conversation);
  // A chatter seen for the first time gets an empty entry, and `made` sends it straight to the
  // building of a row.
  auto [kept, made] = keptRows_.try_emplace(conversation->chatter);
  KeptRow& entry = kept->second;
  if (!made && entry.row && entry.latest == latest && entry.time == time && entry.unread == conversation->unreadMessagesCount &&
      entry.type == conversation->conversationType && entry.title == title && entry.subtitle == subtitle) {
    return entry.row;
  }
  // Replaces all the remembered values together with the row, so that the next comparison is
  // against what this row shows.
  entry = KeptRow{latest, time, conversation->unreadMessagesCount, conversation->conversationType, title, std::move(subtitle),
                  conversationRow(conversation)};
  return entry.row;
}

std::vector<qkl::ImConversationPtr> QKLChatManager::loadConversaions() {
  auto conversations = environment_.client->conversations();
  // Reads the database only when the client holds nothing in memory.
  if (conversations.empty()) conversations = environment_.client->loadAllConversationsFromDatabase(true);
  // Newest first, to the millisecond; equal times by chatter: the client hands its conversations
  // over in no promised order, and a list filled again must not swap rows of one time.
  auto time = [](const qkl::ImConversationPtr& c) { return c->latestMessage ? c->latestMessage->timestamp : INT64_MIN; };
  // Conversations without a message take the smallest time and go last. With b at 5000, a at 5000
  // and c at 7000 the order is c, a, b.
  std::stable_sort(conversations.begin(), conversations.end(), [&](const auto& a, const auto& b) {
    const int64_t ta = time(a);
    const int64_t tb = time(b);
    return ta != tb ? ta > tb : a->chatter < b->chatter;
  });
  return conversations;
}

// Makes a row for each group the client lists, without a count; conversationPlugins() adds that
// from the matching conversation. A group met for the first time is also given an icon.
QKLChatManager::Rows QKLChatManager::groupPlugins() {
  auto rows = std::make_shared<std::vector<Row>>();
  const auto groups = environment_.client->groupList();
  QKL_LOG_DEBUG("groupCount:{}", groups.size());
  for (const auto& group : groups) {
    if (!group) continue;
    auto row = std::make_shared<VQPluginExtension>();
    row->setKey(std::string("local.chat"));
    row->setChatterId(group->groupId);
    row->setTitle(group->groupSubject);
    row->setIsGroup(true);
    row->setIsConversation(true);
    bool assigned = false;
    if (!group->groupId.empty()) {
      // A group keeps the icon it was first given, also across restarts, because the choice is
      // saved. New groups take icon_group0 to icon_group4 in turn, and the sixth starts again at
      // icon_group0.
      if (!groupColorDict_.count(group->groupId)) {
        groupColorDict_[group->groupId] = "icon_group" + std::to_string(maxColorNum_);
        maxColorNum_ = (maxColorNum_ + 1) % 5;
        assigned = true;
      }
      row->setIconName(groupColorDict_[group->groupId]);
    }
    rows->push_back(row);
    // Saves only after a new assignment, so an ordinary refresh does not write to the store.
    if (assigned) saveColorInfo();
  }
  return rows;
}

QKLChatManager::Rows QKLChatManager::originConversionsPlugins() {
  auto rows = std::make_shared<std::vector<Row>>();
  const auto conversations = loadConversaions();
  QKL_LOG_DEBUG("conversations Count:{}", conversations.size());
  for (const auto& conversation : conversations) {
    // A conversation without a message gets no row.
    if (conversation && conversation->latestMessage) rows->push_back(keptConversationRow(conversation));
  }
  return rows;
}

QKLChatManager::Rows QKLChatManager::conversationPlugins() {
  // Signed out, the client's lists are not consulted and the last merged list is the answer.
  if (!imHasLogin_) {
    // Copies: a caller that edits its answer leaves the cache alone (deletions go through
    // deleteConversationWithChatter()).
    auto copies = std::make_shared<std::vector<Row>>();
    for (const auto& row : *chatList_) copies->push_back(std::make_shared<VQPluginExtension>(*row));
    return copies;
  }
  auto groups = groupPlugins();
  auto conversations = originConversionsPlugins();  // newest first, equal times by chatter
  // The groups first, in the order of their conversations; those without one after them, by id
  // (not in the order the server listed them, which may change from one fetch to the next).
  auto result = std::make_shared<std::vector<Row>>();
  // Marks the groups already in the result, so that none appears twice. With groups g2, g1, g3 and
  // conversations u1, g1, g2 from newest to oldest, the result is g1, g2, g3, u1.
  std::vector<bool> placed(groups->size(), false);
  for (const auto& conversation : *conversations) {
    for (size_t i = 0; i < groups->size(); ++i) {
      const Row& group = (*groups)[i];
      if (!placed[i] && group->chatterId() == conversation->chatterId()) {
        // The group's row keeps its title and icon and takes the last message, unread number and
        // time from its conversation.
        group->setCount(conversation->count());
        result->push_back(group);
        placed[i] = true;
        break;
      }
    }
  }
  std::vector<Row> quiet;
  for (size_t i = 0; i < groups->size(); ++i) {
    if (!placed[i]) quiet.push_back((*groups)[i]);
  }
  std::stable_sort(quiet.begin(), quiet.end(), [](const Row& a, const Row& b) { return a->chatterId().value_or("") < b->chatterId().value_or(""); });
  result->insert(result->end(), quiet.begin(), quiet.end());
  for (const auto& conversation : *conversations) {
    // A group conversation reaches the list only through a listed group, so one whose group is no
    // longer listed is left out.
    if (!conversation->isGroup()) result->push_back(conversation);
  }
  QKL_LOG_DEBUG("merge conversations:{}", result->size());
  *chatList_ = *result;
  // Saved on each merge, so that the next start or a signed-out session shows this list.
  if (auto store = environment_.userStore ? environment_.userStore() : nullptr) store->put(kChatListKey, *chatList_);
  return result;
}

// Gives the number of rows, the unread total and the newest row of the list that
// conversationPlugins() would return, without building the other rows. The two must agree, so a
// change to the order or to the choice of rows there has to be made here as well.
QKLChatManager::Fold QKLChatManager::conversationFold() {
  Fold fold;
  auto unreadOf = [](const Row& row) -> int64_t {
    const auto& count = row ? row->count() : nullptr;
    // A row stores its unread number as decimal text; a row without a count or a value adds 0.
    return count && count->value() ? std::strtoll(count->value()->c_str(), nullptr, 10) : 0;
  };
  auto timeOf = [](const Row& row) -> int64_t { return row && row->count() ? row->count()->time() : 0; };
  if (!imHasLogin_) {
    for (const auto& row : *chatList_) {
      if (!row) continue;
      ++fold.rows;
      fold.unread += unreadOf(row);
      // Only a strictly later time replaces the row, so among equal times the one standing first
      // in the list wins.
      if (!fold.newest || timeOf(row) > timeOf(fold.newest)) fold.newest = row;
    }
    return fold;
  }
  // The rows' order (see conversationPlugins()): the groups with a conversation, newest first;
  // the groups without one, by id; then the one-to-one conversations, newest first. Equal times
  // go by the latest message's millisecond, then by chatter.
  auto conversations = environment_.client->conversations();
  if (conversations.empty()) conversations = environment_.client->loadAllConversationsFromDatabase(true);
  const auto groups = environment_.client->groupList();
  // The candidate rows of the newest time, best first: a group before a one-to-one row, a group
  // with a conversation before one without, then the later millisecond, then the smaller chatter.
  struct Candidate {
    // -1 marks that no candidate has been taken yet; the first one considered is then accepted
    // without comparison.
    int64_t seconds = -1;
    bool group = false;
    int64_t millis = 0;
    qkl::ImConversationPtr conversation;
    const qkl::ImGroup* quietGroup = nullptr;
    const std::string& chatter() const { return conversation ? conversation->chatter : quietGroup->groupId; }
  };
  Candidate best;
  auto consider = [&best](Candidate candidate) {
    bool better = best.seconds < 0;
    if (!better) {
      const Candidate& a = candidate;
      const Candidate& b = best;
      // Times compare in whole seconds first, as in the rows. A group at 1500 ms and a one-to-one
      // chat at 1900 ms both fall in second 1, so the group wins although its message is older.
      if (a.seconds != b.seconds) {
        better = a.seconds > b.seconds;
      } else if (a.group != b.group) {
        better = a.group;
      } else if (a.group && (a.conversation != nullptr) != (b.conversation != nullptr)) {
        better = a.conversation != nullptr;
      } else if (a.millis != b.millis) {
        better = a.millis > b.millis;
      } else {
        better = a.chatter() < b.chatter();
      }
    }
    if (better) best = std::move(candidate);
  };
  // The listed groups (the first listing of an id takes its conversation).
  std::unordered_map<std::string, size_t> groupAt;
  std::vector<qkl::ImConversationPtr> groupConversation(groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    if (!groups[i]) continue;
    ++fold.rows;
    // Does not overwrite, so a repeated group id keeps its first position. The later listing still
    // counts as a row, but as one without a conversation.
    groupAt.try_emplace(groups[i]->groupId, i);
  }
  for (const auto& conversation : conversations) {
    // Skips the same conversations as originConversionsPlugins().
    if (!conversation || !conversation->latestMessage) continue;
    if (!groupAt.empty()) {
      auto found = groupAt.find(conversation->chatter);
      if (found != groupAt.end() && !groupConversation[found->second]) groupConversation[found->second] = conversation;
    }
    // A group's unread messages are added below through its listing, so counting them here would
    // add them twice or include an unlisted group.
    if (conversation->conversationType == qkl::kImGroupChat) continue;
    ++fold.rows;
    fold.unread += conversation->unreadMessagesCount;
    const int64_t millis = conversation->latestMessage->timestamp;
    consider({millis / 1000, false, millis, conversation, nullptr});
  }
  for (size_t i = 0; i < groups.size(); ++i) {
    if (!groups[i]) continue;
    if (const auto& conversation = groupConversation[i]) {
      fold.unread += conversation->unreadMessagesCount;
      const int64_t millis = conversation->latestMessage->timestamp;
      consider({millis / 1000, true, millis, conversation, nullptr});
    } else {
      // A row without a count has time 0, so a quiet group competes with that and loses to any
      // conversation from second 1 onwards.
      consider({0, true, 0, nullptr, groups[i].get()});
    }
  }
  // Nothing was considered, so there is no newest row to fill in.
  if (best.seconds < 0) return fold;
  if (!best.group) {
    // Uses the kept row, so that an unchanged conversation does not cost a new one.
    fold.newest = keptConversationRow(best.conversation);
    return fold;
  }
  // A group's row as groupPlugins() makes it, with its conversation's count.
  const std::string groupId = best.chatter();
  auto row = std::make_shared<VQPluginExtension>();
  row->setKey(std::string("local.chat"));
  row->setChatterId(groupId);
  row->setIsGroup(true);
  row->setIsConversation(true);
  for (const auto& group : groups) {
    if (group && group->groupId == groupId) {
      row->setTitle(group->groupSubject);
      break;
    }
  }
  // Only looks the icon up. Assigning one is left to groupPlugins(), so a group it has not met yet
  // has no icon here.
  if (auto color = groupColorDict_.find(groupId); color != groupColorDict_.end()) row->setIconName(color->second);
  if (best.conversation) row->setCount(keptConversationRow(best.conversation)->count());
  fold.newest = row;
  return fold;
}

void QKLChatManager::deleteConversationWithChatter(const std::string& chatter) {
  environment_.client->removeConversationByChatter(chatter, false, true);
  const size_t before = chatList_->size();
  // Takes out one-to-one rows only: a group stays in the list even when its conversation is
  // deleted.
  std::erase_if(*chatList_, [&](const Row& row) { return row->chatterId() == chatter && !row->isGroup(); });
  // The store is written only when a row was really removed.
  if (chatList_->size() != before) {
    if (auto store = environment_.userStore ? environment_.userStore() : nullptr) store->put(kChatListKey, *chatList_);
  }
}

// ---- Groups ----

qkl::Signal<QKLChatManager::Groups> QKLChatManager::fetchGroups() {
  std::weak_ptr<QKLChatManager> weak = weak_from_this();
  return qkl::Signal<Groups>::create([weak](const qkl::Subscriber<Groups>& subscriber) {
    auto self = weak.lock();
    // The signal holds the manager weakly. If it is gone by the time the work starts, the signal
    // completes without a value.
    if (!self) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    if (!self->environment_.client->isLoggedIn()) {
      // Signed out, the groups the client already knows are sent instead of an error.
      subscriber.sendNext(std::make_shared<std::vector<qkl::ImGroupPtr>>(self->environment_.client->groupList()));
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    // The completion needs only the subscriber, so it reports even if the manager has gone
    // meanwhile. The Disposable returned below is not tied to this call and does not cancel it.
    self->environment_.client->asyncFetchMyGroupsList([subscriber](const std::vector<qkl::ImGroupPtr>& groups, const std::optional<qkl::ImError>& error) {
      if (error) {
        subscriber.sendError(imError(error, "获取群组失败"));
        return;
      }
      subscriber.sendNext(std::make_shared<std::vector<qkl::ImGroupPtr>>(groups));
      subscriber.sendCompleted();
    });
    return qkl::Disposable();
  });
}

qkl::Signal<QKLChatManager::Members> QKLChatManager::fetchGroupOccupantsWithGroupId(const std::string& groupId) {
  std::weak_ptr<QKLChatManager> weak = weak_from_this();
  return qkl::Signal<Members>::create([weak, groupId](const qkl::Subscriber<Members>& subscriber) {
    auto self = weak.lock();
    if (!self || !self->environment_.client->isLoggedIn()) {
      // Signed out, a null list is sent before completing, so subscribers must test the value.
      subscriber.sendNext(nullptr);
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    for (const auto& group : self->environment_.client->groupList()) {
      // Filled occupants are the sign that the group's details have been loaded; what is sent is
      // its members.
      if (group && group->groupId == groupId && !group->occupants.empty()) {
        subscriber.sendNext(std::make_shared<std::vector<std::string>>(group->members));
        subscriber.sendCompleted();
        return qkl::Disposable();
      }
    }
    // Not known locally, or its occupants are not: the server answers, an unknown room with an error.
    self->environment_.client->asyncFetchGroupInfo(groupId, [subscriber](const qkl::ImGroupPtr& group, const std::optional<qkl::ImError>& error) {
      // An answer without a group counts as a failure too, and then carries the fallback text.
      if (error || !group) {
        subscriber.sendError(imError(error, kGroupInfoFailed));
        return;
      }
      subscriber.sendNext(std::make_shared<std::vector<std::string>>(group->members));
      subscriber.sendCompleted();
    });
    return qkl::Disposable();
  });
}

// ---- Commands ----

void QKLChatManager::updateConfigWithCmdMessage(const qkl::ImMessagePtr& message) {
  auto body = message ? message->firstBody() : nullptr;
  if (!body || !body->isCommand() || !body->command) return;
  const auto command = userIdOf(*body->command);
  // The number is used as an index, so the range check must come before the lookup. "2" runs entry
  // 2, while "4", "-1" and text that is not a number are ignored.
  if (!command || *command < 0 || *command > 3) return;
  QKL_LOG_INFO("IM command {}", *command);
  // An entry with no work set is skipped.
  if (const auto& work = environment_.commands[static_cast<size_t>(*command)]) work();
}

// Runs each distinct command once, however often it was queued while the user was offline.
// Commands 1, 3, 1 run as 1 and then 3.
void QKLChatManager::handleOfflineCmdMessages(const std::vector<qkl::ImMessagePtr>& messages) {
  std::map<std::string, qkl::ImMessagePtr> latest;
  std::vector<std::string> order;
  for (const auto& message : messages) {
    auto body = message ? message->firstBody() : nullptr;
    if (!body || !body->isCommand() || !body->command) continue;
    // Remembers the order of first appearance, which the map, sorted by text, would lose.
    if (!latest.count(*body->command)) order.push_back(*body->command);
    latest[*body->command] = message;
  }
  for (const auto& command : order) updateConfigWithCmdMessage(latest[command]);
}

// ---- Group icons and the user's state ----

void QKLChatManager::saveColorInfo() {
  // The next icon number and the assignments are saved side by side, since restoreColorInfo()
  // needs both to continue the rotation where it stopped.
  auto store = environment_.userStore ? environment_.userStore() : nullptr;
  if (!store) return;
  store->put(kMaxColorNumKey, maxColorNum_);
  store->put(kGroupColorDictKey, groupColorDict_);
}

void QKLChatManager::restoreColorInfo() {
  auto store = environment_.userStore ? environment_.userStore() : nullptr;
  if (!store) return;
  // A store without saved values starts with icon 0 and no assignments.
  maxColorNum_ = store->get<int64_t>(kMaxColorNumKey).value_or(0);
  groupColorDict_ = store->get<std::map<std::string, std::string>>(kGroupColorDictKey).value_or(std::map<std::string, std::string>{});
}

// Clears only what is in memory; the saved list and icons stay in the user's store for a later
// restore.
void QKLChatManager::forgetUserState() {
  chatList_->clear();
  keptRows_.clear();
  groupColorDict_.clear();
  maxColorNum_ = 0;
}

void QKLChatManager::restoreUserState() {
  // Forgetting comes first, because restoreColorInfo() changes nothing when there is no store and
  // the previous user's icons would remain. By this time userStore() must already answer for the
  // new user.
  forgetUserState();
  restoreColorInfo();
  readChatList();
}
