/*
 * Keeps the list of one user's album: the fetched posts in favoriteList_, preceded by the feed
 * manager's unsent placeholders when the album is the signed-in user's own. fetchUserRecordList
 * sets whose album it is and merges the pages, while the listeners made in start() apply stored,
 * changed and deleted posts in between. Rows are read through feedListCount and feedForIndex.
 * Measured heights are cached by post rather than by row, so they survive posts moving up or down.
 */
#include "circle/QKLMyPostViewModel.h"

#include <algorithm>
#include <cmath>

#include "circle/FeedRequests.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/QKLLinkTextAddition.h"
#include "foundation/Clock.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl {
namespace {

// The server's links of a text are replaced by the web addresses and numbers found in it.
void redetectLinks(QKLFeed& feed) {
  if (!feed.content()) return;
  // Changes a copy, since the content object may be shared with others.
  auto content = std::make_shared<QKLLinkText>(*feed.content());
  content->setLinks(nullptr);
  auto links = detectLinks(*content);
  if (links && !links->empty()) content->setLinks(links);
  feed.setContent(content);
}

}  // namespace

std::shared_ptr<QKLMyPostViewModel> QKLMyPostViewModel::create(CircleServices services) {
  std::shared_ptr<QKLMyPostViewModel> model(new QKLMyPostViewModel(std::move(services)));
  model->start();
  return model;
}

void QKLMyPostViewModel::start() {
  const auto& feeds = services_.feeds;
  if (!feeds) return;
  std::weak_ptr<QKLMyPostViewModel> weak = weak_from_this();
  // Placeholders announced by the writer (read from the feed manager's list).
  feeds->postChannel().leadingTerminal().sendNext(nullptr);
  listeners_ += feeds->postChannel().followingTerminal().signal().ignoreNil().subscribeNext(
      [weak](const std::shared_ptr<QKLFeed>&) {
        if (auto self = weak.lock(); self && self->isOwnList()) self->changed_.sendNext(true);
      });
  // Stored posts from the queue: the signed-in user's own, so only the own album takes them.
  feeds->postChannel().followingTerminal().sendNext(nullptr);
  listeners_ += feeds->postChannel().leadingTerminal().signal().ignoreNil().subscribeNext(
      [weak](const std::shared_ptr<QKLFeed>& feed) {
        auto self = weak.lock();
        if (!self || !self->isOwnList()) return;
        // A post already listed under this id is removed first, so it appears once, at the top.
        std::erase_if(self->favoriteList_, [&](const auto& kept) { return kept->feedId() == feed->feedId(); });
        redetectLinks(*feed);
        self->favoriteList_.insert(self->favoriteList_.begin(), feed);
        self->changed_.sendNext(true);
      });
  feeds->updateChannel().leadingTerminal().sendNext(nullptr);
  listeners_ += feeds->updateChannel().followingTerminal().signal().ignoreNil().subscribeNext(
      [weak](const std::shared_ptr<QKLFeed>& feed) {
        if (auto self = weak.lock()) self->updated(feed);
      });
  feeds->deleteChannel().leadingTerminal().sendNext(nullptr);
  listeners_ += feeds->deleteChannel().followingTerminal().signal().ignoreNil().subscribeNext(
      [weak](const std::shared_ptr<QKLFeed>& feed) {
        auto self = weak.lock();
        if (!self) return;
        // Placeholders have id 0 and are not kept in favoriteList_; for them the redraw alone is
        // enough.
        if (feed->feedId() != 0) self->removeFeedId(feed->feedId());
        self->changed_.sendNext(true);
      });
}

void QKLMyPostViewModel::updated(const std::shared_ptr<QKLFeed>& feed) {
  // Id 0 matches nothing, or placeholders would be taken for one another.
  const auto listed = std::find_if(favoriteList_.begin(), favoriteList_.end(),
                                   [&](const auto& kept) { return feed->feedId() != 0 && kept->feedId() == feed->feedId(); });
  if (listed != favoriteList_.end()) {
    QKLFeed& kept = **listed;
    // When the announced post is the listed object itself there is nothing to copy, but its height
    // is still dropped below, as its comments or likes may have changed.
    if (&kept != feed.get()) {
      kept.setCommentList(feed->commentList());
      kept.setLikeList(feed->likeList());
      kept.setIsLiked(feed->isLiked());
      kept.setLikeCount(feed->likeCount());
      kept.setIsCollected(feed->isCollected());
      kept.setCollectedCount(feed->collectedCount());
    }
    heightCaches_.erase(heightKey(kept));
  }
  if (isOwnList() && feed->feedId() != 0) {
    const int64_t author = feed->user() ? feed->user()->userId() : 0;
    // The own album shows own posts and collected ones. With user 7 signed in, a post by 9 enters
    // when collected and leaves when uncollected, while a post by 7 stays in both cases. `listed`
    // must not be used after the insert, which invalidates it.
    if (listed == favoriteList_.end() && feed->isCollected()) {
      favoriteList_.insert(favoriteList_.begin(), feed);
    } else if (!feed->isCollected() && author != services_.loginUserId()) {
      removeFeedId(feed->feedId());
    }
  }
  changed_.sendNext(true);
}

