/*
 * Runs a web page as a screen of the client: it builds the view, toolbar and progress bar,
 * attaches the message bridge and the request interceptor, and loads the stored address. Page asks
 * shouldStartLoad() about navigations, which also saves a picture of the page being left;
 * SwipeFilter turns an edge drag into a start, distance updates and an end, sharing isSwipingBack_
 * with layout. Image selection goes from sheet to picker to crop screen to stored file, with one
 * pending callback as its state. loadView() must run before viewDidLoad().
 */
#include "web/screens/QKLWebBrowser.h"

#include <QBuffer>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include "common/LinkNavigator.h"
#include "common/NewsCommentHost.h"
#include "common/PhotoPicker.h"
#include "common/screens/CropViewController.h"
#include "common/screens/PhotoSourceSheet.h"
#include "common/screens/PickedPhoto.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationController.h"
#include "web/WebFileRegistry.h"
#include "web/screens/QKLJSBridge.h"
#include "web/screens/QKLOpenPlatformInterceptor.h"
#include "web/screens/QKLWebEmptyDataView.h"
#include "web/screens/QKLWebProfile.h"

namespace qkl {
namespace {

// Measured from the left edge of the web view: a press at x = 50 can begin the back drag, one at
// 51 cannot.
constexpr int kEdgeZone = 50;
constexpr int kSnapshotOffset = 60;
constexpr int kSwipeMillis = 200;
constexpr int kToolbarHeight = 44;
constexpr int kMaxImageSide = 1024;
// A goal, not a limit: encodeSelectedImage() keeps its last attempt even if that is larger.
constexpr int kImageBytesGoal = 512000;

}  // namespace

// Passes the page's navigation decisions and certificate questions to the browser.
class QKLWebBrowser::Page final : public QWebEnginePage {
 public:
  Page(QKLWebBrowser* browser, QObject* parent) : QWebEnginePage(QKLWebProfile::shared(), parent), browser_(browser) {
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
      auto copy = error;
      if (QKLWebProfile::accepts(copy)) {
        copy.acceptCertificate();
      } else {
        copy.rejectCertificate();
      }
    });
  }
  // After this, acceptNavigationRequest() no longer calls into the browser, which is destroyed
  // before the page is.
  void forget() { browser_ = nullptr; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    return browser_ == nullptr || browser_->shouldStartLoad(url, type, isMainFrame);
  }

 private:
  QKLWebBrowser* browser_;
};

// The drag on the page that slides it back over the snapshot of the page before.
class QKLWebBrowser::SwipeFilter final : public QObject {
 public:
  SwipeFilter(QKLWebBrowser* browser, QObject* parent) : QObject(parent), browser_(browser) {}
  void watch(QObject* target) {
    // A child may be reported again, for instance after reparenting. The guarded pointers turn
    // null on deletion, so a new object at an old address is not mistaken for a watched one.
    if (target == nullptr || watched_.contains(target)) return;
    watched_.append(target);
    target->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
        // Mouse events go to the engine's inner widgets rather than to the view, and those can
        // appear after the view was set up, so new children are watched too.
        watch(static_cast<QChildEvent*>(event)->child());
        return false;
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The event may come from a child with its own coordinates, so the press is mapped to the
        // web view before it is compared with the edge zone. It is still passed on, which leaves
        // ordinary clicks near the edge working.
        const QPoint at = browser_->webView_->mapFromGlobal(mouse->globalPosition().toPoint());
        tracking_ = mouse->button() == Qt::LeftButton && at.x() <= kEdgeZone;
        startX_ = mouse->globalPosition().x();
        return false;
      }
      case QEvent::MouseMove: {
        if (!tracking_) return false;
        const double distance = static_cast<QMouseEvent*>(event)->globalPosition().x() - startX_;
        if (!browser_->isSwipingBack_) {
          // The first move decides: without a step to the right the gesture is given up until the
          // next press. Once a swipe runs, moving back to the left no longer cancels it.
          if (distance <= 0) {
            tracking_ = false;
            return false;
          }
          browser_->startPopSnapshotView();
          if (!browser_->isSwipingBack_) {
            tracking_ = false;
            return false;
          }
        }
        browser_->popSnapShotViewWithPanGestureDistance(distance);
        return true;
      }
      case QEvent::MouseButtonRelease:
        if (!tracking_) return false;
        tracking_ = false;
        if (browser_->isSwipingBack_) {
          browser_->endPopSnapShotView();
          return true;
        }
        // A press in the zone without a drag was a plain click, so its release goes to the page.
        return false;
      default:
        return false;
    }
  }

 private:
  QKLWebBrowser* browser_;
  QList<QPointer<QObject>> watched_;
  bool tracking_ = false;
  double startX_ = 0;
};

