#ifndef QKL_CHAT_QKLSESSIONLISTVIEWMODEL_H_
#define QKL_CHAT_QKLSESSIONLISTVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/SessionListServices.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Property.h"

class VQCount;
class VQPluginExtension;

namespace qkl {

// The first tab's rows: the service's entries of the last reply merged with the chat manager's
// conversation rows (three or more fold into one "聊天列表" row), the counts of each row, and the
// cache of both lists in the user store. It follows published homework and notices, saved
// behaviour records, changed conversations and messages, and pushed counts.
// Main thread only.
class QKLSessionListViewModel : public ReactiveViewModel {
 public:
  using Row = std::shared_ptr<VQPluginExtension>;
  using Rows = std::vector<Row>;

  static constexpr const char* kSessionListKey = "QKLSessionListViewModel_sessionListV2";
  static constexpr const char* kPluginListKey = "QKLSessionListViewModel_pluginListV2";
  static constexpr const char* kNeedPushKey = "QKLSessionListViewModel_needPush";
  static constexpr const char* kChatKey = "local.chat";
  static constexpr const char* kCollectionTitle = "聊天列表";

  // One piece of a row's title or subtitle; `red` pieces are the "[离线]" and "[草稿]" marks.
  struct TextRun {
    std::string text;
    bool red = false;
    bool operator==(const TextRun&) const = default;
  };
  using Text = std::vector<TextRun>;

  // What a row's icon is: an address to load (with a placeholder image name or none), or a
  // local image; `kNone` leaves the image view as it is.
  struct Icon {
    enum Kind { kNone, kURL, kImage } kind = kNone;
    std::string url;
    std::string imageName;  // kImage: the image; kURL: the placeholder ("" for none)
    bool operator==(const Icon&) const = default;
  };

  // The screen that a tap opens: a class of the screen registry and what is set on it.
  struct Destination {
    std::string className;
    std::optional<std::string> title;
    std::optional<std::string> subTitle;
    bool hidesBottomBarWhenPushed = false;
    // QKLChatViewController: the partner or group.
    std::string chatter;
    bool isGroup = false;
    bool operator==(const Destination&) const = default;
  };

  explicit QKLSessionListViewModel(SessionListServices services);
  ~QKLSessionListViewModel() override;

  // Fetches the service's entries once per subscription: the rows shown (before the merge that
  // the group fetch starts, when that answers later), then completion; or the request's error.
  Signal<std::shared_ptr<Rows>> fetchSessionList();
  // The service rows followed by the conversation rows, or by one collapsed chat row for three
  // or more conversations; stored in the user store. Nothing while no service row is known.
  void appendConversationPlugins();

  int64_t sessionCount() const;
  std::optional<std::string> msgKeyWithIndexPath(int64_t row) const;
  std::optional<std::string> pushKeyWithIndexPath(int64_t row) const { return msgKeyWithIndexPath(row); }
  Text titleForIndexPath(int64_t row) const;
  Text subTitleForIndexPath(int64_t row) const;
  std::shared_ptr<VQCount> badgeNumberWithIndexPath(int64_t row) const;
  Icon iconWithIndexPath(int64_t row) const;
  bool needClearDotWhenSelectedWithIndexPath(int64_t row) const;
  // The screen a tap on the row opens, or none; a row with a link of its own opens it here (its
  // count cleared first) and gives none.
  std::optional<Destination> desControllerWithIndexPath(int64_t row);
  bool canEditingWithIndexPath(int64_t row) const;
  // Deletes the one-to-one conversation of the row (its messages stay) and removes that row, by
  // position. The cache keeps it until the next merge.
  void deleteConversationAtIndexPath(int64_t row);
  // The chatter of the row when it is a one-to-one conversation (a row that may be deleted);
  // none otherwise. A deletion chosen later acts on this conversation wherever its row is then.
  std::optional<std::string> chatterToDeleteWithIndexPath(int64_t row) const { return deletableChatter(rowAt(row)); }
  // Where the one-to-one conversation with `chatter` stands now; none when it is not listed.
  std::optional<int64_t> rowOfConversationWithChatter(const std::string& chatter) const;

  // The same two answers over any list of rows (the conversation list's too).
  static std::optional<std::string> deletableChatter(const Row& row);
  static std::optional<int64_t> rowOfConversation(const Rows& rows, const std::string& chatter);

  // The rows shown; the screen observes it. A deletion or a pushed count changes the list in
  // place, announcing nothing.
  const Property<std::shared_ptr<Rows>>& sessionListV2() const { return sessionListV2_; }
  void setSessionListV2(std::shared_ptr<Rows> rows);
  const std::shared_ptr<Rows>& pluginListV2() const { return pluginListV2_; }
  void setPluginListV2(std::shared_ptr<Rows> rows) { pluginListV2_ = std::move(rows); }
  bool needPush() const { return needPush_; }
  void setNeedPush(bool value) { needPush_ = value; }

  // The signed-in user's role (0 when nobody is signed in).
  int32_t loginRole() const;
  const SessionListServices& services() const { return services_; }

  // The local icon of a group row without one of its own: "icon_group0" to "icon_group4",
  // the same for the same chatter.
  static std::string groupIconName(const std::optional<std::string>& chatter);

 private:
  Row rowAt(int64_t row) const;
  // appendConversationPlugins() on the next turn, unless a merge ran before it.
  void mergeUnlessMergedSoon();
  void applyPushedCounts(const std::vector<std::shared_ptr<VQCount>>& counts);
  void saveToUserDomain();
  void restoreFromUserDomain();
  bool imHasLogin() const;

  const SessionListServices services_;
  Property<std::shared_ptr<Rows>> sessionListV2_{std::make_shared<Rows>()};
  std::shared_ptr<Rows> pluginListV2_;
  bool needPush_ = false;
  uint64_t merges_ = 0;  // appendConversationPlugins() calls so far
  ScopedDisposable following_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CHAT_QKLSESSIONLISTVIEWMODEL_H_
