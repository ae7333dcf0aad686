#ifndef QKL_ACTIVITY_QKLACTIVITYVIEWMODEL_H_
#define QKL_ACTIVITY_QKLACTIVITYVIEWMODEL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "activity/ActivityServices.h"
#include "common/FeedActionViewModel.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"

class QKLAmusement;
class QKLAmusementClassInfo;
class QKLComment;
class QKLCommonPageContext;
class QKLFeed;
class QKLUserInfo;

namespace qkl {

// One paged post list of an activity: the new list (type 0) or the hot list (type 1). A page
// asked for as more is appended, any other replaces the list; an answer overtaken by a later
// first page is dropped. Main thread only.
class QKLActivityFeedsHelper {
 public:
  using FeedList = std::vector<std::shared_ptr<QKLFeed>>;

  explicit QKLActivityFeedsHelper(int16_t feedListType) : feedListType_(feedListType) {}

  // Sends one page request on subscription; the helper itself, then completion, or the error
  // (hasMore becomes NO). `classId` is sent only when positive.
  Signal<QKLActivityFeedsHelper*> fetchFeedListWithActID(const ActivityServices& services, int64_t actId, int64_t classId);

  int16_t feedListType() const { return feedListType_; }
  // None until a page arrives.
  const std::shared_ptr<FeedList>& feedList() const { return feedList_; }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  std::optional<bool> hasMore() const { return hasMore_; }

 private:
  const int16_t feedListType_;
  std::shared_ptr<FeedList> feedList_;
  std::shared_ptr<QKLCommonPageContext> context_;
  bool loadMore_ = false;
  uint64_t generation_ = 0;
  std::optional<bool> hasMore_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One post row of the activity detail: the post and how its rows behave.
struct ActivityFeedRow {
  std::shared_ptr<QKLFeed> feed;
  bool placeholder = false;
  // A placeholder whose post was given up.
  bool sendFailed = false;
  // NO for a read-only user: like, comment and collect answer with kReadOnlyTip.
  bool canEditFeed = true;
  bool isMine = false;
  std::string timeString;
  // Changes each time the row is made for a post or look that changed: a row that keeps its
  // version is the same row of the same, unchanged post.
  uint64_t version = 0;

  bool operator==(const ActivityFeedRow&) const = default;
};

// The photo rows of an activity post: one full-width row for a single photo, else rows of two
// (for 2 and 4 photos) or three.
struct ActivityPhotoRow {
  std::string identifier;  // "QKLSinglePhotoCell", "QKLDoublePhotoCell", "QKLTreblePhotoCell"
  std::vector<std::string> urls;
  double height = 0;
};
std::vector<ActivityPhotoRow> activityPhotoRows(const std::vector<std::string>& photos, double width, double padding);

// The activity detail's model: one activity with its classes and the user's read-only flag,
// its new and hot post lists, this activity's placeholder posts at the head of the new list, and
// the posts written, deleted or changed elsewhere (the feed channels). Sends the post actions of
// the rows and the deletion of the activity.
// Main thread only.
class QKLActivityViewModel : public ReactiveViewModel, public FeedActionViewModel {
 public:
  static constexpr const char* kWholeActivity = "全部活动详情";
  static constexpr const char* kReadOnlyTip = "您不在活动范围内，不可以参与活动";
  using FeedList = QKLActivityFeedsHelper::FeedList;
  using ClassInfoList = std::vector<std::shared_ptr<QKLAmusementClassInfo>>;

  QKLActivityViewModel(ActivityServices services, std::shared_ptr<QKLAmusement> activity);
  QKLActivityViewModel(ActivityServices services, int64_t activityId);
  ~QKLActivityViewModel() override;

  // Loads the activity for the selected class range: the record, then completion.
  Signal<std::shared_ptr<QKLAmusement>> fetchActivity();
  // Loads a page of the list on show; completes after the rows changed (nothing changes when
  // the user switched lists meanwhile).
  Signal<bool> fetchFeedListWithActID(int64_t actId);
  // Shows the kept list of `type` at once; runs `refresh` when forced or when that list is empty.
  void switchDataWithFeedType(int16_t type, const std::function<void()>& refresh, bool force);
  // Deletes the activity: the broadcast first, then the id.
  Signal<int64_t> deleteActivityWithId(int64_t actId);