QKLWebBrowser::QKLWebBrowser(std::string url) { setUrl(url); }

QKLWebBrowser::~QKLWebBrowser() {
  wxPayObservation_.dispose();
  if (webView_ != nullptr) {
    // The view goes after this object: nothing it reports on its way out may reach the browser.
    if (auto* page = dynamic_cast<Page*>(webView_->page())) {
      page->forget();
      // The handlers made in loadView() capture this and use the view as their context, so cutting
      // what the page and the view send to the view removes them.
      QObject::disconnect(page, nullptr, webView_, nullptr);
    }
    QObject::disconnect(webView_, nullptr, webView_, nullptr);
  }
  // The page, its interceptor and its bridge go with the view; the answer of a pending image
  // selection has no page left to go to.
}

void QKLWebBrowser::setUrl(const std::string& url) { url_ = QUrl(QString::fromStdString(url)); }

void QKLWebBrowser::loadPageAddress(const std::string& url) {
  setUrl(url);
  // Before the view exists the address is only kept, and viewDidLoad() loads it later. An empty or
  // invalid address leaves the current page in place.
  if (webView_ && url_.isValid() && !url_.isEmpty()) webView_->load(url_);
}

void QKLWebBrowser::setBgColor(const QColor& color) {
  QWidget* root = view();
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, color);
  root->setPalette(palette);
  root->setAutoFillBackground(true);
}

void QKLWebBrowser::loadView() {
  auto* root = new QWidget;
  root_ = root;
  // Read before the page can report a title: a title present now is the creator's and locks out
  // the page's own.
  titleFixed_ = !title().empty();
  pageArea_ = new QWidget(root);
  webView_ = new QWebEngineView(pageArea_);
  auto* page = new Page(this, webView_);
  webView_->setPage(page);
  progress_ = new QProgressBar(root);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(2);
  progress_->setStyleSheet(QStringLiteral("QProgressBar { border: 0; background: transparent; }"
                                          "QProgressBar::chunk { background: #39b54a; }"));
  progress_->hide();
  toolbar_ = new QWidget(root);
  toolbar_->setStyleSheet(QStringLiteral("background: #f7f7f7; border-top: 1px solid #d9d9d9;"));
  auto* bar = new QHBoxLayout(toolbar_);
  bar->setContentsMargins(16, 0, 16, 0);
  auto makeButton = [this, bar](const QString& title, std::function<void()> action) {
    auto* button = new QPushButton(title, toolbar_);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #39b54a; border: 0; font-size: 16px; }"
                                         "QPushButton:disabled { color: #b6e4b8; }"));
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    bar->addWidget(button);
    return button;
  };
  makeButton(QStringLiteral("后退"), [this] { webView_->back(); });
  makeButton(QStringLiteral("前进"), [this] { webView_->forward(); });
  makeButton(QStringLiteral("刷新"), [this] { reloadOrStop(); });
  toolbar_->setVisible(!navigationButtonsHidden_);
  QObject::connect(webView_, &QWebEngineView::loadStarted, webView_, [this] {
    progress_->setValue(0);
    progress_->show();
    didStartLoad();
  });
  QObject::connect(webView_, &QWebEngineView::loadProgress, webView_, [this](int value) { progress_->setValue(value); });
  QObject::connect(webView_, &QWebEngineView::loadFinished, webView_, [this](bool ok) {
    progress_->hide();
    didFinishLoad(ok);
  });
  QObject::connect(page, &QWebEnginePage::loadingChanged, webView_, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) didFailLoad(info.errorCode());
  });
  // A title given by the creator stays; otherwise the bar shows the page's own title.
  QObject::connect(page, &QWebEnginePage::titleChanged, webView_, [this](const QString& title) {
    // Titles that arrive after a failed load are ignored until the next load clears
    // lastLoadFailed_, so an error page cannot rename the screen.
    if (!titleFixed_ && !title.isEmpty() && !lastLoadFailed_) setTitle(title.toStdString());
  });
  setView(root);
}