void QKLMyPostViewModel::removeFeedId(int64_t feedId) {
  std::erase_if(favoriteList_, [&](const auto& kept) { return kept->feedId() == feedId; });
  // Must build the same key as heightKey(), or the old height would remain.
  heightCaches_.erase("id:" + std::to_string(feedId));
}

Signal<QKLMyPostViewModel::Feeds> QKLMyPostViewModel::fetchUserRecordList(int64_t userId) {
  // Takes effect at once, before the answer: isOwnList(), and with it the placeholder rows, follow
  // the new user while the old posts are still listed.
  userId_ = userId;
  auto request = std::make_shared<QKLGetFavoriteListReq>();
  request->setUserId(userId);
  const FeedPaging::Ticket ticket = paging_.begin(*request);
  std::weak_ptr<QKLMyPostViewModel> weak = weak_from_this();
  auto reply = FeedRequests::sendForThisUser(services_, request);
  return Signal<Feeds>::create([weak, reply, ticket](const Subscriber<Feeds>& subscriber) {
    return reply.subscribe(
        [weak, ticket, subscriber](const std::shared_ptr<ProtocolStruct>& answer) {
          auto self = weak.lock();
          auto page = std::dynamic_pointer_cast<QKLGetFavoriteListRsp>(answer);
          // A page overtaken by a later refresh is dropped.
          if (!self || !page || !self->paging_.isCurrent(ticket)) return;
          if (!ticket.loadMore) {
            // List and heights are emptied when the first page arrives, not when it is asked for,
            // so a failed refresh keeps the old rows.
            self->favoriteList_.clear();
            self->heightCaches_.clear();
          }
          self->joinTime_ = page->joinTime();
          self->paging_.setContext(page->context());
          Feeds added;
          if (page->feedList()) {
            for (const auto& feed : *page->feedList()) {
              if (!feed) continue;
              if (feed->content()) {
                self->heightCaches_.clear();
                redetectLinks(*feed);
              }
              added.push_back(feed);
            }
          }
          // Appended before sendNext, so a subscriber told of the added posts already finds them
          // in the list. The value holds this page's posts alone, not the whole list.
          self->favoriteList_.insert(self->favoriteList_.end(), added.begin(), added.end());
          subscriber.sendNext(added);
          // Comes last: a listener that loads more at once finds the list and paging context up to
          // date.
          self->hasMore_.setValue(page->hasMore());
        },
        [weak, subscriber](const Error& error) {
          // A failure leaves hasMore true, so the list can still ask for further pages.
          if (auto self = weak.lock()) self->hasMore_.setValue(true);
          subscriber.sendError(error);
        },
        [subscriber] { subscriber.sendCompleted(); });
  });
}

// Before the first fetch userId_ is 0, which must not match a signed-out login id of 0.
bool QKLMyPostViewModel::isOwnList() const { return userId_ != 0 && userId_ == services_.loginUserId(); }

size_t QKLMyPostViewModel::feedListCount() const {
  size_t count = favoriteList_.size();
  // Has to count the same placeholders that feedForIndex() puts first, otherwise the last rows
  // would be empty or missing.
  if (isOwnList() && services_.feeds) count += services_.feeds->fakeFeedList().size();
  return count;
}

std::shared_ptr<QKLFeed> QKLMyPostViewModel::feedForIndex(size_t row) const {
  if (isOwnList() && services_.feeds) {
    const auto& placeholders = services_.feeds->fakeFeedList();
    if (row < placeholders.size()) return placeholders[row];
    // With 2 placeholders, row 3 becomes 1, the second fetched post.
    row -= placeholders.size();
  }
  return row < favoriteList_.size() ? favoriteList_[row] : nullptr;
}

std::string QKLMyPostViewModel::userJoinToday(int64_t nowSeconds) const {
  // The first day counts as 1: 36 hours after joining gives 1.5 + 1 = 2.5, cut to 2. A join time
  // in the future is raised to 1 below.
  const double days = static_cast<double>(nowSeconds - joinTime_) / 86400.0 + 1;
  const int64_t whole = std::isfinite(days) ? static_cast<int64_t>(days) : 1;
  return std::to_string(std::max<int64_t>(whole, 1));
}

std::string QKLMyPostViewModel::userJoinToday() const { return userJoinToday(nowSeconds()); }

std::string QKLMyPostViewModel::heightKey(const QKLFeed& feed) {
  // Placeholders all have id 0, so their uuid tells them apart. Once stored, a post has an \"id:\"
  // key and is measured again.
  if (feed.feedId() == 0) return "uuid:" + feed.uuid().value_or("");
  return "id:" + std::to_string(feed.feedId());
}

void QKLMyPostViewModel::cacheHeight(double height, size_t row) {
  if (auto feed = feedForIndex(row)) heightCaches_[heightKey(*feed)] = height;
}

double QKLMyPostViewModel::heightInCache(size_t row) const {
  auto feed = feedForIndex(row);
  // -1 means no height is known, for a row out of range as well as for one not yet measured.
  if (!feed) return -1;
  const auto found = heightCaches_.find(heightKey(*feed));
  return found == heightCaches_.end() ? -1 : found->second;
}

}  // namespace qkl
