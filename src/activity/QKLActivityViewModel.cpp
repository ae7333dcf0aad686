/*
 * Turns an activity's posts into the rows of its detail screen and keeps them current. Posts come
 * from fetched pages, which a feeds helper gathers per list type, from placeholders still waiting
 * in the feed manager, and from posts announced on the feed channels. Whatever the source, the
 * list on show is changed first, the rows are built from it next, and the signal to the screen
 * goes out last, so a listener reads finished rows. Row versions tell the screen which rows really
 * changed. Callbacks that use the model through a raw this test a weak pointer to its alive flag
 * first.
 */
#include "activity/QKLActivityViewModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "activity/QKLActivityManager.h"
#include "circlemodel/FeedProvdier.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/QKLTimeAgo.h"
#include "foundation/SameEnds.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "protocol/common/CommonTypes.h"

namespace qkl {
namespace {

// Action codes sent as the request's type by sendFeedAction(). The accompanying id is a post's id
// for the first five and a comment's id for kDeleteComment.
constexpr int32_t kLike = 0;
constexpr int32_t kUnlike = 1;
constexpr int32_t kDeleteFeed = 2;
constexpr int32_t kCollect = 3;
constexpr int32_t kUncollect = 4;
constexpr int32_t kDeleteComment = 5;

// The choice that stands for no particular class. Its id of -1 is not positive, so a feed request
// made with it selected carries no class and asks for posts of the whole activity.
std::shared_ptr<QKLAmusementClassInfo> wholeActivity() {
  auto entry = std::make_shared<QKLAmusementClassInfo>();
  entry->setClassId(-1);
  entry->setClassName(QKLActivityViewModel::kWholeActivity);
  entry->setGradeLevel(0);
  return entry;
}

}  // namespace

Signal<QKLActivityFeedsHelper*> QKLActivityFeedsHelper::fetchFeedListWithActID(const ActivityServices& services,
                                                                               int64_t actId, int64_t classId) {
  const bool more = loadMore_;
  // A first page starts a new generation, while a further page belongs to the current one. With a
  // first page and a further page both out at generation 3, a refresh moves the counter to 4 and
  // both answers are dropped when they arrive.
  if (!more) ++generation_;
  const uint64_t generation = generation_;
  auto request = std::make_shared<QKLGetFeedListReq>();
  // The context from the last page tells the server where to go on. A first page goes without it
  // even if one is kept from before.
  if (more && context_) request->setContext(context_);
  request->setActId(actId);
  if (classId > 0) request->setClassId(classId);
  request->setFeedListType(feedListType_);
  std::weak_ptr<bool> alive = alive_;
  using Result = QKLActivityFeedsHelper*;
  return services.request<QKLGetFeedListRsp>(request).flattenMap(
      [this, alive, more, generation](const std::shared_ptr<QKLGetFeedListRsp>& reply) {
        // The alive test has to come first, because generation_ is read through this. A dropped
        // answer ends the signal without a value, so neither the list nor the rows of the caller
        // are touched.
        if (alive.expired() || generation != generation_) return Signal<Result>::empty();
        if (more && feedList_ && reply->feedList()) {
          // Appending in place keeps the same vector, which the view model may already hold as its
          // list on show.
          feedList_->insert(feedList_->end(), reply->feedList()->begin(), reply->feedList()->end());
        } else {
          feedList_ = reply->feedList() ? std::make_shared<FeedList>(*reply->feedList()) : nullptr;
        }
        hasMore_ = reply->hasMore();
        context_ = reply->context();
        return Signal<Result>::just(this);
      }).doError([this, alive](const Error&) {
        if (!alive.expired()) hasMore_ = false;
      });
}

// Splits the photos into rows and gives each row its height. heightForRow() and configCell() of
// the cell both take their photo rows from here, which keeps the measured and the laid out height
// equal.
std::vector<ActivityPhotoRow> activityPhotoRows(const std::vector<std::string>& photos, double width, double padding) {
  std::vector<ActivityPhotoRow> rows;
  if (photos.empty()) return rows;
  if (photos.size() == 1) {
    rows.push_back({"QKLSinglePhotoCell", {photos.front()}, width});
    return rows;
  }
  // Four photos make two full pairs instead of a row of three and a lone one. Five make rows of 3
  // and 2, and the short row keeps the treble identifier, so its photos stay a third of the width.
  const size_t n = (photos.size() == 2 || photos.size() == 4) ? 2 : 3;
  // The width left after the gaps is shared by n photos, and one padding is added as the gap below
  // the row; adding 0.5 before floor rounds to the nearest whole. For width 320, padding 6 and n =
  // 3: (320 - 12) / 3 = 102.67, plus 6.5 is 109.17, so the row is 109 high.
  const double height = std::floor((width - static_cast<double>(n - 1) * padding) / static_cast<double>(n) + padding + 0.5);
  for (size_t at = 0; at < photos.size(); at += n) {
    ActivityPhotoRow row;
    row.identifier = n == 2 ? "QKLDoublePhotoCell" : "QKLTreblePhotoCell";
    // The end is clamped for a short last row: with 7 photos in threes the last row starts at 6
    // and ends at 7, not 9.
    row.urls.assign(photos.begin() + static_cast<std::ptrdiff_t>(at),
                    photos.begin() + static_cast<std::ptrdiff_t>(std::min(photos.size(), at + n)));
    row.height = height;
    rows.push_back(std::move(row));
  }
  return rows;
}

QKLActivityViewModel::QKLActivityViewModel(ActivityServices services, std::shared_ptr<QKLAmusement> activity)
    : services_(std::move(services)), activity_(std::move(activity)) {
  // An empty record stands in for a missing activity, and fetchActivity() replaces the record only
  // with one that exists, so the other methods use activity_ without testing it for null.
  if (!activity_) {
    activity_ = std::make_shared<QKLAmusement>();
  }
  if (activity_->classId() > 0) selectedClassId_ = activity_->classId();
  initSubcriber();
  // Placeholders that are already waiting get their rows here, before any page has been fetched.
  reLayout();
}

// Starts from a record that holds nothing but the id, which is all fetchActivity() needs to ask
// for the full record and put it in this one's place.
QKLActivityViewModel::QKLActivityViewModel(ActivityServices services, int64_t activityId)
    : QKLActivityViewModel(std::move(services), [activityId] {
        auto record = std::make_shared<QKLAmusement>();
        record->setActId(activityId);
        return record;
      }()) {}

// The weak pointers in the callbacks expire when alive_ itself is destroyed. It is declared last
// and so goes first, before channels_ and requests_; a member added after it would change that
// order.
QKLActivityViewModel::~QKLActivityViewModel() { *alive_ = false; }

void QKLActivityViewModel::initSubcriber() {
  const std::shared_ptr<QKLFeedManager>& feeds = services_.feeds;
  // Without a feed manager there are no channels to follow and no placeholders, and
  // editsAnnounced() is false, so reLayout() gives each row a new version.
  if (!feeds) return;
  std::weak_ptr<bool> alive = alive_;
  // Nothing sent before this screen is replayed into it.
  feeds->postChannel().leadingTerminal().sendNext(nullptr);
  // Sending null is harmless to the handlers below, since each of them returns on a null post.
  feeds->deleteChannel().leadingTerminal().sendNext(nullptr);
  feeds->updateChannel().leadingTerminal().sendNext(nullptr);
  // A placeholder of a post just written or given up.
  channels_ += feeds->postChannel().followingTerminal().signal().subscribeNext([this, alive](const std::shared_ptr<QKLFeed>& feed) {
    if (alive.expired() || !feed) return;
    reLayoutAround();
    fetchFeedList_.sendNext(true);
  });
  feeds->postChannel().followingTerminal().sendNext(nullptr);
  // The stored post of a placeholder: only one of this activity's placeholders that the rows
  // showed enters, and only into the new list.
  channels_ += feeds->postChannel().leadingTerminal().signal().subscribeNext([this, alive](const std::shared_ptr<QKLFeed>& feed) {
    // The uuid links a stored post to its placeholder. It is looked up in the set recorded while
    // rows were made, not in the manager's current placeholders, so the answer does not depend on
    // the placeholder still waiting.
    if (alive.expired() || !feed || !feed->uuid() || shownPlaceholders_.count(*feed->uuid()) == 0) return;
    // Until a first page has arrived there is no list to insert into, and the post is passed over.
    if (!normalFeedsHelper_.feedList()) return;
    auto& list = *normalFeedsHelper_.feedList();
    // A page fetched meanwhile may already hold the stored post. Only positive ids are compared,
    // as two posts that both have id 0 would otherwise pass for the same one.
    const bool already = std::any_of(list.begin(), list.end(), [&](const auto& kept) {
      return kept && feed->feedId() > 0 && kept->feedId() == feed->feedId();
    });
    if (!already) list.insert(list.begin(), feed);
    reLayoutAround();
    fetchFeedList_.sendNext(true);
  });
  channels_ += feeds->deleteChannel().followingTerminal().signal().subscribeNext([this, alive](const std::shared_ptr<QKLFeed>& feed) {
    if (alive.expired() || !feed) return;
    auto kept = std::make_shared<FeedList>();
    if (fetchedFeeds_) {
      for (const auto& each : *fetchedFeeds_) {
        if (!each || each->feedId() != feed->feedId()) kept->push_back(each);
      }
    }
    fetchedFeeds_ = kept;
    reLayout();
    fetchFeedList_.sendNext(true);
  });
  channels_ += feeds->updateChannel().followingTerminal().signal().subscribeNext([this, alive](const std::shared_ptr<QKLFeed>& feed) {
    if (alive.expired() || !feed || !fetchedFeeds_) return;
    // Matched by id, because the screen that announces the edit may hold a different object for
    // the same post.
    auto found = std::find_if(fetchedFeeds_->begin(), fetchedFeeds_->end(),
                              [&](const auto& kept) { return kept && kept->feedId() == feed->feedId(); });
    if (found == fetchedFeeds_->end()) return;
    const std::shared_ptr<QKLFeed>& kept = *found;
    // If the announced object is the listed one, it already carries the edit. Otherwise the state
    // is copied into the listed object, which stays in place because the rows point to it.
    if (kept != feed) {
      kept->setCommentList(feed->commentList());
      kept->setLikeList(feed->likeList());
      kept->setIsLiked(feed->isLiked());
      kept->setIsCollected(feed->isCollected());
      kept->setCollectedCount(feed->collectedCount());
      kept->setLikeCount(feed->likeCount());
    }
    // The post has to be named as edited. Rows compare their posts by pointer, so a change inside
    // the same object would go unnoticed and the row would wrongly keep its old version.
    reLayout(kept.get());
    fetchFeedList_.sendNext(true);
  });
}

// Type 0 selects the new list; any other value falls through to the hot one.
QKLActivityFeedsHelper& QKLActivityViewModel::helperOfType(int16_t type) {
  return type == normalFeedsHelper_.feedListType() ? normalFeedsHelper_ : hotFeedsHelper_;
}

Signal<std::shared_ptr<QKLAmusement>> QKLActivityViewModel::fetchActivity() {
  std::weak_ptr<bool> alive = alive_;
  using Result = std::shared_ptr<QKLAmusement>;
  // The request is built on subscription, so it uses the activity id and class selected at that
  // moment, not those at the time of the call.
  return Signal<Result>::create([this, alive](const Subscriber<Result>& subscriber) {
    if (alive.expired()) {
      subscriber.sendCompleted();
      return Disposable();
    }
    auto request = std::make_shared<QKLGetAmusementReq>();
    request->setActId(activity_->actId());
    request->setClassId(selectedClassId_);
    return services_.request<QKLGetAmusementRsp>(request).subscribe(
        [this, alive, subscriber](const std::shared_ptr<QKLGetAmusementRsp>& reply) {
          // An answer without a record completes without a value and leaves the model as it was,
          // including loaded_.
          if (alive.expired() || !reply->amusement()) {
            subscriber.sendCompleted();
            return;
          }
          // Worked out before the old flag is overwritten. The first answer counts as a change
          // even if the flag equals its initial value.
          const bool flagChanged = !loaded_ || isReadOnly_ != reply->isOnlyRead();
          isReadOnly_ = reply->isOnlyRead();
          activity_ = reply->amusement();
          loaded_ = true;
          const auto& classes = activity_->amusementClassInfoList();
          // The whole-activity entry goes first, so a class at index 0 of the answer has index 1
          // in classInfoList_. An answer without classes leaves the earlier list in place.
          if (classes && !classes->empty()) {
            auto list = std::make_shared<ClassInfoList>();
            list->push_back(wholeActivity());
            list->insert(list->end(), classes->begin(), classes->end());
            classInfoList_ = list;
            classesChanged_.sendNext(true);
          }
          // The read-only flag reaches the rows (the same rows otherwise: nothing to make again).
          if (flagChanged) reLayout();
          subscriber.sendNext(activity_);
          subscriber.sendCompleted();
        },
        [subscriber](const Error& error) { subscriber.sendError(error); }, [] {});
  });
}

Signal<bool> QKLActivityViewModel::fetchFeedListWithActID(int64_t actId) {
  std::weak_ptr<bool> alive = alive_;
  return Signal<bool>::create([this, alive, actId](const Subscriber<bool>& subscriber) {
    if (alive.expired()) {
      subscriber.sendCompleted();
      return Disposable();
    }
    QKLActivityFeedsHelper& helper = helperOfType(feedListType_);
    // Copied over on subscription, so a change of loadMore_ between the call and the subscription
    // still counts.
    helper.setLoadMore(loadMore_);
    return helper.fetchFeedListWithActID(services_, actId, selectedClassId_)
        .subscribe(
            [this, alive](QKLActivityFeedsHelper* const& done) {
              // The helper has stored its page by now. If the user has switched lists, the page
              // stays there until switchDataWithFeedType() shows it.
              if (alive.expired() || done->feedListType() != feedListType_) return;
              fetchedFeeds_ = done->feedList();
              reLayout();
              // Set after the rows, so that an observer of hasMore_ finds the new page already
              // laid out. A missing value counts as no further page.
              hasMore_.setValue(done->hasMore().value_or(false));
            },
            [this, alive, subscriber](const Error& error) {
              if (!alive.expired()) hasMore_.setValue(false);
              subscriber.sendError(error);
            },
            [subscriber] { subscriber.sendCompleted(); });
  });
}

void QKLActivityViewModel::switchDataWithFeedType(int16_t type, const std::function<void()>& refresh, bool force) {
  feedListType_ = type;
  // Null if that list was never fetched: the rows then hold at most placeholders, and refresh runs
  // even without force.
  fetchedFeeds_ = helperOfType(type).feedList();
  reLayout();
  if (refresh && (force || !fetchedFeeds_ || fetchedFeeds_->empty())) refresh();
}

Signal<int64_t> QKLActivityViewModel::deleteActivityWithId(int64_t actId) {
  auto request = std::make_shared<QKLDelAmusementReq>();
  request->setActId(actId);
  std::shared_ptr<QKLActivityManager> manager = services_.manager;
  // The callback holds the manager and not the model, so the deletion is broadcast even if the
  // screen closes while the request is out. The requested id is used when the answer names none.
  return services_.request<QKLDelAmusementRsp>(request).map([manager, actId](const std::shared_ptr<QKLDelAmusementRsp>& reply) {
    const int64_t id = reply->actIdIsSet() ? reply->actId() : actId;
    if (manager) manager->deleteActivitySubject().sendNext(id);
    return id;
  });
}

void QKLActivityViewModel::sendFeedAction(int32_t actionType, int64_t actionId, std::function<void(const Error&)> failed) {
  auto request = std::make_shared<QKLPostFeedActionReq>();
  request->setActionType(actionType);
  request->setActionId(actionId);
  std::weak_ptr<bool> alive = alive_;
  // The subscription is kept in requests_, and a failure is passed on only while the model lives.
  // That is why the callers' callbacks may capture this without a test of their own.
  requests_ += services_.request<QKLPostFeedActionRsp>(request).subscribe(
      [](const std::shared_ptr<QKLPostFeedActionRsp>&) {},
      [alive, failed](const Error& error) {
        if (!alive.expired() && failed) failed(error);
      },
      [] {});
}

std::shared_ptr<QKLFeed> QKLActivityViewModel::shownFeed(int64_t feedId) const {
  for (const ActivityFeedRow& row : rows_) {
    if (row.feed && row.feed->feedId() == feedId) return row.feed;
  }
  return nullptr;
}

void QKLActivityViewModel::undoRefused(int64_t feedId, const std::function<void(const std::shared_ptr<QKLFeed>&)>& undo,
                                       const Error& error) {
  // The rows changed the post before the request went: a refusal changes it back, for every
  // screen that shows it, and says why.
  if (auto feed = shownFeed(feedId)) {
    // The undo comes before the announcement, because the update handler copies the state out of
    // the object it is sent.
    undo(feed);
    if (services_.feeds) services_.feeds->updateChannel().leadingTerminal().sendNext(feed);
  }
  actionRefused_.sendNext(error);
}

void QKLActivityViewModel::likeFeed(int64_t feedId, bool like) {
  sendFeedAction(like ? kLike : kUnlike, feedId, [this, feedId, like](const Error& error) {
    // The undo applies the opposite flag: a refused like is taken back as an unlike, and a refused
    // unlike as a like.
    undoRefused(
        feedId, [this, like](const std::shared_ptr<QKLFeed>& feed) { FeedProvdier::udpateFeed(feed, !like, services_.me()); },
        error);
  });
}
void QKLActivityViewModel::collectFeed(int64_t feedId, bool collected) {
  sendFeedAction(collected ? kCollect : kUncollect, feedId, [this, feedId, collected](const Error& error) {
    undoRefused(
        feedId, [collected](const std::shared_ptr<QKLFeed>& feed) { FeedProvdier::updateFeed(feed, !collected); }, error);
  });
}
void QKLActivityViewModel::deleteFeed(int64_t feedId) {
  // A post without a stored id is unknown to the server, so no request is sent. A refused deletion
  // is not reported, as no failure callback is given.
  if (feedId <= 0) return;
  sendFeedAction(kDeleteFeed, feedId, nullptr);
}
void QKLActivityViewModel::deleteComment(int64_t commentId) { sendFeedAction(kDeleteComment, commentId, nullptr); }

void QKLActivityViewModel::commentFeed(int64_t feedId, std::shared_ptr<QKLComment> comment,
                                       std::shared_ptr<QKLUserInfo> reply) {
  if (!comment) return;
  auto request = std::make_shared<QKLPostCommentReq>();
  request->setFeedId(feedId);
  // Only the text is sent: a fresh content object is filled from the comment's, and the caller's
  // comment stays unchanged until the answer sets its id.
  auto content = std::make_shared<QKLLinkText>();
  content->setText(comment->content() ? comment->content()->text() : std::nullopt);
  request->setContent(content);
  if (reply) request->setReply(reply);
  std::weak_ptr<bool> alive = alive_;
  requests_ += services_.request<QKLPostCommentRsp>(request).subscribe(
      [alive, comment](const std::shared_ptr<QKLPostCommentRsp>& answer) {
        if (!alive.expired()) comment->setCommentId(answer->commentId());
      },
      [alive, comment](const Error&) {
        if (!alive.expired()) comment->setCommentId(-1);
      },
      [] {});
}

std::vector<std::shared_ptr<QKLFeed>> QKLActivityViewModel::placeholders() const {
  std::vector<std::shared_ptr<QKLFeed>> out;
  // An activity whose id is still 0 owns no placeholders, whatever the manager's lookup returns
  // for a post.
  if (!services_.feeds || activity_->actId() == 0) return out;
  for (const auto& feed : services_.feeds->fakeFeedList()) {
    if (feed && services_.feeds->actIDForFakeFeedID(feed->uuid()) == activity_->actId()) out.push_back(feed);
  }
  return out;
}

void QKLActivityViewModel::reLayout() { reLayout(nullptr); }

void QKLActivityViewModel::reLayout(const QKLFeed* edited) {
  std::vector<ActivityFeedRow> before = std::move(rows_);
  // A moved-from vector is valid but its contents are unspecified, so it is cleared before rows
  // are added.
  rows_.clear();
  createLayouts();
  if (editsAnnounced()) keepUnchangedRows(before, edited);
}

void QKLActivityViewModel::keepUnchangedRows(const std::vector<ActivityFeedRow>& before, const QKLFeed* edited) {
  // Every edit of a listed post is announced on the update channel, which remakes that post's
  // row: a listed post shown by a row just like the one before shows what that row showed, and
  // keeps its version. Placeholders are made anew each time (their sending edits them).
  std::unordered_map<const QKLFeed*, size_t> at;
  for (size_t i = 0; i < rows_.size(); ++i) {
    ActivityFeedRow& row = rows_[i];
    if (row.placeholder || row.feed.get() == edited) continue;
    const ActivityFeedRow* was = nullptr;
    // The same position is tried first, which covers a plain rebuild. The map is built only on the
    // first miss, for instance when a post inserted at the head has shifted the others by one.
    if (i < before.size() && before[i].feed == row.feed) {
      was = &before[i];
    } else {
      if (at.empty()) {
        for (size_t j = 0; j < before.size(); ++j) at.emplace(before[j].feed.get(), j);
      }
      if (auto found = at.find(row.feed.get()); found != at.end()) was = &before[found->second];
    }
    if (!was || was->placeholder) continue;
    // The version takes part in the comparison, so the old one is lent to the new row while the
    // two are compared. A row made as version 12 whose predecessor had 5 keeps 5 if all else is
    // equal; if its time text differs, it goes back to 12.
    const uint64_t made = row.version;
    row.version = was->version;
    if (!(row == *was)) row.version = made;
  }
}

void QKLActivityViewModel::createLayouts() {
  if (feedListType_ == 0) {
    for (const auto& feed : placeholders()) {
      ActivityFeedRow row = createFeedLayout(feed, true);
      row.sendFailed = isSendFailed(*feed);
      // Remembered for the stored post that later arrives with the same uuid; see the post channel
      // handler in initSubcriber().
      if (feed->uuid()) shownPlaceholders_.insert(*feed->uuid());
      rows_.push_back(std::move(row));
    }
  }
  if (fetchedFeeds_) {
    for (const auto& feed : *fetchedFeeds_) {
      if (feed) rows_.push_back(createFeedLayout(feed, false));
    }
  }
}

void QKLActivityViewModel::reLayoutAround() {
  // The posts the rows show now, in order, as createLayouts() takes them.
  struct Shown {
    const std::shared_ptr<QKLFeed>* feed;
    bool placeholder;
  };
  // Has to outlive shown, whose entries point into this vector and into the fetched list. Neither
  // may change before the new rows are made.
  const std::vector<std::shared_ptr<QKLFeed>> waiting = feedListType_ == 0 ? placeholders() : std::vector<std::shared_ptr<QKLFeed>>();
  std::vector<Shown> shown;
  shown.reserve(waiting.size() + (fetchedFeeds_ ? fetchedFeeds_->size() : 0));
  for (const auto& feed : waiting) shown.push_back({&feed, true});
  if (fetchedFeeds_) {
    for (const auto& feed : *fetchedFeeds_) {
      if (feed) shown.push_back({&feed, false});
    }
  }
  // A row before or after the change that shows its post as a new row would keeps its place.
  auto same = [this](const ActivityFeedRow& kept, const Shown& now) {
    // The time text is left out, so a kept row shows its old age until the next reLayout().
    return kept.feed == *now.feed && kept.placeholder == now.placeholder && kept.canEditFeed == !isReadOnly_ &&
           (!now.placeholder || kept.sendFailed == isSendFailed(**now.feed));
  };
  // If the rows show A, B, C and the posts are now X, A, B, C, then head is 0 and tail is 3, and
  // only X gets a new row. The two ends must not overlap, or the unsigned subtraction below would
  // wrap.
  const auto [head, tail] = sameEnds(rows_, shown, same);
  std::vector<ActivityFeedRow> middle;
  middle.reserve(shown.size() - head - tail);
  for (size_t i = head; i < shown.size() - tail; ++i) {
    const std::shared_ptr<QKLFeed>& feed = *shown[i].feed;
    ActivityFeedRow row = createFeedLayout(feed, shown[i].placeholder);
    if (shown[i].placeholder) {
      row.sendFailed = isSendFailed(*feed);
      if (feed->uuid()) shownPlaceholders_.insert(*feed->uuid());
    }
    middle.push_back(std::move(row));
  }
  const auto at = rows_.begin() + static_cast<std::ptrdiff_t>(head);
  rows_.erase(at, rows_.end() - static_cast<std::ptrdiff_t>(tail));
  // The position is worked out again because erase() has invalidated the earlier iterator.
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(head), std::make_move_iterator(middle.begin()),
               std::make_move_iterator(middle.end()));
}