void QKLWebBrowser::viewDidLoad() {
  initJSBridge();
  webView_->page()->setUrlRequestInterceptor(
      new QKLOpenPlatformInterceptor(QKLWebProfile::environment(), webView_->page()));
  // With strong captures the browser and the items and observer it holds would keep each other
  // alive. The weak pointer also turns a late tap or notification into no action.
  std::weak_ptr<ViewController> weak = weak_from_this();
  closeButtonItem_ = BarButtonItem::withTitle("关闭", [weak] {
    if (auto self = std::static_pointer_cast<QKLWebBrowser>(weak.lock())) self->close();
  });
  backButtonItem_ = BarButtonItem::withTitle("返回", [weak] {
    if (auto self = std::static_pointer_cast<QKLWebBrowser>(weak.lock())) self->goBack();
  });
  backButtonItem_->imageName = "nav_back";
  navigationItem()->setLeftBarButtonItems({backButtonItem_});
  auto* swipe = new SwipeFilter(this, webView_);
  swipe->watch(webView_);
  for (QObject* child : webView_->children()) swipe->watch(child);
  wxPayObservation_ = NotificationCenter::defaultCenter().addObserver(
      QKLJSBridgeHandlers::kWXPayReturn, [weak](const Notification& note) {
        auto self = std::static_pointer_cast<QKLWebBrowser>(weak.lock());
        if (!self || self->bridge_ == nullptr) return;
        const auto code = note.userInfo.find("errCode");
        // Types are checked first because any_cast throws on a mismatch. Without an int32_t
        // errCode the notification is dropped; a missing or differently typed errStr only leaves
        // the text unset.
        if (code == note.userInfo.end() || code->second.type() != typeid(int32_t)) return;
        std::optional<std::string> text;
        if (const auto found = note.userInfo.find("errStr");
            found != note.userInfo.end() && found->second.type() == typeid(std::string)) {
          text = std::any_cast<std::string>(found->second);
        }
        self->bridge_->handlers().deliverWXPayResult(std::any_cast<int32_t>(code->second), text);
      });
  if (url_.isValid() && !url_.isEmpty()) webView_->load(url_);
}

void QKLWebBrowser::initJSBridge() {
  if (bridge_ != nullptr) return;
  // shared_from_this() needs the browser to be owned by a shared_ptr already, so this cannot run
  // from the constructor. The bridge holds the host weakly and does not prolong the browser's
  // life.
  auto host = std::dynamic_pointer_cast<QKLJSBridgeHost>(shared_from_this());
  auto handlers = std::make_unique<QKLJSBridgeHandlers>(QKLWebProfile::environment(), QKLWebProfile::paymentApps(),
                                                        NotificationCenter::defaultCenter(), "qkl");
  bridge_ = new QKLJSBridge(webView_->page(), host, std::move(handlers));
}

void QKLWebBrowser::viewDidLayoutSubviews() { layoutPage(); }

