/*
 * Serves the single-article screen: it loads the article's details, posts comments, collects the
 * article and sends feedback questions. Each method returns a signal that sends its request when
 * subscribed to. Loading replaces news_ with the detailed record, and later calls take the article
 * id from that one. Posted comments and collect changes are announced on the hub, so other news
 * screens can follow. Where a reply's content matters, a flag shared by the callbacks turns a
 * completion without a usable reply into an error.
 */
#include "news/QKLNewsViewModel.h"

#include "foundation/ErrorReason.h"
#include "news/QKLNewsManager.h"
#include "protocol/news/NewsTypes.h"

namespace qkl {
namespace {


bool isWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

}  // namespace

QKLNewsViewModel::QKLNewsViewModel(NewsServices services, std::shared_ptr<QKLNews> news)
    : services_(std::move(services)), news_(std::move(news)) {}

QKLNewsViewModel::~QKLNewsViewModel() { *alive_ = false; }

// Gives an empty string for no article, no address or an address of another scheme, so callers
// need to test only for empty.
std::string QKLNewsViewModel::pageAddress(const std::shared_ptr<QKLNews>& news) {
  if (!news || !news->h5Url() || !isWebAddress(*news->h5Url())) return {};
  return *news->h5Url();
}

Signal<std::shared_ptr<QKLNews>> QKLNewsViewModel::getNews() {
  std::weak_ptr<bool> alive = alive_;
  return Signal<std::shared_ptr<QKLNews>>::create([this, alive](const Subscriber<std::shared_ptr<QKLNews>>& subscriber) {
    // With no article there is no id to ask for, so the signal completes without a value or a
    // request.
    if (alive.expired() || !news_) {
      subscriber.sendCompleted();
      return Disposable();
    }
    auto request = std::make_shared<QKLGetNewsDetailReq>();
    request->setNewsId(news_->newsId());
    // Shared by the reply and completion callbacks, and made anew for each subscription.
    auto answered = std::make_shared<bool>(false);
    Disposable sent = services_.send(request).subscribe(
        [this, alive, subscriber, answered](const std::shared_ptr<ProtocolStruct>& value) {
          auto reply = std::dynamic_pointer_cast<QKLGetNewsDetailRsp>(value);
          // A reply of another type or without details leaves answered false, and the completion
          // callback then reports the failure.
          if (alive.expired() || !reply || !reply->newsDetail()) return;
          *answered = true;
          // Stored before the subscriber is told, so news_ is already the detailed record when it
          // reacts.
          news_ = reply->newsDetail();
          subscriber.sendNext(news_);
          subscriber.sendCompleted();
        },
        [subscriber](const Error& error) { subscriber.sendError(error); },
        [subscriber, answered] {
          // After a good reply the subscriber has already been completed, so this sends an error
          // only when none came.
          if (!*answered) subscriber.sendError(badNewsReply());
        });
    requests_ += sent;
    return sent;
  });
}

Signal<std::shared_ptr<QKLNewsCommentDetail>> QKLNewsViewModel::postComment(const std::string& text, bool share) {
  using Result = std::shared_ptr<QKLNewsCommentDetail>;
  std::weak_ptr<bool> alive = alive_;
  return Signal<Result>::create([this, alive, text, share](const Subscriber<Result>& subscriber) {
    if (alive.expired() || !news_) {
      subscriber.sendCompleted();
      return Disposable();
    }
    auto request = std::make_shared<QKLPostWriteCommentReq>();
    request->setNewsId(news_->newsId());
    request->setComment(text);
    request->setIsShared(share);
    auto answered = std::make_shared<bool>(false);
    // The callbacks use this copy and never touch the view model, so a reply can still be
    // announced after it is gone.
    NewsServices services = services_;
    Disposable sent = services_.send(request).subscribe(
        [services, subscriber, answered](const std::shared_ptr<ProtocolStruct>& value) {
          auto reply = std::dynamic_pointer_cast<QKLPostWriteCommentRsp>(value);
          // Only the reply's type is checked here; its comment is passed on as received.
          if (!reply) return;
          *answered = true;
          // Announced before the poster's own subscriber receives the comment.
          if (services.hub) services.hub->postComment().sendNext("post comment");
          subscriber.sendNext(reply->commentDetail());
          subscriber.sendCompleted();
        },
        [subscriber](const Error& error) { subscriber.sendError(error); },
        [subscriber, answered] {
          if (!*answered) subscriber.sendError(badNewsReply());
        });
    requests_ += sent;
    return sent;
  });
}

Signal<bool> QKLNewsViewModel::collect(bool flag) {
  // The record is held for the whole request, so a failure restores the flag on the same object
  // even if getNews() has replaced news_ meanwhile.
  std::shared_ptr<QKLNews> news = news_;
  if (!news) return Signal<bool>::empty();
  const bool before = news->isCollected();
  // Takes effect at the call, before any subscription, so a screen can show the new state at once.
  news->setIsCollected(flag);
  std::weak_ptr<bool> alive = alive_;
  NewsServices services = services_;
  // The text is chosen now, so the success callback does not need the view model.
  const std::string done = flag ? collectedText() : uncollectedText();
  return Signal<bool>::create([this, alive, services, flag, before, news, done](const Subscriber<bool>& subscriber) {
    if (alive.expired()) {
      subscriber.sendCompleted();
      return Disposable();
    }
    auto request = std::make_shared<QKLPostNewsActionReq>();
    request->setNewsId(news->newsId());
    request->setActionType(flag ? kNewsCollectAction : kNewsUncollectAction);
    Disposable sent = services.send(request).subscribe(
        [](const std::shared_ptr<ProtocolStruct>&) {},
        [services, before, news, subscriber](const Error& error) {
          // The flag goes back, so the record never claims a state the service does not hold.
          news->setIsCollected(before);
          services.showStatus(false, errorMessage(error));
          subscriber.sendError(error);
        },
        [services, news, done, subscriber] {
          // The record already carries the new flag, which is what the hub's followers read from
          // it.
          if (services.hub) services.hub->newsCollect().sendNext(news);
          services.showStatus(true, done);
          subscriber.sendCompleted();
        });
    requests_ += sent;
    return sent;
  });
}

// The signal captures only the services and the text, so it does not depend on this view model's
// lifetime. The reply's type is not examined: whatever arrives is passed on as true, then
// completion follows.
Signal<bool> QKLNewsFeedbackViewModel::postQuestion(const std::string& text) {
  NewsServices services = services_;
  return Signal<bool>::create([services, text](const Subscriber<bool>& subscriber) {
    auto request = std::make_shared<QKLPostQuestionReq>();
    request->setQuestion(text);
    return services.send(request).subscribe([subscriber](const std::shared_ptr<ProtocolStruct>&) { subscriber.sendNext(true); },
                                            [subscriber](const Error& error) { subscriber.sendError(error); },
                                            [subscriber] { subscriber.sendCompleted(); });
  });
}

}  // namespace qkl