ActivityFeedRow QKLActivityViewModel::createFeedLayout(const std::shared_ptr<QKLFeed>& feed, bool placeholder) {
  ActivityFeedRow row;
  // Counts up from 1 and is not reset, so a newly made row cannot share a version with an older
  // row of this model.
  row.version = ++rowVersions_;
  row.feed = feed;
  row.placeholder = placeholder;
  // Fixed when the row is made, which is why fetchActivity() lays the rows out again once the flag
  // changes.
  row.canEditFeed = !isReadOnly_;
  row.isMine = feed->user() && feed->user()->userId() == services_.myId();
  row.timeString = timeStringWithTimeInterval(feed->createTime());
  return row;
}

bool QKLActivityViewModel::isSendFailed(const QKLFeed& feed) const {
  // A post without a uuid cannot be matched with the given-up ids and counts as not failed.
  if (!services_.givenUpPosts || !feed.uuid()) return false;
  for (const std::string& fakeId : services_.givenUpPosts()) {
    if (fakeId == *feed.uuid()) return true;
  }
  return false;
}

bool QKLActivityViewModel::hasFeed() const {
  if (!placeholders().empty()) return true;
  return fetchedFeeds_ && !fetchedFeeds_->empty();
}

std::string QKLActivityViewModel::timeStringWithTimeInterval(int64_t seconds) {
  return qklTimeAgo(Clock::TimePoint(std::chrono::seconds(seconds)));
}