void QKLWebBrowser::layoutPage() {
  if (root_ == nullptr) return;
  // With the toolbar shown, a root 600 high gives a page area of 556 and a toolbar starting at y =
  // 556; hidden, the page gets all 600.
  const int toolbarHeight = navigationButtonsHidden_ ? 0 : kToolbarHeight;
  const QRect area(0, 0, root_->width(), root_->height() - toolbarHeight);
  pageArea_->setGeometry(area);
  // During a swipe the drag or its closing animation owns the view's position, and setting the
  // geometry here would throw it back to x = 0.
  if (!isSwipingBack_) webView_->setGeometry(0, 0, area.width(), area.height());
  progress_->setGeometry(0, 0, root_->width(), 2);
  progress_->raise();
  toolbar_->setGeometry(0, area.height(), root_->width(), toolbarHeight);
}

void QKLWebBrowser::setNavigationButtonsHidden(bool hidden) {
  navigationButtonsHidden_ = hidden;
  if (toolbar_ == nullptr) return;
  toolbar_->setVisible(!hidden);
  layoutPage();
}

void QKLWebBrowser::setNavigationBarTitle(const std::string& title) {
  titleFixed_ = true;
  setTitle(title);
}

void QKLWebBrowser::viewDidAppear(bool) {
  const char* event = webType_ == 1 ? "20801_01" : webType_ == 2 ? "40500_01" : nullptr;
  if (event != nullptr) {
    if (auto recorder = StatisticRecorder::shared()) recorder->event(event, {});
  }
}

void QKLWebBrowser::viewDidDisappear(bool) {}

bool QKLWebBrowser::isRootViewController() const {
  auto* nav = navigationController();
  return nav != nullptr && !nav->viewControllers().empty() && nav->viewControllers().front().get() == this;
}

// Inside a presented navigation controller only the first screen counts as presented, since later
// ones are left by a pop. Otherwise the browser's own presenter decides.
bool QKLWebBrowser::isPresentedModally() const {
  auto* nav = navigationController();
  if (nav != nullptr && nav->presentingViewController() != nullptr) return isRootViewController();
  return presentingViewController() != nullptr;
}

void QKLWebBrowser::close() {
  if (auto* nav = navigationController(); nav != nullptr && !isRootViewController()) nav->popViewController(true);
}

// Tries three ways back in order: the page's history, a pop from the navigation controller, then
// dismissal. For example, the second screen in a presented navigation controller is popped, while
// its first screen is dismissed with dismissCompletion_.
void QKLWebBrowser::goBack() {
  if (webView_ != nullptr && webView_->history()->canGoBack()) {
    webView_->back();
    return;
  }
  auto* nav = navigationController();
  if (!isPresentedModally() || (nav != nullptr && !isRootViewController())) {
    if (nav != nullptr) nav->popViewController(true);
    return;
  }
  dismissViewController(true, dismissCompletion_);
}

// Once the page has history, going back steps through pages instead of leaving the screen, so a
// close button joins the back button. Later calls find it there and leave the items alone.
void QKLWebBrowser::updateNavigationLeftBarButtonItems() {
  if (webView_ == nullptr || !webView_->history()->canGoBack()) return;
  const auto& items = navigationItem()->leftBarButtonItems();
  if (std::find(items.begin(), items.end(), closeButtonItem_) == items.end()) {
    navigationItem()->setLeftBarButtonItems({backButtonItem_, closeButtonItem_});
  }
}

