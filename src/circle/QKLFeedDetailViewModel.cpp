/*
 * Holds one post, loads it by id and keeps it in step with changes announced elsewhere. start()
 * wires the request hooks and the update channel to feed_, and fetchFeed() fills feed_. A change
 * to the post, by this screen or another, ends in reload_; refusals go to failures_ and a
 * completed deletion to pop_.
 */
#include "circle/QKLFeedDetailViewModel.h"

#include "circlemodel/QKLFeedManager.h"
#include "common/QKLLinkTextAddition.h"
#include "foundation/ErrorReason.h"

namespace qkl {

std::shared_ptr<QKLFeedDetailViewModel> QKLFeedDetailViewModel::create(CircleServices services, int64_t feedId) {
  std::shared_ptr<QKLFeedDetailViewModel> model(new QKLFeedDetailViewModel(std::move(services), feedId));
  // weak_from_this() in start() works only once a shared pointer owns the model, so this cannot
  // move into the constructor.
  model->start();
  return model;
}

void QKLFeedDetailViewModel::start() {
  // The model owns requests_ and listeners_; hooks holding it strongly would form a cycle and keep
  // it alive.
  std::weak_ptr<QKLFeedDetailViewModel> weak = weak_from_this();
  FeedRequests::Hooks hooks;
  hooks.feed = [weak](int64_t id) -> std::shared_ptr<QKLFeed> {
    auto self = weak.lock();
    // Before the post is loaded, or for another id, the hook gives null and the undo steps do
    // nothing.
    return self && self->feed_ && self->feed_->feedId() == id ? self->feed_ : nullptr;
  };
  hooks.feeds = [weak] {
    auto self = weak.lock();
    return self && self->feed_ ? std::vector<std::shared_ptr<QKLFeed>>{self->feed_} : std::vector<std::shared_ptr<QKLFeed>>();
  };
  hooks.failed = [weak](const std::string& text) {
    if (auto self = weak.lock()) self->failures_.sendNext(text);
  };
  hooks.deleted = [weak] {
    if (auto self = weak.lock()) self->pop_.sendNext(true);
  };
  requests_ = std::make_unique<FeedRequests>(services_, std::move(hooks));
  if (!services_.feeds) return;
  services_.feeds->updateChannel().leadingTerminal().sendNext(nullptr);
  // ignoreNil is needed here: the handler reads changed->feedId() without a null test.
  listeners_ += services_.feeds->updateChannel().followingTerminal().signal().ignoreNil().subscribeNext(
      [weak](const std::shared_ptr<QKLFeed>& changed) {
        auto self = weak.lock();
        if (!self || !self->feed_ || changed->feedId() != self->feed_->feedId()) return;
        // An undo announces the very object held here, already up to date, so it needs only the
        // reload. Another copy hands over its comments, likes and collection state, while text and
        // photos stay as loaded.
        if (changed != self->feed_) {
          self->feed_->setCommentList(changed->commentList());
          self->feed_->setLikeList(changed->likeList());
          self->feed_->setIsLiked(changed->isLiked());
          self->feed_->setIsCollected(changed->isCollected());
          self->feed_->setLikeCount(changed->likeCount());
          self->feed_->setCollectedCount(changed->collectedCount());
        }
        self->reload_.sendNext(true);
      });
}

Signal<bool> QKLFeedDetailViewModel::fetchFeed() {
  auto request = std::make_shared<QKLGetFeedReq>();
  request->setFeedId(feedId_);
  std::weak_ptr<QKLFeedDetailViewModel> weak = weak_from_this();
  // If the user changes before the answer, it is dropped and the signal completes with feed_ as it
  // was.
  auto reply = FeedRequests::sendForThisUser(services_, request);
  return Signal<bool>::create([weak, reply](const Subscriber<bool>& subscriber) {
    // An answer is delivered at most once; after an error nothing completes.
    auto failed = std::make_shared<bool>(false);
    return reply.subscribe(
        [weak, subscriber, failed](const std::shared_ptr<ProtocolStruct>& answer) {
          auto self = weak.lock();
          if (!self) return;
          auto rsp = std::dynamic_pointer_cast<QKLGetFeedRsp>(answer);
          if (!rsp || !rsp->feed()) {
            // A post deleted meanwhile comes back as an answer without one: said so, not
            // shown as loading for ever.
            *failed = true;
            subscriber.sendError(::errorWithCode(-1, std::string(kNoFeedText)));
            return;
          }
          auto feed = rsp->feed();
          if (feed->content()) {
            auto links = detectLinks(*feed->content());
            // Null replaces the server's links when the text holds none.
            feed->content()->setLinks(links && !links->empty() ? links : nullptr);
          }
          self->feed_ = feed;
        },
        [subscriber](const Error& error) { subscriber.sendError(error); },
        [subscriber, failed] {
          if (!*failed) subscriber.sendCompleted();
        });
  });
}

}  // namespace qkl
