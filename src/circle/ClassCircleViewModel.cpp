/*
 * Keeps the class circle's list of posts and turns it into rows for the screen. Pages from the
 * server, posts announced on the feed channels and the copy in the user store end up in
 * fetchedFeeds_; reLayout() or reLayoutHead() then builds rows_, with the unread row and the
 * placeholders in front. The row code relies on the listed posts being the last rows, in list
 * order, so a change to the list must be followed by a rebuild before changed_ announces it.
 * Requests for likes, comments and deletions go through requests_, which reaches back into the
 * model by hooks.
 */
#include "circle/ClassCircleViewModel.h"

#include <algorithm>
#include <cctype>

#include "circle/FeedRequests.h"
#include "circle/QKLCirclePostService.h"
#include "circlemodel/FeedProvdier.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/QKLLinkTextAddition.h"
#include "foundation/ErrorReason.h"
#include "foundation/KeyedArchive.h"
#include "storage/KeyValueStore.h"
#include "taskqueue/QKLTaskManager.h"

namespace qkl {
namespace {

// The leading digits of a count's value; none gives 0.
int64_t countValue(const std::shared_ptr<VQCount>& count) {
  if (!count || !count->value()) return 0;
  int64_t value = 0;
  for (char c : *count->value()) {
    // Stops at the first character that is no digit, so "99+" gives 99 and "+5" gives 0. The bound
    // on `value` is tested before another digit is added, which keeps the product far inside
    // int64_t however long the text is.
    if (c < '0' || c > '9' || value > 1000000000) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

void redetectLinks(QKLFeed& feed) {
  if (!feed.content()) return;
  // Works on a copy, so whoever else holds the old content object does not see its links change.
  // The links that came with the post are dropped first; when none are detected the content stays
  // without links.
  auto content = std::make_shared<QKLLinkText>(*feed.content());
  content->setLinks(nullptr);
  auto links = detectLinks(*content);
  if (links && !links->empty()) content->setLinks(links);
  feed.setContent(content);
}

}  // namespace

// Construction takes two steps because start() needs weak_from_this(), which gives an empty
// pointer until a shared_ptr owns the model.
std::shared_ptr<ClassCircleViewModel> ClassCircleViewModel::create(CircleServices services) {
  std::shared_ptr<ClassCircleViewModel> model(new ClassCircleViewModel(std::move(services)));
  model->start();
  return model;
}

ClassCircleViewModel::ClassCircleViewModel(CircleServices services) : services_(std::move(services)) {}

ClassCircleViewModel::~ClassCircleViewModel() = default;

void ClassCircleViewModel::start() {
  restoreFeed();
  // The hooks and listeners hold the model weakly. The model owns requests_ and listeners_, so a
  // strong pointer in them would keep it alive for good.
  std::weak_ptr<ClassCircleViewModel> weak = weak_from_this();
  FeedRequests::Hooks hooks;
  hooks.feed = [weak](int64_t feedId) {
    auto self = weak.lock();
    return self ? self->fetchedFeed(feedId) : nullptr;
  };
  hooks.feeds = [weak] {
    auto self = weak.lock();
    return self && self->fetchedFeeds_ ? *self->fetchedFeeds_ : Feeds();
  };
  hooks.deleteRefused = [weak] {
    // The post is still there: show the list as the server has it.
    auto self = weak.lock();
    if (!self) return;
    // Must come before the fetch, which reads the flag while building its request: with loadMore
    // still set, the answer would be appended to the list instead of replacing it.
    self->paging_.setLoadMore(false);
    self->listeners_ += self->fetchFeedListWithActID(0).subscribe([](const bool&) {}, [](const Error&) {});
  };
  hooks.failed = [weak](const std::string& text) {
    if (auto self = weak.lock()) self->failures_.sendNext(text);
  };
  requests_ = std::make_unique<FeedRequests>(services_, std::move(hooks));
  if (const auto& feeds = services_.feeds) {
    // Placeholders announced by the writer.
    feeds->postChannel().leadingTerminal().sendNext(nullptr);
    // Placeholders arrive in this direction of the channel and stored posts in the other, handled
    // below. ignoreNil() keeps a nullptr, such as the one sent just above, from the handler.
    listeners_ += feeds->postChannel().followingTerminal().signal().ignoreNil().subscribeNext(
        [weak](const std::shared_ptr<QKLFeed>&) {
          auto self = weak.lock();
          if (!self) return;
          self->reLayout();
          self->changed_.sendNext(nullptr);
        });
    // Stored posts from the queue.
    feeds->postChannel().followingTerminal().sendNext(nullptr);
    listeners_ += feeds->postChannel().leadingTerminal().signal().ignoreNil().subscribeNext(
        [weak](const std::shared_ptr<QKLFeed>& feed) {
          auto self = weak.lock();
          if (!self) return;
          const auto& acts = self->fakeActFeedIds_;
          // A post written for an activity does not belong in the class circle's list. headRows()
          // noted its uuid while its placeholder was waiting.
          if (feed->uuid() && std::find(acts.begin(), acts.end(), *feed->uuid()) != acts.end()) return;
          if (!self->fetchedFeeds_) return;
          // Taken before the repeated post is erased and the new one inserted, since it has to
          // match the rows as they still stand.
          const size_t listedBefore = self->fetchedFeeds_->size();
          // The list is changed in place unless someone else holds it too.
          std::shared_ptr<Feeds> list = self->fetchedFeeds_.use_count() == 1 ? self->fetchedFeeds_
                                                                             : std::make_shared<Feeds>(*self->fetchedFeeds_);
          // A stored post already listed (an answer repeated after a restart) is not listed twice.
          const size_t repeated =
              std::erase_if(*list, [&](const std::shared_ptr<QKLFeed>& kept) { return kept->feedId() == feed->feedId(); });
          redetectLinks(*feed);
          list->insert(list->begin(), feed);
          self->fetchedFeeds_ = std::move(list);
          self->saveFeed();
          // The rows list the posts before the new one as the list did: one row goes in for it.
          const bool inStep = repeated == 0 && self->rows_.size() >= listedBefore &&
                              (listedBefore == 0 || self->rows_[self->rows_.size() - listedBefore].feed == (*self->fetchedFeeds_)[1]);
          if (!inStep) {
            self->reLayout();
          } else {
            // One row more, before the listed ones; the rows above them are made again.
            ++self->listRevision_;
            // With 6 rows for 3 listed posts, the head is 3 rows long and the new row goes in at
            // index 3. reLayoutHead() then finds 7 rows for 4 posts, again 3 head rows; if a
            // placeholder has gone by then, the lengths differ and it falls back to reLayout().
            const size_t head = self->rows_.size() - listedBefore;
            self->rows_.insert(self->rows_.begin() + static_cast<std::ptrdiff_t>(head), Row{Row::Kind::kFeed, feed, false, nullptr});
            self->reLayoutHead();
          }
          self->changed_.sendNext(nullptr);
        });
    feeds->deleteChannel().leadingTerminal().sendNext(nullptr);
    listeners_ += feeds->deleteChannel().followingTerminal().signal().ignoreNil().subscribeNext(
        [weak](const std::shared_ptr<QKLFeed>& feed) {
          auto self = weak.lock();
          if (!self) return;
          // Id 0 is no stored post, so nothing is erased for it; the rows are still made again
          // below, since a placeholder may have gone. The list is replaced by a copy, which leaves
          // holders of the old one undisturbed.
          if (self->fetchedFeeds_ && feed->feedId() != 0) {
            auto list = std::make_shared<Feeds>(*self->fetchedFeeds_);
            std::erase_if(*list, [&](const std::shared_ptr<QKLFeed>& kept) { return kept->feedId() == feed->feedId(); });
            self->fetchedFeeds_ = std::move(list);
          }
          self->reLayout();
          self->saveFeed();
          self->changed_.sendNext(nullptr);
        });
    feeds->updateChannel().leadingTerminal().sendNext(nullptr);
    listeners_ += feeds->updateChannel().followingTerminal().signal().ignoreNil().subscribeNext(
        [weak](const std::shared_ptr<QKLFeed>& feed) {
          if (auto self = weak.lock()) self->updated(feed);
        });
  }
  if (services_.myFeedCounts) {
    listeners_ += services_.myFeedCounts().subscribeNext([weak](const CircleServices::Counts& counts) {
      auto self = weak.lock();
      if (!self || !counts) return;
      // An empty list of counts takes the unread row away.
      self->unread_ = counts->empty() ? nullptr : counts->front();
      self->reLayout();
      self->changed_.sendNext(nullptr);
    });
  }
  reLayout();
  if (services_.roleSwitchChannel) {
    services_.roleSwitchChannel->leadingTerminal().sendNext(std::nullopt);
    listeners_ += services_.roleSwitchChannel->followingTerminal().signal().subscribeNext(
        [weak](const std::optional<bool>& switched) {
          auto self = weak.lock();
          // The empty value sent just before subscribing is no switch, and neither is false.
          if (!self || !switched || !*switched) return;
          // The new role's list: nothing paged or counted for the previous one goes on.
          self->paging_.reset();
          self->unread_.reset();
          self->restoreFeed();
          self->reLayout();
          self->changed_.sendNext(nullptr);
        });
  }
}

// Brings a changed post into the list and announces it. A listed post is found by its id, a
// placeholder, whose id is 0, by its uuid in the feed manager.
void ClassCircleViewModel::updated(const std::shared_ptr<QKLFeed>& feed) {
  bool matched = false;
  bool listed = false;
  if (fetchedFeeds_) {
    for (const auto& kept : *fetchedFeeds_) {
      if (kept->feedId() != feed->feedId() || feed->feedId() == 0) continue;
      // The update may come as another object for the same post. Its values are copied into the
      // listed object, because the rows point to that one and would otherwise show the old state.
      if (kept != feed) {
        kept->setCommentList(feed->commentList());
        kept->setLikeList(feed->likeList());
        kept->setIsLiked(feed->isLiked());
        kept->setIsCollected(feed->isCollected());
        kept->setLikeCount(feed->likeCount());
        kept->setCollectedCount(feed->collectedCount());
        kept->showAllSummary = feed->showAllSummary;
      }
      matched = true;
      listed = true;
      break;
    }
  }
  if (!matched && feed->feedId() == 0 && services_.feeds) {
    // A placeholder is not in fetchedFeeds_, so it counts as matched without being listed, and its
    // row is made again by reLayout() below.
    matched = services_.feeds->fakeFeedWithFakeId(feed->uuid()) != nullptr;
  }
  if (!matched) {
    // No row shows the post; its stored copy may have taken the place of a post on its way.
    if (reLayoutHead()) changed_.sendNext(nullptr);
    return;
  }
  saveFeed();
  // The screen rebuilds the rows of the changed post (it finds them by the post identity). A
  // listed post changed in place leaves the list of rows as it was.
  if (listed) {
    reLayoutHead();
  } else {
    reLayout();
  }
  changed_.sendNext(feed);
}

// The resulting signal passes on no values, just completion or the error; the reply goes to
// `handle`. The handler sits in a shared_ptr so that repeated subscriptions use the same one.
Signal<bool> ClassCircleViewModel::sendForThisUser(std::shared_ptr<ProtocolStruct> request, Handler handle) {
  std::weak_ptr<ClassCircleViewModel> weak = weak_from_this();
  auto reply = FeedRequests::sendForThisUser(services_, std::move(request));
  auto shared = std::make_shared<Handler>(std::move(handle));
  return Signal<bool>::create([weak, reply, shared](const Subscriber<bool>& subscriber) {
    return reply.subscribe(
        [weak, shared](const std::shared_ptr<ProtocolStruct>& answer) {
          if (auto self = weak.lock()) (*shared)(*self, answer);
        },
        [subscriber](const Error& error) { subscriber.sendError(error); }, [subscriber] { subscriber.sendCompleted(); });
  });
}

Signal<bool> ClassCircleViewModel::fetchFeedListWithActID(int64_t actID) {
  auto request = std::make_shared<QKLGetFeedListReq>();
  request->setActId(actID);
  // The ticket is taken when the request is built, not when it is sent. If a page is asked for at
  // generation 4 and a refresh is then built, the generation becomes 5 and the page's answer is
  // dropped. Pages that continue the list leave the generation alone, so they do not overtake one
  // another.
  const FeedPaging::Ticket ticket = paging_.begin(*request);
  std::weak_ptr<ClassCircleViewModel> weak = weak_from_this();
  return sendForThisUser(request,
                         [ticket](ClassCircleViewModel& self, const std::shared_ptr<ProtocolStruct>& reply) {
                           auto page = std::dynamic_pointer_cast<QKLGetFeedListRsp>(reply);
                           if (!page || !self.paging_.isCurrent(ticket)) return;
                           self.merge(*page, ticket.loadMore);
                         })
      .doError([weak](const Error&) {
        if (auto self = weak.lock()) self->hasMore_.setValue(false);
      });
}

void ClassCircleViewModel::merge(const QKLGetFeedListRsp& reply, bool loadMore) {
  // Continuing starts from a copy of the present list, a fresh load from an empty one. When listed
  // posts 30, 29, 28 are followed by a page of 28 and 27, 27 alone is added.
  auto list = loadMore && fetchedFeeds_ ? std::make_shared<Feeds>(*fetchedFeeds_) : std::make_shared<Feeds>();
  if (const auto& page = reply.feedList()) {
    for (const auto& feed : *page) {
      if (!feed) continue;
      // A page that overlaps the last one does not list a post twice.
      if (loadMore && std::any_of(list->begin(), list->end(), [&](const auto& kept) { return kept->feedId() == feed->feedId(); })) {
        continue;
      }
      redetectLinks(*feed);
      list->push_back(feed);
    }
  }
  fetchedFeeds_ = std::move(list);
  saveFeed();
  reLayout();
  // Kept for the next request that continues the list; FeedPaging::begin() hands it over.
  paging_.setContext(reply.context());
  hasMore_.setValue(reply.hasMore());
  // A later page brings older posts, so it leaves the count of new ones as it is.
  if (!loadMore && services_.clearCount) services_.clearCount("feed.newFeed");
}

// Makes the whole of rows_ anew and moves the revision on, which tells the screen that rows it
// kept for listed posts are out of date.
void ClassCircleViewModel::reLayout() {
  ++listRevision_;
  rows_ = headRows();
  if (fetchedFeeds_) {
    rows_.reserve(rows_.size() + fetchedFeeds_->size());
    for (const auto& feed : *fetchedFeeds_) rows_.push_back({Row::Kind::kFeed, feed, false, nullptr});
  }
}

bool ClassCircleViewModel::reLayoutHead() {
  std::vector<Row> head = headRows();
  const size_t listed = fetchedFeeds_ ? fetchedFeeds_->size() : 0;
  // The head can be overwritten in place just when it keeps its length. With 5 rows and 3 listed
  // posts, a new head of 2 rows fits, while one of 1 or 3 would shift the listed rows and needs a
  // full rebuild.
  if (rows_.size() < listed || rows_.size() - listed != head.size()) {
    reLayout();
    return true;
  }
  // Compared before the move below empties `head`. Posts and counts are compared by pointer, so a
  // post changed in place counts as the same row.
  const bool same = std::equal(head.begin(), head.end(), rows_.begin(), [](const Row& a, const Row& b) {
    return a.kind == b.kind && a.feed == b.feed && a.sendFailed == b.sendFailed && a.unread == b.unread;
  });
  std::move(head.begin(), head.end(), rows_.begin());
  return !same;
}

// Besides building the rows, this keeps fakeActFeedIds_ up to date: activity placeholders get no
// row here, but their uuids are remembered for the listener of stored posts. The uuids are
// forgotten once no placeholder is waiting.
std::vector<ClassCircleViewModel::Row> ClassCircleViewModel::headRows() {
  std::vector<Row> head;
  if (countValue(unread_) > 0) head.push_back({Row::Kind::kUnread, nullptr, false, unread_});
  if (services_.feeds) {
    const auto& placeholders = services_.feeds->fakeFeedList();
    if (placeholders.empty()) fakeActFeedIds_.clear();
    for (const auto& placeholder : placeholders) {
      if (services_.feeds->actIDForFakeFeedID(placeholder->uuid()) < 1) {
        head.push_back({Row::Kind::kFeed, placeholder, isSendFailed(*placeholder), nullptr});
      } else if (placeholder->uuid() &&
                 std::find(fakeActFeedIds_.begin(), fakeActFeedIds_.end(), *placeholder->uuid()) == fakeActFeedIds_.end()) {
        fakeActFeedIds_.push_back(*placeholder->uuid());
      }
    }
  }
  return head;
}

// Looks through the pending chains for the one whose post request carries this placeholder's uuid
// as its fakeId, the link that sendFeedContent() sets up.
bool ClassCircleViewModel::isSendFailed(const QKLFeed& placeholder) const {
  if (!services_.tasks || !placeholder.uuid()) return false;
  for (const auto& head : services_.tasks->pendingTasks()) {
    auto post = QKLCirclePostService::postTaskOfChain(head);
    if (post && post->postRequest() && post->postRequest()->fakeId() == placeholder.uuid()) return true;
  }
  return false;
}

// Placeholders count as well; an unread row alone does not.
bool ClassCircleViewModel::hasFeed() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.kind == Row::Kind::kFeed; });
}

