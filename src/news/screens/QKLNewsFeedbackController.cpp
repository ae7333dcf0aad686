/*
 * Lets the reader send a question to the editors and leaves the screen once it is accepted. Each
 * edit is checked before it is applied, to switch the send button on or off. Sending covers the
 * screen with a progress overlay, and success starts a half-second pause, with touches blocked,
 * before the screen is popped. Callbacks test the alive_ token because the request and the timer
 * may end after the screen is gone.
 */
#include "news/screens/QKLNewsFeedbackController.h"

#include <QTimer>

#include "common/screens/ProgressOverlay.h"
#include "common/screens/UIColorHexColors.h"
#include "foundation/ErrorReason.h"
#include "ui/BarButtonItem.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TextView.h"
#include "ui/View.h"

namespace qkl {
namespace {

constexpr const char* kPageEvent = "news_page_ask_page";

}  // namespace

QKLNewsFeedbackController::~QKLNewsFeedbackController() {
  *alive_ = false;
  // The text view belongs to the view tree and may outlive this object, so it must not keep
  // calling it as delegate.
  if (textView_) textView_->setDelegate(nullptr);
}

std::string QKLNewsFeedbackController::tipsText(const std::string& appName) {
  return "请写下您感兴趣的话题，" + appName +
         "小编将认真筛选出大家最关心的问题，作为后续文章的主题与大家一起探讨。由于参与人数过多，您提交的话题可能无法回复，敬请谅解。";
}

void QKLNewsFeedbackController::loadView() {
  root_ = new View;
  root_->setBackgroundColor(colorWithRGB(0xF2F2F2));
  textView_ = new GrowingTextView(root_);
  textView_->setMinHeight(160);
  textView_->setMaxNumberOfLines(8);
  textView_->setBackgroundColor(Qt::white);
  tips_ = new Label(root_);
  tips_->setTextFont(systemFont(13));
  tips_->setTextColor(colorWithRGB(0x999999));
  tips_->setNumberOfLines(0);
  root_->setLayoutBlock([this](View&) { layout(); });
  setView(root_);
}

void QKLNewsFeedbackController::viewDidLoad() {
  setTitle("问问小编");
  setHidesBottomBarWhenPushed(true);
  viewModel_ = std::make_shared<QKLNewsFeedbackViewModel>(services_.model);
  textView_->setPlaceholder(kPlaceholder);
  textView_->internalTextView()->setAccessibleName(QString::fromUtf8(kPlaceholder));
  textView_->setDelegate(this);
  std::weak_ptr<bool> alive = alive_;
  sendItem_ = BarButtonItem::withTitle("发送", [this, alive] {
    if (!alive.expired()) send();
  });
  // Besides switching the button off for the empty field, this first call is what puts it into the
  // navigation bar; sendItem_ must exist by then.
  setSendEnabled(false);
  tips_->setText(tipsText(services_.appName));
  layout();
}

void QKLNewsFeedbackController::layout() {
  if (!root_) return;
  const int width = root_->width();
  // The field spans y 12 to 172, and the tips start at 184, another 12 below. A root 320 wide
  // leaves 296 for both.
  textView_->setGeometry(12, 12, width - 24, 160);
  // The height limit of a million is in effect none, so the label reports what all its wrapped
  // lines need at this width.
  const double height = tips_->sizeThatFits(QSizeF(width - 24, 1e6)).height();
  // The cast drops the fraction and the 2 makes up for it: 35.6 becomes 35, then 37, so the last
  // line is not cut.
  tips_->setGeometry(12, 184, width - 24, static_cast<int>(height) + 2);
}

void QKLNewsFeedbackController::setSendEnabled(bool enabled) {
  // The bar reads an item when it is set, so a changed item is set again.
  sendItem_->enabled = enabled;
  navigationItem()->setRightBarButtonItem(sendItem_);
}

// Called before the edit takes effect, so the coming text is worked out here. Deleting both
// letters of "ab" (location 0, length 2, empty replacement) gives an empty string and turns
// sending off. Spaces count as text, and no edit is refused.
bool QKLNewsFeedbackController::shouldChangeText(GrowingTextView& view, int location, int length, const QString& replacement) {
  QString next = QString::fromStdString(view.text());
  next.replace(location, length, replacement);
  setSendEnabled(!next.isEmpty());
  return true;
}

void QKLNewsFeedbackController::send() {
  services_.model.record("news_page_ask_page_confirmBtn_clicked");
  // The overlay takes every touch while it shows, so the question cannot go twice.
  ProgressOverlay::showLoadingWithTip(QStringLiteral("发表中..."));
  std::weak_ptr<bool> alive = alive_;
  NewsServices model = services_.model;
  requests_ += viewModel_->postQuestion(textView_ ? textView_->text() : std::string())
                   .subscribe([](const bool&) {},
                              [model](const Error& error) { model.showStatus(false, errorMessage(error)); },
                              [this, alive, model] {
                                model.showStatus(true, "提交成功");
                                if (alive.expired()) return;
                                NavigationController* navigation = navigationController();
                                // Blocking the navigation view covers the back button too, so the
                                // reader cannot leave by hand just before the automatic pop.
                                QWidget* blocked = navigation ? navigation->view() : view();
                                if (blocked) blocked->setAttribute(Qt::WA_TransparentForMouseEvents, true);
                                QPointer<QWidget> guard = blocked;
                                QTimer::singleShot(500, [this, alive, guard] {
                                  // Touches are restored before the alive test: the navigation
                                  // view may outlive this screen and would otherwise stay deaf to
                                  // the mouse.
                                  if (guard) guard->setAttribute(Qt::WA_TransparentForMouseEvents, false);
                                  if (alive.expired()) return;
                                  // The navigation controller is looked up again, because the
                                  // screen may have left it during the half second.
                                  if (NavigationController* navigation = navigationController()) navigation->popViewController(true);
                                });
                              });
}

void QKLNewsFeedbackController::viewDidAppear(bool) {
  viewModel_->setActive(true);
  // The same event name is passed again in viewDidDisappear, so each start has its matching
  // cancel. Both hooks are optional.
  if (services_.pageEvent) services_.pageEvent(kPageEvent);
}

void QKLNewsFeedbackController::viewDidDisappear(bool) {
  viewModel_->setActive(false);
  if (services_.cancelPageEvent) services_.cancelPageEvent(kPageEvent);
}

}  // namespace qkl