// Returning false stops the navigation, true lets the engine proceed. Frames inside the page pass
// before the other checks, so from here they can neither open a client screen nor add a snapshot.
bool QKLWebBrowser::shouldStartLoad(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
  if (!isMainFrame) return true;
  if (url.scheme().compare(QStringLiteral("qkl"), Qt::CaseInsensitive) == 0) {
    // An internal link: the client opens its own screen instead of loading it in the page. A
    // page may open screens only when it is one of the service's own; a server's redirect never.
    const QString page = webView_ != nullptr ? webView_->page()->url().toString(QUrl::FullyEncoded) : QString();
    const bool byClient = type == QWebEnginePage::NavigationTypeTyped;
    const bool allowed = type != QWebEnginePage::NavigationTypeRedirect &&
                         (byClient || QKLWebProfile::environment()->isTrustedPage(page.toStdString()));
    if (!allowed) {
      QKL_LOG_WARNING("app link refused from page {}",
                      QUrl(page).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                          .toString()
                          .toStdString());
    } else if (auto navigator = LinkNavigator::sharedNavigator()) {
      navigator->openURL(url.toString().toStdString());
    }
    return false;
  }
  QKL_LOG_INFO("web page: {}", url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                                   .toString()
                                   .toStdString());
  updateNavigationLeftBarButtonItems();
  // The picture must be taken now, while the page being left is still on screen. Reloads and
  // history steps add none, as they do not move on to a new page.
  if (type == QWebEnginePage::NavigationTypeLinkClicked || type == QWebEnginePage::NavigationTypeFormSubmitted) {
    pushCurrentSnapshotViewWithRequest(url);
  }
  return true;
}

void QKLWebBrowser::didStartLoad() {
  lastLoadFailed_ = false;
  updateNavigationLeftBarButtonItems();
}

void QKLWebBrowser::didFinishLoad(bool) { updateNavigationLeftBarButtonItems(); }

bool QKLWebBrowser::isOfflineError(int errorCode) {
  switch (errorCode) {
    case -7:    // timed out
    case -118:  // connection timed out
    case -106:  // internet disconnected
    case -105:  // name not resolved
    case -137:  // name resolution failed
      return true;
    default:
      return false;
  }
}

void QKLWebBrowser::didFailLoad(int errorCode) {
  lastLoadFailed_ = true;
  updateNavigationLeftBarButtonItems();
  // The retry view is limited to connection failures with no page to go back to; in other cases
  // the engine's own result stays in place.
  if (webView_->history()->canGoBack() || !isOfflineError(errorCode)) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  QKLWebEmptyDataView::initWithErrorInfo(
      QStringLiteral("加载失败"),
      [weak](QKLWebEmptyDataView* view) {
        auto self = std::static_pointer_cast<QKLWebBrowser>(weak.lock());
        // The callback receives the view it is about to remove, so deletion waits for the event
        // loop. The view goes even if the browser is already gone; only the reload needs the
        // browser.
        view->hide();
        view->deleteLater();
        if (self) self->reloadOrStop();
      },
      pageArea_);
}

std::vector<QKLWebEmptyDataView*> QKLWebBrowser::errorViews() const {
  std::vector<QKLWebEmptyDataView*> views;
  if (pageArea_ == nullptr) return views;
  for (auto* view : pageArea_->findChildren<QKLWebEmptyDataView*>(Qt::FindDirectChildrenOnly)) {
    // Visibility is tested relative to the page area, so a shown view counts even while the whole
    // screen is hidden, and one that was hidden and awaits deletion does not.
    if (view->isVisibleTo(pageArea_)) views.push_back(view);
  }
  return views;
}

// A running load is stopped; a view without history or address loads the stored one, as after a
// failed first load there may be nothing to reload; otherwise the current page is reloaded.
void QKLWebBrowser::reloadOrStop() {
  auto* page = webView_->page();
  if (page->isLoading()) {
    webView_->stop();
  } else if (webView_->history()->count() == 0 || webView_->url().isEmpty()) {
    webView_->load(url_);
  } else {
    webView_->reload();
  }
}

void QKLWebBrowser::pushCurrentSnapshotViewWithRequest(const QUrl& request) {
  const QString address = request.toString();
  if (request.isEmpty() || address == QStringLiteral("about:blank")) return;
  if (!snapShotsArray_.empty() && snapShotsArray_.back().request == request) return;
  snapShotsArray_.push_back({request, webView_->grab()});
}

