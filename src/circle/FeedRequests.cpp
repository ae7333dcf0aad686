/*
 * Turns the rows' actions into server requests and takes back on the posts whatever the server
 * refuses. Likes, collections and deletions share sendAction, while commentFeed builds its own
 * request; both go through sendForThisUser, which ties the answer to the user store open at the
 * call. Undo steps look the post up again through the hooks when the refusal arrives, except for a
 * deleted comment, whose place is recorded beforehand. The subscriptions gather in requests_, and
 * callbacks that use `this` first test a weak pointer to alive_.
 */
#include "circle/FeedRequests.h"

#include <algorithm>

#include "circlemodel/FeedProvdier.h"
#include "circlemodel/QKLFeedManager.h"
#include "foundation/ErrorReason.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl {

FeedRequests::FeedRequests(CircleServices services, Hooks hooks) : services_(std::move(services)), hooks_(std::move(hooks)) {}

FeedRequests::~FeedRequests() = default;

Signal<std::shared_ptr<ProtocolStruct>> FeedRequests::sendForThisUser(const CircleServices& services,
                                                                       std::shared_ptr<ProtocolStruct> request) {
  using Reply = std::shared_ptr<ProtocolStruct>;
  if (!services.send) return Signal<Reply>::error(::errorWithCode(-1, std::string("网络错误")));
  auto send = services.send;
  auto storeOf = services.userStore;
  // Taken at the call, not at subscription, so a signal subscribed after a change of user still
  // belongs to the user who asked.
  auto store = services.currentStore();
  return Signal<Reply>::create([send, storeOf, store, request](const Subscriber<Reply>& subscriber) {
    auto current = [storeOf] { return storeOf ? storeOf() : nullptr; };
    return send(request).subscribe(
        [subscriber, current, store](const Reply& reply) {
          // A reply for another store is swallowed here, yet the completion still goes through, so
          // a subscriber can see an end without any value.
          if (current() == store) subscriber.sendNext(reply);
        },
        [subscriber, current, store](const Error& error) {
          // A failure for another user's request is nobody's business now.
          if (current() != store) {
            subscriber.sendCompleted();
            return;
          }
          subscriber.sendError(error);
        },
        [subscriber] { subscriber.sendCompleted(); });
  });
}

void FeedRequests::announce(const std::shared_ptr<QKLFeed>& feed) const {
  if (services_.feeds && feed) services_.feeds->updateChannel().leadingTerminal().sendNext(feed);
}

void FeedRequests::sendAction(int32_t type, int64_t id, std::function<void()> undo, std::function<void()> done) {
  auto request = std::make_shared<QKLPostFeedActionReq>();
  request->setActionType(type);
  request->setActionId(id);
  // The undo steps capture a raw `this`; this weak pointer expires with the object and has to be
  // tested before they run.
  std::weak_ptr<bool> alive = alive_;
  auto failed = hooks_.failed;
  requests_ += sendForThisUser(services_, request)
                   .subscribe(
                       // Only an answer for this user's store arrives here.
                       [alive, done](const std::shared_ptr<ProtocolStruct>&) {
                         if (!alive.expired() && done) done();
                       },
                       [alive, undo, failed](const Error& error) {
                         if (alive.expired()) return;
                         if (undo) undo();
                         if (failed) failed(errorMessage(error));
                       });
}

void FeedRequests::likeFeed(int64_t feedId, bool like) {
  if (feedId <= 0) return;
  // Type 0 asks for a like, 1 takes it back.
  sendAction(like ? 0 : 1, feedId, [this, feedId, like] {
    auto feed = hooks_.feed ? hooks_.feed(feedId) : nullptr;
    // Undo only while the post still shows what this request asked for. If the user liked and then
    // unliked before the like was refused, isLiked() is false, not true, and the late refusal
    // changes nothing.
    if (!feed || feed->isLiked() != like) return;
    FeedProvdier::udpateFeed(feed, !like);
    announce(feed);
  });
}