std::vector<std::string> QKLActivityViewModel::classTitleArray() const {
  std::vector<std::string> titles;
  if (!classInfoList_) return titles;
  // A null entry still adds an empty title, so that positions here match those classInfoForIndex()
  // takes.
  for (const auto& entry : *classInfoList_) titles.push_back(entry ? entry->className_().value_or("") : "");
  return titles;
}

size_t QKLActivityViewModel::classIndexWithId(int64_t classId) const {
  if (!classInfoList_) return 0;
  for (size_t i = 0; i < classInfoList_->size(); ++i) {
    if ((*classInfoList_)[i] && (*classInfoList_)[i]->classId() == classId) return i;
  }
  // An unknown id falls back to the whole-activity entry at the head of the list. With ids -1, 7
  // and 9, id 9 gives 2 and id 5 gives 0.
  return 0;
}

std::shared_ptr<QKLAmusementClassInfo> QKLActivityViewModel::classInfoWithId(int64_t classId) const {
  if (!classInfoList_) return nullptr;
  for (const auto& entry : *classInfoList_) {
    if (entry && entry->classId() == classId) return entry;
  }
  // Unlike classIndexWithId(), an unknown id has no fallback here, so a caller can tell that the
  // class is missing.
  return nullptr;
}

std::shared_ptr<QKLAmusementClassInfo> QKLActivityViewModel::classInfoForIndex(size_t index) const {
  if (!classInfoList_ || index >= classInfoList_->size()) return nullptr;
  return (*classInfoList_)[index];
}

}  // namespace qkl