// Builds three layers: the snapshot at the bottom, a dim sheet over it, the live page on top. It
// declines while a swipe runs or without history, and SwipeFilter reads isSwipingBack_ to learn
// whether it began.
void QKLWebBrowser::startPopSnapshotView() {
  if (isSwipingBack_ || !webView_->history()->canGoBack()) return;
  isSwipingBack_ = true;
  swipeDistance_ = 0;
  const int w = pageArea_->width();
  const int h = pageArea_->height();
  auto* shadow = new QGraphicsDropShadowEffect(webView_);
  shadow->setColor(QColor(0, 0, 0, 191));
  shadow->setOffset(3, 3);
  shadow->setBlurRadius(5);
  webView_->setGraphicsEffect(shadow);
  webView_->setGeometry(0, 0, w, h);
  auto* dim = new QWidget(pageArea_);
  dim->setGeometry(0, 0, w, h);
  dim->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 77);"));
  swipingBackgroundView_ = dim;
  // History can exist with no snapshot, for instance after loadPageAddress() replaced a page; the
  // live page then slides over the dim sheet alone.
  if (!snapShotsArray_.empty()) {
    auto* snapshot = new QWidget(pageArea_);
    snapshot->setGeometry(-kSnapshotOffset, 0, w, h);
    auto* image = new QWidget(snapshot);
    image->setGeometry(0, 0, w, h);
    QPalette palette;
    palette.setBrush(QPalette::Window, snapShotsArray_.back().snapShotView);
    image->setPalette(palette);
    image->setAutoFillBackground(true);
    prevSnapShotView_ = snapshot;
    snapshot->show();
    snapshot->lower();
  }
  dim->show();
  dim->stackUnder(webView_);
  webView_->raise();
}

// The page follows the pointer while the snapshot and the dimming change in proportion. With a
// width of 400 and a distance of 100, the snapshot goes to -60 * 300 / 400 = -45 and the alpha to
// 77 * 0.75, cut to 57.
void QKLWebBrowser::popSnapShotViewWithPanGestureDistance(double distance) {
  if (!isSwipingBack_ || distance <= 0) return;
  swipeDistance_ = distance;
  const double w = pageArea_->width();
  webView_->move(static_cast<int>(distance), 0);
  if (prevSnapShotView_ != nullptr) prevSnapShotView_->move(static_cast<int>(-kSnapshotOffset * (w - distance) / w), 0);
  if (swipingBackgroundView_ != nullptr) {
    const int alpha = static_cast<int>(77 * std::max(0.0, (w - distance) / w));
    swipingBackgroundView_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, %1);").arg(alpha));
  }
}