void FeedRequests::collectFeed(int64_t feedId, bool collected) {
  if (feedId <= 0) return;
  sendAction(collected ? 3 : 4, feedId, [this, feedId, collected] {
    auto feed = hooks_.feed ? hooks_.feed(feedId) : nullptr;
    // Same rule as for likes: a refused collect (type 3) passes false to updateFeed, but only if
    // the post is still marked collected.
    if (!feed || feed->isCollected() != collected) return;
    FeedProvdier::updateFeed(feed, !collected);
    announce(feed);
  });
}

void FeedRequests::deleteFeed(int64_t feedId) {
  if (feedId <= 0) return;
  sendAction(
      2, feedId,
      [this] {
        if (hooks_.deleteRefused) hooks_.deleteRefused();
      },
      hooks_.deleted);
}

void FeedRequests::deleteComment(int64_t commentId) {
  if (commentId <= 0) return;
  // Where the comment was, so that a refusal puts it back.
  std::shared_ptr<QKLFeed> owner;
  // The position is read now, so the comment must still be in its post's list at this call;
  // otherwise owner stays null and a refusal puts nothing back.
  std::shared_ptr<QKLComment> comment;
  size_t index = 0;
  for (const auto& feed : hooks_.feeds ? hooks_.feeds() : std::vector<std::shared_ptr<QKLFeed>>()) {
    if (!feed || !feed->commentList()) continue;
    const auto& comments = *feed->commentList();
    for (size_t i = 0; i < comments.size(); ++i) {
      if (comments[i] && comments[i]->commentId() == commentId) {
        owner = feed;
        comment = comments[i];
        index = i;
      }
    }
  }
  sendAction(5, commentId, [this, owner, comment, index] {
    if (!owner || !comment) return;
    // Works on a copy of the list, so whoever holds the old vector does not see it change.
    auto comments = owner->commentList() ? std::make_shared<std::vector<std::shared_ptr<QKLComment>>>(*owner->commentList())
                                         : std::make_shared<std::vector<std::shared_ptr<QKLComment>>>();
    // Compares pointers, so a comment already back in the list is not inserted twice.
    if (std::find(comments->begin(), comments->end(), comment) != comments->end()) return;
    // The list may have shrunk since: with index 4 and 2 comments left, the comment goes in at 2,
    // the end.
    comments->insert(comments->begin() + static_cast<std::ptrdiff_t>(std::min(index, comments->size())), comment);
    owner->setCommentList(comments);
    announce(owner);
  });
}

void FeedRequests::commentFeed(int64_t feedId, std::shared_ptr<QKLComment> comment, std::shared_ptr<QKLUserInfo> reply) {
  if (!comment) return;
  auto request = std::make_shared<QKLPostCommentReq>();
  request->setFeedId(feedId);
  auto content = std::make_shared<QKLLinkText>();
  content->setText(comment->content() && comment->content()->text() ? *comment->content()->text() : std::string());
  request->setContent(content);
  if (reply) request->setReply(reply);
  std::weak_ptr<bool> alive = alive_;
  requests_ += sendForThisUser(services_, request)
                   .subscribe(
                       [comment](const std::shared_ptr<ProtocolStruct>& answer) {
                         if (auto rsp = std::dynamic_pointer_cast<QKLPostCommentRsp>(answer)) comment->setCommentId(rsp->commentId());
                       },
                       [this, alive, comment, feedId](const Error& error) {
                         // Set before the alive test: the comment is held by shared pointer, so
                         // rows still showing it see the failure even when this object is gone.
                         comment->setCommentId(-1);
                         if (alive.expired()) return;
                         if (auto feed = hooks_.feed ? hooks_.feed(feedId) : nullptr) announce(feed);
                         if (hooks_.failed) hooks_.failed(errorMessage(error));
                       });
}

}  // namespace qkl