  // The post actions; only the request is sent (the rows change the post themselves).
  void likeFeed(int64_t feedId, bool like) override;
  void collectFeed(int64_t feedId, bool collected) override;
  void deleteFeed(int64_t feedId) override;
  void deleteComment(int64_t commentId) override;
  // The comment gets the stored id, or -1 when the request failed.
  void commentFeed(int64_t feedId, std::shared_ptr<QKLComment> comment, std::shared_ptr<QKLUserInfo> reply) override;
  // A like or collection the server refused, after the post was changed back.
  Signal<Error> actionRefused() const { return actionRefused_.signal(); }
  // Sends a like, collection or deletion and calls `failed` with the error when it is refused.
  void sendFeedAction(int32_t actionType, int64_t actionId, std::function<void(const Error&)> failed);

  // The rows made again from the posts; a listed post whose row would show it as before keeps
  // that row (and its version) while edits are announced.
  void reLayout();
  // Whether every in-place edit of a listed post reaches the model (through the feeds' update
  // channel), so that a row that kept its version shows its post as it stands.
  bool editsAnnounced() const { return services_.feeds != nullptr; }
  bool isSendFailed(const QKLFeed& feed) const;
  // Any of this activity's placeholders, or any post on show.
  bool hasFeed() const;
  static std::string timeStringWithTimeInterval(int64_t seconds);

  std::vector<std::string> classTitleArray() const;
  size_t classIndexWithId(int64_t classId) const;
  std::shared_ptr<QKLAmusementClassInfo> classInfoWithId(int64_t classId) const;
  std::shared_ptr<QKLAmusementClassInfo> classInfoForIndex(size_t index) const;

  const std::shared_ptr<QKLAmusement>& activity() const { return activity_; }
  // Whether a load of the activity has answered.
  bool loaded() const { return loaded_; }
  bool isReadOnly() const { return isReadOnly_; }
  int64_t selectedClassId() const { return selectedClassId_; }
  void setSelectedClassId(int64_t id) { selectedClassId_ = id; }
  // None until a load returns classes.
  const std::shared_ptr<ClassInfoList>& classInfoList() const { return classInfoList_; }
  // Each new class list (the screen sets up its range choice).
  Signal<bool> classInfoListChanged() const { return classesChanged_.signal(); }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  const Property<std::optional<bool>>& hasMore() const { return hasMore_; }
  int16_t feedListType() const { return feedListType_; }
  const std::vector<ActivityFeedRow>& rows() const { return rows_; }
  const std::shared_ptr<FeedList>& fetchedFeeds() const { return fetchedFeeds_; }
  // Announces that the posts on show changed through a feed channel.
  Signal<bool> fetchFeedListSignal() const { return fetchFeedList_.signal(); }
  const ActivityServices& services() const { return services_; }

 private:
  void initSubcriber();
  void createLayouts();
  // The rows again after posts came or went, those of the posts before and after the change kept
  // as they are (their posts did not change).
  void reLayoutAround();
  // reLayout(), with `edited` announced as changed.
  void reLayout(const QKLFeed* edited);
  void keepUnchangedRows(const std::vector<ActivityFeedRow>& before, const QKLFeed* edited);
  ActivityFeedRow createFeedLayout(const std::shared_ptr<QKLFeed>& feed, bool placeholder);
  std::vector<std::shared_ptr<QKLFeed>> placeholders() const;
  QKLActivityFeedsHelper& helperOfType(int16_t type);
  std::shared_ptr<QKLFeed> shownFeed(int64_t feedId) const;
  void undoRefused(int64_t feedId, const std::function<void(const std::shared_ptr<QKLFeed>&)>& undo, const Error& error);

  const ActivityServices services_;
  std::shared_ptr<QKLAmusement> activity_;
  int64_t selectedClassId_ = 0;
  std::shared_ptr<ClassInfoList> classInfoList_;
  bool isReadOnly_ = false;
  bool loaded_ = false;
  bool loadMore_ = false;
  Property<std::optional<bool>> hasMore_{std::nullopt};
  std::shared_ptr<FeedList> fetchedFeeds_;
  QKLActivityFeedsHelper normalFeedsHelper_{0};
  QKLActivityFeedsHelper hotFeedsHelper_{1};
  int16_t feedListType_ = 0;
  std::vector<ActivityFeedRow> rows_;
  uint64_t rowVersions_ = 0;
  // The uuids of this activity's placeholders that the rows showed.
  std::set<std::string> shownPlaceholders_;
  Subject<bool> fetchFeedList_;
  Subject<bool> classesChanged_;
  Subject<Error> actionRefused_;
  ScopedDisposable channels_;
  ScopedDisposable requests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_QKLACTIVITYVIEWMODEL_H_
