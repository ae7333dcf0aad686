/*
 * Shows a timed splash picture and leaves it by countdown, skip button or picture tap, all of
 * which end in dismiss(). loadView() builds the widgets, viewDidLoad() fills them from the
 * manager, and the timer runs only between appearing and disappearing. dismiss() acts once: it
 * stops the timer, grabs the picture, hands over to the next interface and then fades the picture
 * out above it.
 */
#include "shell/screens/SplashScreenViewController.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include "shell/SplashScreenManager.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

namespace qkl {
namespace {

// Set by viewDidLoad() even when the manager has no splash to show, and not cleared again.
bool splashShown = false;

std::string skipTitle(int seconds) { return std::to_string(seconds) + "s跳过"; }

// The picture takes taps: a release inside it is a tap.
class TapFilter : public QObject {
 public:
  TapFilter(std::function<void()> tap, QObject* parent) : QObject(parent), tap_(std::move(tap)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) tap_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> tap_;
};

// The splash's last picture laid over what replaced it, fading out and then gone.
void fadeOut(QWidget* window, const QPixmap& picture, const QRect& geometry) {
  auto* cover = new QLabel(window);
  cover->setObjectName(SplashScreenViewController::kFadeName);
  cover->setPixmap(picture);
  cover->setGeometry(geometry);
  // Lets taps through to the new interface during the fade.
  cover->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* effect = new QGraphicsOpacityEffect(cover);
  cover->setGraphicsEffect(effect);
  cover->show();
  cover->raise();
  auto* fade = new QPropertyAnimation(effect, "opacity", cover);
  fade->setDuration(SplashScreenViewController::kFadeMilliseconds);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  // The effect and the animation are children of the cover, so deleting it frees all three.
  QObject::connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
  fade->start();
}

}  // namespace

SplashScreenViewController::SplashScreenViewController(SplashScreenManager& manager, std::function<void()> dismiss)
    : manager_(manager), dismiss_(std::move(dismiss)) {}

SplashScreenViewController::~SplashScreenViewController() = default;

bool SplashScreenViewController::hasShown() { return splashShown; }

void SplashScreenViewController::loadView() {
  auto* view = new QWidget;
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, Qt::white);
  view->setPalette(palette);
  splashImageView_ = new ImageView(view);
  splashImageView_->setContentMode(ContentMode::kScaleAspectFill);
  // The image view owns the filter, so both end together.
  splashImageView_->installEventFilter(new TapFilter([this] { jump(); }, splashImageView_));
  skipButton_ = new Button(view);
  skipButton_->setTitleColor(Qt::white);
  skipButton_->setBackgroundColor(QColor(0, 0, 0, 100));
  skipButton_->setCornerRadius(15);
  QObject::connect(skipButton_, &QAbstractButton::clicked, view, [this] { skip(); });
  countdownTimer_ = new QTimer(view);
  countdownTimer_->setInterval(1000);
  QObject::connect(countdownTimer_, &QTimer::timeout, view, [this] { countDown(); });
  setView(view);
}

void SplashScreenViewController::viewDidLoad() {
  splashInfo_ = manager_.getCurrentSplashInfo();
  if (splashInfo_) {
    // A stored picture is preferred; the URL is loaded only when there is no local path.
    if (auto path = manager_.getCurrentSplashLocalImage()) {
      QImage picture(QString::fromStdString(path->string()));
      if (!picture.isNull()) splashImageView_->setImage(Image::fromImage(picture));
    } else if (splashInfo_->imgUrl()) {
      splashImageView_->setImageURL(manager_.sizedImageUrl(*splashInfo_->imgUrl()));
    }
    manager_.updateLatestShowTimeOfSplashScreenStatusInfoWithId(splashInfo_->splashId());
  }
  splashShown = true;
  bool skippable = splashInfo_ && splashInfo_->isSkip();
  // Without a splash the count starts at 0, so the first tick takes it to -1 and the screen leaves
  // after about one second.
  secondsCountDown_ = splashInfo_ ? splashInfo_->showTime() : 0;
  skipButton_->setVisible(skippable);
  if (skippable) skipButton_->setTitle(skipTitle(secondsCountDown_));
}

void SplashScreenViewController::viewDidLayoutSubviews() {
  QRect bounds = view()->rect();
  splashImageView_->setGeometry(bounds);
  // Keeps 15 clear on the right: a width of 375 puts the 70 wide button at x 290, ending at 360.
  skipButton_->setGeometry(bounds.width() - 15 - 70, 30, 70, 30);
}

void SplashScreenViewController::viewWillAppear(bool) {
  countdownTimer_->stop();
  // Each appearance begins a full one-second interval, but the remaining count is carried over and
  // not reset.
  countdownTimer_->start();
}

void SplashScreenViewController::viewWillDisappear(bool) { countdownTimer_->stop(); }

void SplashScreenViewController::countDown() {
  --secondsCountDown_;
  // With a show time of 3 the titles read 3, 2 and 1, and the third tick dismisses instead of
  // showing 0.
  if (secondsCountDown_ <= 0) {
    dismiss();
    return;
  }
  if (splashInfo_ && splashInfo_->isSkip()) skipButton_->setTitle(skipTitle(secondsCountDown_));
}

void SplashScreenViewController::skip() { dismiss(); }

void SplashScreenViewController::jump() {
  // Without a link a tap does nothing and the countdown goes on.
  if (!splashInfo_ || !splashInfo_->jumpUrl() || splashInfo_->jumpUrl()->empty()) return;
  // Stored before dismiss(), because the callback run there may already build the screen that
  // picks it up.
  manager_.setNeedJumpSplashInfo(splashInfo_);
  dismiss();
}

void SplashScreenViewController::dismiss() {
  // The countdown, a tap and the skip button can each get here, and the handover below may lead
  // back in; only the first call goes on.
  if (dismissed_) return;
  dismissed_ = true;
  // The timer is null if the view was never loaded.
  if (countdownTimer_) countdownTimer_->stop();
  // The splash fades out over the interface that replaces it: its picture is taken now, while
  // it still shows, and laid over the window once the new root is in place.
  QPointer<QWidget> window;
  QPixmap picture;
  QRect geometry;
  // The cover needs a window that survives the splash, so there is no fade when the view is itself
  // the top-level window. Testing isViewLoaded() first keeps view() from being used before there
  // is one.
  if (isViewLoaded() && view()->window() != view() && view()->isVisible()) {
    window = view()->window();
    picture = view()->grab();
    geometry = QRect(view()->mapTo(window, QPoint(0, 0)), view()->size());
  }
  // The main interface replaces this screen, which may end it: nothing below touches `this`.
  auto dismiss = dismiss_;
  // Called through the local copy, since the member would be destroyed in mid-call if the handover
  // deletes this screen.
  if (dismiss) dismiss();
  // The QPointer has gone null if the handover destroyed the window, and the fade is then skipped.
  if (window) fadeOut(window, picture, geometry);
}

}  // namespace qkl
