/*
 * Shows one article as a web page with a comment bar under it. The page opens at once from the
 * record or route values the opener supplied, while the full detail is fetched; the detail then
 * replaces the record and corrects the title, page address and collect button. Those values must
 * be set before the view loads, because viewDidLoad reads them once. news_ holds the collect state
 * and the button mirrors it, whether a change comes from a tap or from the hub. Hub subscriptions
 * live in following_ and the screen's own requests in requests_.
 */
#include "news/screens/QKLNewsController.h"

#include "common/screens/ProgressOverlay.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "news/NewsServices.h"
#include "news/QKLNewsManager.h"
#include "protocol/circle/CircleTypes.h"
#include "protocol/news/NewsTypes.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/View.h"

namespace qkl {
namespace {

// The one getNews error that changes the screen: it shows the deleted tip and empties the
// navigation bar.
constexpr int32_t kArticleGone = 10341;

Button* makeCollectButton(QWidget* parent) {
  auto* button = new Button(parent);
  button->setTitle("收藏");
  button->setTitle("已收藏", ControlState::kSelected);
  button->setTitleFont(systemFont(15));
  button->setTitleColor(colorWithRGB(0x337FA6));
  button->setTitleColor(colorWithRGB(0xF5A623), ControlState::kSelected);
  button->setAccessibleName(QStringLiteral("收藏"));
  button->resize(56, 30);
  return button;
}

}  // namespace

QKLNewsController::~QKLNewsController() {
  *alive_ = false;
  // The browser is shared-owned and may outlive this screen, so it is detached from its parent
  // before the parent goes.
  if (browser_) browser_->removeFromParentViewController();
}

void QKLNewsController::setRouteValue(const std::string& name, const RouteValue& value) {
  // The id is taken only as a 64-bit integer; the same name with a string value matches nothing
  // below and leaves newsId_ at 0.
  if (name == "newsId" && std::holds_alternative<int64_t>(value)) newsId_ = std::get<int64_t>(value);
  if (!std::holds_alternative<std::string>(value)) return;
  const std::string& text = std::get<std::string>(value);
  if (name == "jumpUrl") jumpUrl_ = text;
  if (name == "bannerUrl") bannerUrl_ = text;
  if (name == "newsTitle") newsTitle_ = text;
}

void QKLNewsController::loadView() {
  root_ = new View;
  root_->setBackgroundColor(colorWithRGB(0xF2F2F2));
  root_->setLayoutBlock([this](View&) { layout(); });
  setView(root_);
}

void QKLNewsController::viewDidLoad() {
  // A record passed to setNews wins, and the route values are then not used. Empty strings are
  // skipped, so a link with only an id gives a record with only its id set.
  if (!news_) {
    news_ = std::make_shared<QKLNews>();
    news_->setNewsId(newsId_);
    if (!newsTitle_.empty()) news_->setTitle(newsTitle_);
    if (!bannerUrl_.empty()) news_->setBannerUrl(bannerUrl_);
    if (!jumpUrl_.empty()) news_->setH5Url(jumpUrl_);
  }
  setHidesBottomBarWhenPushed(true);
  viewModel_ = std::make_shared<QKLNewsViewModel>(services_.model, news_);
  setTitle(news_->title().value_or(""));
  // Opens the page without waiting for the detail. If the address is empty nothing opens yet, and
  // the call after getNews makes the page instead.
  showPage(QKLNewsViewModel::pageAddress(news_));

  std::weak_ptr<bool> alive = alive_;
  auto shareItem = BarButtonItem::withTitle("分享", [this, alive] {
    if (!alive.expired()) share();
  });
  // The item makes its button through this function, which reads the collect state at that moment.
  // Until it has run collectButton_ is null, hence the tests wherever the button is used.
  auto collectItem = BarButtonItem::withCustomView(
      [this, alive](QWidget* parent) -> QAbstractButton* {
        Button* button = makeCollectButton(parent);
        if (!alive.expired()) {
          collectButton_ = button;
          button->setSelected(news_->isCollected());
        }
        return button;
      },
      [this, alive] {
        if (!alive.expired()) toggleCollect();
      });
  navigationItem()->setRightBarButtonItems({shareItem, collectItem});

  if (services_.model.hub) {
    following_ += services_.model.hub->newsCollect().signal().subscribeNext([this, alive](const std::shared_ptr<QKLNews>& news) {
      // The hub reports collects of any article; only the one with this screen's id counts. With
      // article 5 open, a collect of article 8 changes nothing here.
      if (alive.expired() || !news || !news_ || news->newsId() != news_->newsId()) return;
      // Record and button change together, because toggleCollect works out its next state from the
      // record.
      news_->setIsCollected(news->isCollected());
      if (collectButton_) collectButton_->setSelected(news->isCollected());
    });
    following_ += services_.model.hub->isLike().signal().subscribeNext([this, alive](const std::shared_ptr<QKLNewsCommentDetail>& like) {
      if (!alive.expired() && like) reloadComment();
    });
    following_ += services_.model.hub->postComment().signal().subscribeNext([this, alive](const std::string& posted) {
      if (!alive.expired() && !posted.empty()) reloadComment();
    });
  }

  commentBar_ = std::make_unique<NewsCommentBar>(
      root_, services_.model.role() == kNewsVisitorRole,
      [this, alive](const std::string& text, bool share, std::function<void(bool)> done) {
        if (alive.expired()) return;
        // The outcome handlers take a copy of the services, so reporting the result needs nothing
        // from this screen.
        NewsServices model = services_.model;
        requests_ += viewModel_->postComment(text, share).subscribe(
            [](const std::shared_ptr<QKLNewsCommentDetail>&) {},
            [model, done](const Error& error) {
              model.showStatus(false, errorMessage(error));
              done(false);
            },
            [model, done] {
              model.showStatus(true, "发表成功");
              done(true);
            });
      });

  requests_ += viewModel_->getNews().subscribe(
      [](const std::shared_ptr<QKLNews>&) {},
      [this, alive](const Error& error) {
        // Other failures are passed over without a message: the page opened from the link stays,
        // with its buttons.
        if (alive.expired() || error.code != kArticleGone) return;
        showTip(root_, QString::fromUtf8(kDeleted), std::nullopt);
        navigationItem()->setRightBarButtonItems({});
      },
      [this, alive] {
        if (alive.expired()) return;
        // Later callbacks read news_ through `this`, so from here on they see the detail and not
        // the record built from the link.
        news_ = viewModel_->news();
        // A link may carry no title (only the article id): the detail's names the screen, and
        // so the time spent on it.
        if (news_->title() && !news_->title()->empty()) setTitle(*news_->title());
        showPage(QKLNewsViewModel::pageAddress(news_));
        if (collectButton_) collectButton_->setSelected(news_->isCollected());
      });
  // The calls to layout made before commentBar_ existed returned early, so the page and the bar
  // get their places here.
  layout();
}

// Creates the browser on the first non-empty address and afterwards only redirects it. If the link
// gave A and the detail gives B, the same browser loads B; if the detail gives A again, nothing
// reloads and the reader keeps their place.
void QKLNewsController::showPage(const std::string& address) {
  if (address.empty()) return;
  // The page opens once; a detail whose address differs from the link's points it there, and
  // one with the same address leaves the page as it is.
  if (browser_) {
    if (address == pageAddress_) return;
    if (auto* page = dynamic_cast<NewsCommentPage*>(browser_.get())) page->loadPageAddress(address);
    pageAddress_ = address;
    return;
  }
  // Without a registered browser the screen goes on without a page. browser_ and pageAddress_ stay
  // unset, so a later call tries again.
  if (!services_.screens || !services_.screens->contains("QKLWebBrowser")) return;
  std::shared_ptr<ViewController> browser = services_.screens->instantiate("QKLWebBrowser");
  auto* page = dynamic_cast<NewsCommentPage*>(browser.get());
  if (!page) return;
  // The address is handed over before view() is called, so the page knows it when its view is
  // first loaded.
  page->setPageAddress(address);
  pageAddress_ = address;
  browser_ = browser;
  addChildViewController(browser_);
  QWidget* pageView = browser_->view();
  pageView->setParent(root_);
  pageView->show();
  // A child added after this screen has appeared missed the parent's appearance calls, so it gets
  // them here. This happens when the first usable address comes only with the detail.
  if (isAppeared()) {
    browser_->beginAppearanceTransition(true, false);
    browser_->endAppearanceTransition();
  }
  layout();
}

void QKLNewsController::layout() {
  // The root's layout block can run before the comment bar is built, and root_ is null before
  // loadView.
  if (!root_ || !commentBar_) return;
  // The bar places itself first and returns the rectangle left over, which the page then fills.
  const QRect room = commentBar_->layout();
  if (browser_ && browser_->isViewLoaded()) browser_->view()->setGeometry(room);
}

void QKLNewsController::reloadComment() {
  // Counted even when there is no page to tell.
  ++reloads_;
  if (auto* page = dynamic_cast<NewsCommentPage*>(browser_.get())) page->reloadComment();
}

void QKLNewsController::showNewsComment() {
  services_.model.record("news_detail_page_allCommentBtn_clicked");
  NavigationController* navigation = navigationController();
  std::shared_ptr<ViewController> comments = services_.instantiate("QKLCommentController");
  if (!navigation || !comments) return;
  // The pushed screen is given the id, the record or both, depending on which interfaces it
  // implements; neither is required.
  if (auto* routed = dynamic_cast<RouteTarget*>(comments.get())) routed->setRouteValue("newsId", RouteValue(news_->newsId()));
  if (auto* holder = dynamic_cast<NewsRecordHolder*>(comments.get())) holder->setNews(news_);
  navigation->pushViewController(comments, true);
}

// Turns the button before the answer and lets the record decide afterwards. From uncollected, a
// tap shows the button selected and sends true; if that fails, news_ still says false and settle
// clears the button again.
void QKLNewsController::toggleCollect() {
  if (!news_ || !viewModel_) return;
  services_.model.record("news_detail_page_collectionBtn_clicked");
  const bool flag = !news_->isCollected();
  if (collectButton_) {
    collectButton_->setSelected(flag);
    collectButton_->setEnabled(false);
  }
  std::weak_ptr<bool> alive = alive_;
  // The button is off while the request runs; a failure gives it the record's state back.
  auto settle = [this, alive] {
    if (alive.expired() || !collectButton_) return;
    collectButton_->setEnabled(true);
    // Runs on success as well, so what the button finally shows is the record's state and not the
    // value sent.
    collectButton_->setSelected(news_->isCollected());
  };
  requests_ += viewModel_->collect(flag).subscribe([](const bool&) {}, [settle](const Error&) { settle(); }, settle);
}

void QKLNewsController::share() {
  if (!news_) return;
  services_.model.record("news_detail_page_shareBtn_clicked");
  // The comment field gives up focus first, so the keyboard is not left up behind the share panel.
  if (commentBar_) commentBar_->resign();
  auto item = std::make_shared<QKLShare>();
  item->setTitle(news_->title());
  item->setSummary(news_->summary());
  item->setCoverURL(news_->bannerUrl());
  item->setShareURL(news_->h5Url());
  item->setJumpUrl("qkl://news?newsId=" + std::to_string(news_->newsId()));
  if (!services_.presentShare) return;
  NavigationController* navigation = navigationController();
  // The panel goes into the widget that contains the navigation view, or into this screen's window
  // when there is none. Both can be missing, and the host passed is then null.
  QWidget* host = navigation && navigation->view() ? navigation->view()->parentWidget() : nullptr;
  if (!host) host = root_ ? root_->window() : nullptr;
  NewsServices model = services_.model;
  // The returned object is kept in shareController_ until the next share replaces it. The callback
  // holds a copy of the services and not `this`, so it can record a choice after the screen has
  // gone.
  shareController_ = services_.presentShare(item, model.role() != kNewsVisitorRole, host, [model](const std::string& target) {
    model.record("news_detail_page_share_item_clicked", {{"type:", target}});
  });
}

void QKLNewsController::viewDidAppear(bool) {
  viewModel_->setActive(true);
  // Paired with stopKeyboardTracking in viewWillDisappear, so the bar does not follow a keyboard
  // opened on another screen.
  if (commentBar_) commentBar_->startKeyboardTracking();
}

void QKLNewsController::viewWillDisappear(bool) {
  if (commentBar_) {
    commentBar_->resign();
    commentBar_->stopKeyboardTracking();
  }
}

void QKLNewsController::viewDidDisappear(bool) { viewModel_->setActive(false); }

}  // namespace qkl