void QKLWebBrowser::endPopSnapShotView() {
  if (!isSwipingBack_) return;
  // Mouse input is ignored until the animation ends, so no new drag can start on a view that is
  // still moving.
  root_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  // The halving below is in whole numbers: for a width of 375 the half is 187, so x = 188 gives
  // 375 and completes, while x = 187 gives 374 and slides back.
  const int w = pageArea_->width();
  // The page's centre at or beyond the right edge: dragged by at least half the width.
  const bool completes = webView_->x() + w / 2 >= w;
  auto* animation = new QPropertyAnimation(webView_, "pos", webView_);
  animation->setDuration(kSwipeMillis);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  animation->setEndValue(QPoint(completes ? w : 0, 0));
  // The history step starts along with the animation, so the earlier page can load while the view
  // slides out.
  if (completes) webView_->back();
  std::weak_ptr<ViewController> weak = weak_from_this();
  QObject::connect(animation, &QPropertyAnimation::finished, webView_, [weak, completes] {
    auto self = std::static_pointer_cast<QKLWebBrowser>(weak.lock());
    if (!self) return;
    self->webView_->move(0, 0);
    self->webView_->setGraphicsEffect(nullptr);
    // The picture is used up only by a completed swipe; after a cancelled one the page it shows is
    // still the one before.
    if (completes && !self->snapShotsArray_.empty()) self->snapShotsArray_.pop_back();
    self->root_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (self->prevSnapShotView_ != nullptr) self->prevSnapShotView_->deleteLater();
    if (self->swipingBackgroundView_ != nullptr) self->swipingBackgroundView_->deleteLater();
    // Cleared last: until here layoutPage() leaves the view's position alone and a second swipe
    // cannot start.
    self->isSwipingBack_ = false;
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Image selection.

void QKLWebBrowser::selectLocalImage(Answer answer) {
  // The answer is held here across the screens that follow; cancelSelectLocalPhoto() or
  // answerSelectedImage() takes it out and calls it.
  selectLocalPhotoResponseCallBack_ = std::move(answer);
  showSelectLocalActionSheet();
}

void QKLWebBrowser::showSelectLocalActionSheet() {
  auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Without a picker the sheet offers only cancelling, which still gives the page an answer.
  if (picker_) {
    sheet->addAction({"从手机相册选择", AlertActionStyle::kDefault, [weak] {
                        auto self = std::static_pointer_cast<QKLWebBrowser>(weak.lock());
                        if (!self || self->presentedViewController() != nullptr) return;
                        self->picker_->pickPhotos(1, [weak](std::vector<std::filesystem::path> paths) {
                          auto self = std::static_pointer_cast<QKLWebBrowser>(weak.lock());
                          if (!self) return;
                          if (paths.empty()) {
                            self->cancelSelectLocalPhoto();
                            return;
                          }
                          QString why;
                          const QImage image = readPickedPhoto(paths.front(), QSize(), Qt::KeepAspectRatio, &why);
                          if (image.isNull()) {
                            QKL_LOG_WARNING("picked photo not readable: {}", why.toStdString());
                            auto alert = AlertController::alertController(
                                "提示", PhotoSourceSheet::kUnreadableMessage + ("\n" + paths.front().filename().string()),
                                AlertControllerStyle::kAlert);
                            alert->addAction({"确定", AlertActionStyle::kCancel, {}});
                            self->presentViewController(alert, true);
                          }
                          // An unreadable photo comes here too: presentCropScreen() sees the null
                          // image and sends the page a failure.
                          self->presentCropScreen(image);
                        });
                      }});
  }
  sheet->addAction({"取消", AlertActionStyle::kCancel, [weak] {
                      if (auto self = std::static_pointer_cast<QKLWebBrowser>(weak.lock())) self->cancelSelectLocalPhoto();
                    }});
  presentViewController(sheet, true);
}

void QKLWebBrowser::presentCropScreen(const QImage& photo) {
  if (photo.isNull()) {
    cancelSelectLocalPhoto();
    return;
  }
  auto crop = std::make_shared<CropViewController>();
  crop->setFreeCrop(true);
  crop->setEditImage(Image::fromImage(photo));
  crop->setDelegate(std::shared_ptr<CropViewControllerDelegate>(shared_from_this(), this));
  presentViewController(crop, true);
  // A refused presentation would leave the page waiting.
  if (presentedViewController() != crop.get()) cancelSelectLocalPhoto();
}

void QKLWebBrowser::cropViewControllerDidCropToImage(CropViewController& crop, const Image& image, QRect, int) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The answer waits until the crop screen has been dismissed. The image is captured by value,
  // since the reference may not outlive this call.
  crop.dismissViewController(true, [weak, image] {
    if (auto self = std::static_pointer_cast<QKLWebBrowser>(weak.lock())) {
      self->answerSelectedImage(image.toImage(image.size(), 1));
    }
  });
}

void QKLWebBrowser::cropViewControllerDidCancel(CropViewController& crop) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  crop.dismissViewController(true, [weak] {
    if (auto self = std::static_pointer_cast<QKLWebBrowser>(weak.lock())) self->cancelSelectLocalPhoto();
  });
}

// The callback is moved out and cleared before it runs, so it answers once, and a selection
// started from inside the answer keeps its own callback. With nothing pending the call has no
// effect.
void QKLWebBrowser::cancelSelectLocalPhoto() {
  if (!selectLocalPhotoResponseCallBack_) return;
  auto answer = std::move(selectLocalPhotoResponseCallBack_);
  selectLocalPhotoResponseCallBack_ = nullptr;
  answer(QKLJSBridgeHandlers::failure());
}

QByteArray QKLWebBrowser::encodeSelectedImage(const QImage& source) {
  QImage image = source;
  // The longer side becomes 1024 and the other follows: 4000 x 3000 gives 1024 x 768. The 64-bit
  // product avoids overflow, and the minimum of 1 matters for thin pictures: 5000 x 2 would
  // otherwise get a height of 0.
  if (image.width() > kMaxImageSide || image.height() > kMaxImageSide) {
    const bool wide = image.width() >= image.height();
    const int w = wide ? kMaxImageSide : static_cast<int>(static_cast<int64_t>(image.width()) * kMaxImageSide / image.height());
    const int h = wide ? static_cast<int>(static_cast<int64_t>(image.height()) * kMaxImageSide / image.width()) : kMaxImageSide;
    image = image.scaled(std::max(1, w), std::max(1, h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QByteArray data;
  // Tries quality 60, 40 and 20 and stops at the first result within 512000 bytes; if none fits,
  // the one at 20 is returned. An image that yields no data leaves the array empty, which
  // answerSelectedImage() treats as a failure.
  for (int quality = 60; quality >= 20; quality -= 20) {
    data.clear();
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    if (data.size() <= kImageBytesGoal) break;
  }
  return data;
}

void QKLWebBrowser::answerSelectedImage(const QImage& image) {
  const QByteArray data = encodeSelectedImage(image);
  const std::string name = WebFileRegistry::makeName("crop_photo_", ".jpg");
  const QString path =
      QDir(imageDirectory_.isEmpty() ? QDir::tempPath() : imageDirectory_).filePath(QString::fromStdString(name));
  QFile file(path);
  // NewOnly refuses to write over an existing file, and the flush makes a buffered write error
  // show up in this test.
  const bool written = !data.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                       file.write(data) == data.size() && file.flush();
  file.close();
  if (!written) {
    // The page would otherwise wait for an answer that never comes.
    QKL_LOG_WARNING("selected image not stored: {}", file.errorString().toStdString());
    QFile::remove(path);
    cancelSelectLocalPhoto();
    return;
  }
  // Registered before the answer, so the name is already known when the page asks for the address
  // it receives.
  WebFileRegistry::shared().add(name, path.toStdString());
  if (!selectLocalPhotoResponseCallBack_) return;
  auto answer = std::move(selectLocalPhotoResponseCallBack_);
  selectLocalPhotoResponseCallBack_ = nullptr;
  answer(QKLJSBridgeHandlers::success({{"filePath", "qkl://" + name}}));
}

bool QKLWebBrowser::showNewsComment() {
  // Only a page inside an article screen can open its comments; any other page gets false.
  for (ViewController* parent = parentViewController(); parent != nullptr; parent = parent->parentViewController()) {
    if (auto* host = dynamic_cast<NewsCommentHost*>(parent)) {
      host->showNewsComment();
      return true;
    }
  }
  return false;
}

void QKLWebBrowser::callPageHandler(const std::string& name, const nlohmann::json& data) {
  // The bridge exists only from viewDidLoad() on; a call made earlier is dropped.
  if (bridge_ != nullptr) bridge_->callHandler(QString::fromStdString(name), data);
}

}  // namespace qkl
