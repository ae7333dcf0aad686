/*
 * Loads a news list and keeps its rows in step with collect changes made here or on other screens.
 * Subscribing to a list signal builds a top-ten or page request, and its reply replaces or extends
 * newsList_, moves the cursor and then assigns hasMore_. load_ names the one current load, and
 * every callback compares itself with it, so answers to a replaced or cancelled load change
 * nothing. Collect requests run apart from loads; their success is announced on the hub, which
 * this list also listens to.
 */
#include "news/QKLNewsListViewModel.h"

#include <algorithm>

#include "foundation/ErrorReason.h"
#include "news/QKLNewsManager.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/news/NewsTypes.h"

namespace qkl {
namespace {

constexpr int16_t kCategoryNews = 1;
constexpr int16_t kCollectedNews = 2;

}  // namespace

// One load: its mode and cursor as they were when it started, and who waits for it.
struct QKLNewsListViewModel::Load {
  Load(bool more, Subscriber<NewsList> subscriber) : more(more), subscriber(std::move(subscriber)) {}
  const bool more;
  const Subscriber<NewsList> subscriber;
  Disposable request;
};

QKLNewsListViewModel::QKLNewsListViewModel(NewsServices services) : services_(std::move(services)) {
  // Without a hub the list still applies its own collect changes but hears of none made elsewhere.
  if (services_.hub) {
    std::weak_ptr<bool> alive = alive_;
    hub_ += services_.hub->newsCollect().signal().subscribeNext([this, alive](const std::shared_ptr<QKLNews>& news) {
      if (!alive.expired()) followCollect(news);
    });
  }
}

QKLNewsListViewModel::~QKLNewsListViewModel() {
  *alive_ = false;
  // load_ is emptied first, so a callback set off by the cancel or the completion finds no current
  // load. The waiting subscriber gets completion without rows.
  if (load_) {
    std::shared_ptr<Load> load = std::move(load_);
    load->request.dispose();
    load->subscriber.sendCompleted();
  }
}

bool QKLNewsListViewModel::needShowTableHeaderView() const {
  // A category id of zero or below counts as no category.
  return services_.role() == kNewsVisitorRole && categoryId_ <= 0 && !isCollectList_;
}

Signal<QKLNewsListViewModel::NewsList> QKLNewsListViewModel::getNewsList() {
  std::weak_ptr<bool> alive = alive_;
  return Signal<NewsList>::create([this, alive](const Subscriber<NewsList>& subscriber) {
    if (alive.expired()) {
      subscriber.sendCompleted();
      return Disposable();
    }
    const bool home = needShowTableHeaderView();
    // The top ten is a single page, so loadMore_ is ignored there and the load runs as a refresh.
    const bool more = loadMore_ && !home;
    if (load_) {
      // A load-more never overtakes a load under way; a refresh replaces whatever runs.
      if (more) {
        subscriber.sendCompleted();
        return Disposable();
      }
      // The old load is taken out of load_ before it is cancelled, so its callbacks no longer see
      // themselves as current.
      std::shared_ptr<Load> old = std::move(load_);
      old->request.dispose();
      old->subscriber.sendCompleted();
    }
    auto load = std::make_shared<Load>(more, subscriber);
    // Must be set before the request is sent: the callbacks drop any answer whose load is not in
    // load_, even one arriving during subscribe.
    load_ = load;

    std::shared_ptr<ProtocolStruct> request;
    if (home) {
      request = std::make_shared<QKLGetNewsTop10Req>();
    } else {
      auto page = std::make_shared<QKLGetNewsListPageReq>();
      page->setCategoryId(categoryId_ > 0 ? categoryId_ : 0);
      // Only a load-more sends the cursor of the last page; a refresh sends none.
      if (more && context_) page->setContext(context_);
      page->setActionType(isCollectList_ ? kCollectedNews : kCategoryNews);
      request = page;
    }
    // The load owns its request, so the callbacks hold the load weakly to avoid keeping it alive
    // through itself.
    std::weak_ptr<Load> weakLoad = load;
    load->request = services_.send(request).subscribe(
        [this, alive, weakLoad, home](const std::shared_ptr<ProtocolStruct>& value) {
          auto load = weakLoad.lock();
          // Drops answers for a load that was replaced or cancelled. The captured home flag, not
          // the present settings, decides how the reply is read, since the category may have
          // changed meanwhile.
          if (alive.expired() || !load || load_ != load) return;
          NewsList rows;
          std::optional<bool> hasMore;
          std::shared_ptr<QKLCommonPageContext> context;
          if (home) {
            auto reply = std::dynamic_pointer_cast<QKLGetNewsTop10Rsp>(value);
            // load_ stays set here, so the completion callback below finds the load unanswered and
            // reports it as failed.
            if (!reply) return;
            if (reply->newsList()) rows = *reply->newsList();
            hasMore = false;
          } else {
            auto reply = std::dynamic_pointer_cast<QKLGetNewsListPageRsp>(value);
            if (!reply) return;
            // A load-more starts from the present rows: 20 rows plus a page of 10 give 30. A
            // refresh starts from none.
            if (load->more) rows = newsList_;
            if (reply->newsListPage()) rows.insert(rows.end(), reply->newsListPage()->begin(), reply->newsListPage()->end());
            hasMore = reply->hasMore();
            context = reply->context();
          }
          // Ends the load before anyone is told, so isLoading() is false for them and the
          // request's later completion is not taken for a missing reply.
          load_.reset();
          newsList_ = std::move(rows);
          context_ = std::move(context);
          load->subscriber.sendNext(newsList_);
          load->subscriber.sendCompleted();
          // Assigned last, because this triggers the redraw, which must find the new rows and
          // cursor in place.
          hasMore_.setValue(hasMore);
        },
        [this, alive, weakLoad](const Error& error) {
          auto load = weakLoad.lock();
          if (alive.expired() || !load || load_ != load) return;
          // Rows, cursor and hasMore_ stay as they were, so a failed load-more can be tried again
          // from the same place.
          load_.reset();
          error_.setValue(error);
          load->subscriber.sendError(error);
        },
        [this, alive, weakLoad] {
          // A reply of another kind than asked for ends the load as a failure.
          auto load = weakLoad.lock();
          if (alive.expired() || !load || load_ != load) return;
          load_.reset();
          error_.setValue(badNewsReply());
          load->subscriber.sendError(badNewsReply());
        });
    // Runs when the subscriber gives up: the request is cancelled and nothing is sent. If a newer
    // load has taken over, it is left alone.
    return Disposable([this, alive, weakLoad] {
      auto load = weakLoad.lock();
      if (alive.expired() || !load || load_ != load) return;
      load_.reset();
      load->request.dispose();
    });
  });
}

Signal<bool> QKLNewsListViewModel::collect(bool flag, std::shared_ptr<QKLNews> news) {
  if (!news) return Signal<bool>::empty();
  const bool before = news->isCollected();
  // The flag changes at the call, not on subscription; before is kept so a failure can restore it.
  news->setIsCollected(flag);
  std::weak_ptr<bool> alive = alive_;
  NewsServices services = services_;
  return Signal<bool>::create([this, alive, services, flag, before, news](const Subscriber<bool>& subscriber) {
    auto request = std::make_shared<QKLPostNewsActionReq>();
    request->setNewsId(news->newsId());
    request->setActionType(flag ? kNewsCollectAction : kNewsUncollectAction);
    Disposable sent = services.send(request).subscribe(
        [](const std::shared_ptr<ProtocolStruct>&) {},
        [this, alive, services, before, news, subscriber](const Error& error) {
          news->setIsCollected(before);
          // The record is restored and the status shown even if the list is gone; only the redraw
          // needs the view model.
          if (!alive.expired()) redraw();
          services.showStatus(false, errorMessage(error));
          subscriber.sendError(error);
        },
        [this, alive, services, flag, news, subscriber] {
          // An uncollected article leaves the collected list only once the service has accepted
          // it, so a failure needs no row put back.
          if (!alive.expired() && !flag && isCollectList_) {
            auto row = std::find_if(newsList_.begin(), newsList_.end(),
                                    [&](const auto& item) { return item && item->newsId() == news->newsId(); });
            if (row != newsList_.end()) newsList_.erase(row);
          }
          if (!alive.expired()) redraw();
          // This list hears its own announcement too; followCollect then finds the row already
          // updated or gone.
          if (services.hub) services.hub->newsCollect().sendNext(news);
          services.showStatus(true, flag ? "收藏成功" : "取消收藏成功");
          subscriber.sendCompleted();
        });
    requests_ += sent;
    return sent;
  });
}

void QKLNewsListViewModel::followCollect(const std::shared_ptr<QKLNews>& news) {
  if (!news) return;
  // Matched by id, because the announced record may be another object for the same article. A
  // newly collected article that has no row here is not added.
  auto row = std::find_if(newsList_.begin(), newsList_.end(),
                          [&](const auto& item) { return item && item->newsId() == news->newsId(); });
  if (row != newsList_.end()) {
    (*row)->setIsCollected(news->isCollected());
    if (isCollectList_ && !news->isCollected()) newsList_.erase(row);
  }
  redraw();
}

void QKLNewsListViewModel::redraw() {
  // Before the first load ends there is nothing to redraw: an empty tip now would be wrong.
  if (std::optional<bool> value = hasMore_.value()) hasMore_.setValue(value);
}

}  // namespace qkl