void ClassCircleViewModel::saveFeed() {
  auto store = services_.currentStore();
  // A null list means nothing was restored or fetched yet, and writing it would replace a good
  // cache; an empty list is a real state and is written.
  if (!store || !fetchedFeeds_) return;
  // An emptied list is kept too: a deleted last post must not come back from the cache.
  store->put(kCacheKey, *fetchedFeeds_);
}

void ClassCircleViewModel::restoreFeed() {
  auto store = services_.currentStore();
  // Cleared before the store is read, so that after a role switch the previous list does not
  // remain when the open store has none.
  fetchedFeeds_.reset();
  auto stored = store ? store->getValue(kCacheKey) : std::nullopt;
  if (!stored || stored->kind() != ArchiveValue::Kind::kList) return;
  // A record that does not decode is left out; the others show.
  fetchedFeeds_ = std::make_shared<Feeds>();
  for (const ArchiveValue& item : stored->items()) {
    auto feed = archiveDecode<std::shared_ptr<QKLFeed>>(item);
    if (feed && *feed) fetchedFeeds_->push_back(std::move(*feed));
  }
}

std::shared_ptr<QKLFeed> ClassCircleViewModel::fetchedFeed(int64_t feedId) const {
  // Id 0 stands for no stored post, so it must not match one.
  if (!fetchedFeeds_ || feedId == 0) return nullptr;
  for (const auto& feed : *fetchedFeeds_) {
    if (feed->feedId() == feedId) return feed;
  }
  return nullptr;
}

// This and the calls below rely on requests_, which start() makes; create() has run it before a
// caller gets the model.
void ClassCircleViewModel::likeFeed(int64_t feedId, bool like) { requests_->likeFeed(feedId, like); }

void ClassCircleViewModel::collectFeed(int64_t feedId, bool collected) { requests_->collectFeed(feedId, collected); }

void ClassCircleViewModel::deleteFeed(int64_t feedId) { requests_->deleteFeed(feedId); }

void ClassCircleViewModel::deleteComment(int64_t commentId) { requests_->deleteComment(commentId); }

void ClassCircleViewModel::commentFeed(int64_t feedId, std::shared_ptr<QKLComment> comment,
                                       std::shared_ptr<QKLUserInfo> reply) {
  requests_->commentFeed(feedId, std::move(comment), std::move(reply));
}

}  // namespace qkl
