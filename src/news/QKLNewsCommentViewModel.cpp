/*
 * Keeps the comment list of one news article: loads it page by page, inserts, likes and deletes
 * comments, and measures row heights. At most one load runs, and load_ names it; a callback whose
 * load is no longer load_ does nothing. An accepted like or delete is not applied to the list
 * directly but sent through the hub, from which followLike() and followDelete() change the list.
 * Setting hasMore_ is the sign to redraw, so the list is changed first. Callbacks hold alive_
 * weakly and check it before they touch the view model.
 */
#include "news/QKLNewsCommentViewModel.h"

#include <algorithm>
#include <cmath>

#include "foundation/ErrorReason.h"
#include "news/QKLNewsManager.h"
#include "platform/TextMeasurer.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/news/NewsTypes.h"

namespace qkl {
namespace {

// The first three go into a request's action type and the last two into a list request's act type,
// two separate sets of numbers, so 1 and 2 stand in both.
constexpr int16_t kDelete = 1;
constexpr int16_t kLike = 2;
constexpr int16_t kUnlike = 3;
constexpr int16_t kNewest = 1;
constexpr int16_t kHot = 2;

}  // namespace

// One list request under way, with the subscriber waiting for it. Whether it asked for more is
// fixed at the start, so a later change of loadMore_ does not alter how its reply is merged.
struct QKLNewsCommentViewModel::Load {
  Load(bool more, Subscriber<CommentList> subscriber) : more(more), subscriber(std::move(subscriber)) {}
  const bool more;
  const Subscriber<CommentList> subscriber;
  Disposable request;
};

QKLNewsCommentViewModel::QKLNewsCommentViewModel(NewsServices services, std::shared_ptr<QKLNews> news, uint32_t type)
    : services_(std::move(services)), news_(std::move(news)), type_(type) {
  if (services_.hub) {
    std::weak_ptr<bool> alive = alive_;
    hub_ += services_.hub->isLike().signal().subscribeNext([this, alive](const std::shared_ptr<QKLNewsCommentDetail>& change) {
      if (!alive.expired() && change) followLike(change);
    });
    hub_ += services_.hub->deleteComment().signal().subscribeNext(
        [this, alive](const std::shared_ptr<QKLNewsCommentDetail>& deleted) {
          if (!alive.expired() && deleted) followDelete(deleted);
        });
  }
}

QKLNewsCommentViewModel::~QKLNewsCommentViewModel() {
  *alive_ = false;
  if (load_) {
    std::shared_ptr<Load> load = std::move(load_);
    load->request.dispose();
    load->subscriber.sendCompleted();
  }
}

Signal<QKLNewsCommentViewModel::CommentList> QKLNewsCommentViewModel::getCommentList() {
  std::weak_ptr<bool> alive = alive_;
  return Signal<CommentList>::create([this, alive](const Subscriber<CommentList>& subscriber) {
    if (alive.expired() || !news_) {
      subscriber.sendCompleted();
      return Disposable();
    }
    const bool more = loadMore_;
    if (load_) {
      // A load-more never overtakes a load under way; a refresh replaces whatever runs.
      if (more) {
        subscriber.sendCompleted();
        return Disposable();
      }
      std::shared_ptr<Load> old = std::move(load_);
      old->request.dispose();
      old->subscriber.sendCompleted();
    }
    auto load = std::make_shared<Load>(more, subscriber);
    // Set before the request goes out: a failure that comes while subscribe() still runs would
    // otherwise be taken for an old load's and dropped.
    load_ = load;
    auto request = std::make_shared<QKLGetNewsCommentListReq>();
    request->setNewsId(news_->newsId());
    request->setActType(type_ == 1 ? kHot : kNewest);
    if (more && context_) request->setContext(context_);
    // Weak, because the load owns the request and with it these callbacks; a strong pointer could
    // make them keep each other alive.
    std::weak_ptr<Load> weakLoad = load;
    load->request = services_.send(request).subscribe(
        [this, alive, weakLoad](const std::shared_ptr<ProtocolStruct>& value) {
          auto load = weakLoad.lock();
          auto reply = std::dynamic_pointer_cast<QKLGetNewsCommentListRsp>(value);
          // A reply of another type leaves the load open, so a completion after it ends the load
          // with badNewsReply().
          if (alive.expired() || !load || load_ != load || !reply) return;
          CommentList rows;
          // With 20 rows shown, a page of 10 gives 30 when loading more and 10 on a refresh. Null
          // entries are left out, since followLike() and followDelete() use the rows unchecked.
          if (load->more && commentList_) rows = *commentList_;
          if (reply->commentList()) {
            for (const auto& comment : *reply->commentList()) {
              if (comment) rows.push_back(comment);
            }
          }
          // Cleared before the subscriber hears of it, so that the request's own completion, when
          // it follows, finds no current load and reports no error.
          load_.reset();
          commentList_ = std::move(rows);
          context_ = reply->context();
          load->subscriber.sendNext(*commentList_);
          load->subscriber.sendCompleted();
          error_.setValue(std::nullopt);
          hasMore_.setValue(reply->hasMore());
        },
        [this, alive, weakLoad](const Error& error) {
          auto load = weakLoad.lock();
          if (alive.expired() || !load || load_ != load) return;
          load_.reset();
          error_.setValue(error);
          load->subscriber.sendError(error);
        },
        [this, alive, weakLoad] {
          auto load = weakLoad.lock();
          if (alive.expired() || !load || load_ != load) return;
          load_.reset();
          error_.setValue(badNewsReply());
          load->subscriber.sendError(badNewsReply());
        });
    return Disposable([this, alive, weakLoad] {
      // Giving up the subscription cancels the request only while this load is current; one that
      // has ended or been replaced is left alone.
      auto load = weakLoad.lock();
      if (alive.expired() || !load || load_ != load) return;
      load_.reset();
      load->request.dispose();
    });
  });
}

Signal<bool> QKLNewsCommentViewModel::like(bool flag, int64_t commentId) {
  std::weak_ptr<bool> alive = alive_;
  return Signal<bool>::create([this, alive, flag, commentId](const Subscriber<bool>& subscriber) {
    if (alive.expired() || !news_) {
      subscriber.sendCompleted();
      return Disposable();
    }
    auto request = std::make_shared<QKLPostNewsActionReq>();
    request->setNewsId(news_->newsId());
    request->setActionType(flag ? kLike : kUnlike);
    request->setExtraId(commentId);
    // A copy, so the callbacks can show the status and reach the hub even when the view model is
    // gone.
    NewsServices services = services_;
    Disposable sent = services_.send(request).subscribe(
        [](const std::shared_ptr<ProtocolStruct>&) {},
        [this, alive, services, subscriber](const Error& error) {
          // The row's button was flipped ahead of the reply: redraw it from the stored state.
          if (!alive.expired()) redraw();
          services.showStatus(false, errorMessage(error));
          subscriber.sendError(error);
        },
        [services, flag, commentId, subscriber] {
          auto change = std::make_shared<QKLNewsCommentDetail>();
          change->setCommentId(commentId);
          change->setIsLiked(flag);
          // The hub brings this change back to followLike(), here and in other view models on the
          // same hub. The returned signal gives no value, only its completion.
          if (services.hub) services.hub->isLike().sendNext(change);
          subscriber.sendCompleted();
        });
    requests_ += sent;
    return sent;
  });
}

Signal<bool> QKLNewsCommentViewModel::deleteComment(std::shared_ptr<QKLNewsCommentDetail> comment) {
  std::weak_ptr<bool> alive = alive_;
  return Signal<bool>::create([this, alive, comment](const Subscriber<bool>& subscriber) {
    if (alive.expired() || !news_ || !comment) {
      subscriber.sendCompleted();
      return Disposable();
    }
    auto request = std::make_shared<QKLPostNewsActionReq>();
    request->setNewsId(news_->newsId());
    request->setActionType(kDelete);
    request->setExtraId(comment->commentId());
    NewsServices services = services_;
    // Shared with the alert's answer, which may come after this function returns: ended stops a
    // late tap from sending, and sent lets the disposal reach a request that began later.
    auto sent = std::make_shared<Disposable>();
    auto ended = std::make_shared<bool>(false);
    services.showAlert("确认删除该评论?", {"取消", "确认"}, [services, request, comment, subscriber, sent, ended](size_t chosen) {
      if (*ended) return;
      // Button 0 cancels and 1 confirms. Without an alert service showAlert() answers 0, so
      // nothing is deleted.
      if (chosen != 1) {
        subscriber.sendCompleted();
        return;
      }
      *sent = services.send(request).subscribe(
          [](const std::shared_ptr<ProtocolStruct>&) {},
          [services, subscriber](const Error& error) {
            services.showStatus(false, errorMessage(error));
            subscriber.sendError(error);
          },
          [services, comment, subscriber] {
            if (services.hub) services.hub->deleteComment().sendNext(comment);
            services.showStatus(true, "删除评论成功");
            subscriber.sendCompleted();
          });
    });
    Disposable whole([sent, ended] {
      *ended = true;
      sent->dispose();
    });
    requests_ += whole;
    return whole;
  });
}

void QKLNewsCommentViewModel::insertPostedComment(std::shared_ptr<QKLNewsCommentDetail> comment) {
  if (!comment) return;
  CommentList rows;
  rows.push_back(std::move(comment));
  if (commentList_) rows.insert(rows.end(), commentList_->begin(), commentList_->end());
  commentList_ = std::move(rows);
  // A list shown before its first page ends gets its redraw all the same: it has a row now.
  hasMore_.setValue(hasMore_.value().value_or(false));
}

void QKLNewsCommentViewModel::followLike(const std::shared_ptr<QKLNewsCommentDetail>& change) {
  if (!commentList_) return;
  for (const auto& comment : *commentList_) {
    if (comment->commentId() != change->commentId()) continue;
    comment->setIsLiked(change->isLiked());
    if (change->isLiked()) {
      comment->setPraiseCount(comment->praiseCount() + 1);
    } else {
      // The count stops at zero: 5 goes to 4, 0 stays 0.
      comment->setPraiseCount(std::max<int64_t>(0, comment->praiseCount() - 1));
    }
    break;
  }
  redraw();
}

void QKLNewsCommentViewModel::followDelete(const std::shared_ptr<QKLNewsCommentDetail>& deleted) {
  if (!commentList_) return;
  auto row = std::find_if(commentList_->begin(), commentList_->end(),
                          [&](const auto& comment) { return comment->commentId() == deleted->commentId(); });
  if (row != commentList_->end()) {
    CommentList rows = *commentList_;
    // row points into the old list, so its offset is used to find the same place in the copy.
    rows.erase(rows.begin() + (row - commentList_->begin()));
    commentList_ = std::move(rows);
  }
  redraw();
}

void QKLNewsCommentViewModel::redraw() {
  // Sets the same value again just to publish it; before the first value there is nothing to
  // redraw.
  if (std::optional<bool> value = hasMore_.value()) hasMore_.setValue(value);
}

double QKLNewsCommentViewModel::measureHeight(const QKLNewsCommentDetail& comment, double width,
                                              const TextMeasurer* measurer) {
  double text = 0;
  if (measurer) {
    text = measurer->sizeOfText(comment.content().value_or(""), Font{"", kTextFont, false}, width - kTextX - kRightMargin)
               .height;
  }
  return std::ceil(text) + kFixedHeight;
}

double QKLNewsCommentViewModel::heightForComment(const QKLNewsCommentDetail& comment, double width,
                                                 const TextMeasurer* measurer) {
  const size_t textSize = comment.content() ? comment.content()->size() : 0;
  Height& kept = heights_[{comment.commentId(), width}];
  // The object and its text size are checked besides the key, so a comment loaded anew or with
  // text of another length is measured again.
  if (kept.comment != &comment || kept.textSize != textSize) {
    kept = Height{&comment, textSize, measureHeight(comment, width, measurer)};
  }
  return kept.height;
}

}  // namespace qkl
