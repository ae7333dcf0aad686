/*
 * Drops a panel of publishing actions from the top of a host view over a dimmed background, and
 * slides it away again. Showing attaches the view to the host and dismissing detaches it, so one
 * instance can be shown repeatedly. The state of a slide is held in alpha_ and top_: animate
 * changes them step by step, and layoutSubviews turns them into the dimming and the panel's place.
 * A tap on an action starts the dismissal and then runs the matching callback; a tap on the
 * background just dismisses.
 */
#include "chat/screens/QKLSessionListPublishView.h"

#include <QEvent>
#include <QVariantAnimation>

#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr const char* kHomework = "发作业";
constexpr const char* kNotice = "发通知";
constexpr const char* kPerformance = "记表现";
constexpr const char* kContact = "打电话";

}  // namespace

// The view comes back hidden and without a parent, so it belongs to the caller until it is shown
// in a host.
QKLSessionListPublishView* QKLSessionListPublishView::instantiateWithType(int type) {
  auto* view = new QKLSessionListPublishView();
  view->setViewType(type);
  return view;
}

QKLSessionListPublishView::QKLSessionListPublishView(QWidget* parent) : View(parent) {
  setAccessibleName(QStringLiteral("发布菜单"));
  backgroundView_ = new View(this);
  backgroundView_->setBackgroundColor(QColor(0, 0, 0, 0));
  backgroundView_->installEventFilter(this);
  operationView_ = new View(this);
  // Both panels are built up front, and setViewType switches between them: four actions for type
  // 0, two for any other type.
  actionView1_ = makePanel({{kHomework, "icon_publish_homework"},
                            {kNotice, "icon_publish_notice"},
                            {kPerformance, "icon_publish_performance"},
                            {kContact, "icon_publish_call"}});
  actionView2_ = makePanel({{kNotice, "icon_publish_notice"}, {kContact, "icon_publish_call"}});
  hide();
}

View* QKLSessionListPublishView::makePanel(const std::vector<std::pair<const char*, const char*>>& actions) {
  auto* panel = new View(operationView_);
  panel->setBackgroundColor(Qt::white);
  for (const auto& [title, image] : actions) {
    auto* button = new Button(panel);
    button->setImage(Image::named(image));
    button->setAccessibleName(QString::fromUtf8(title));
    auto* label = new Label(std::string(title), panel);
    label->setTextFont(systemFont(13));
    label->setTextColor(QColor(0x33, 0x33, 0x33));
    label->setTextAlignment(Qt::AlignHCenter);
    // Ties the label to its button, since the two are siblings in the panel; layoutSubviews reads
    // the property to put the label under the button.
    button->setProperty("qklTitleLabel", QVariant::fromValue<QObject*>(label));
    const std::string name = title;
    // The title picks the action, so a button means the same in either panel. It compares text,
    // which is why the title is copied into a std::string.
    button->setTapAction([this, name] {
      if (name == kHomework) actionHomework();
      if (name == kNotice) actionNotice();
      if (name == kPerformance) actionPerformance();
      if (name == kContact) actionContact();
    });
  }
  return panel;
}

void QKLSessionListPublishView::setViewType(int type) {
  type_ = type;
  actionView1_->setVisible(type == 0);
  actionView2_->setVisible(type != 0);
}

void QKLSessionListPublishView::layoutSubviews() {
  backgroundView_->setGeometry(rect());
  // Full dimming is 102 of 255, or 40% black; halfway through a slide from clear it is 51.
  backgroundView_->setBackgroundColor(QColor(0, 0, 0, static_cast<int>(102 * alpha_)));
  operationView_->setGeometry(0, static_cast<int>(top_), width(), static_cast<int>(kPanelHeight));
  for (View* panel : {actionView1_, actionView2_}) {
    panel->setGeometry(0, 0, width(), static_cast<int>(kPanelHeight));
    // Direct children come in the order they were made, which is the order of the list given to
    // makePanel.
    const auto buttons = panel->findChildren<Button*>(QString(), Qt::FindDirectChildrenOnly);
    if (buttons.isEmpty()) continue;
    // The buttons share the width equally in whole pixels: 375 over four gives 93 each, with 3
    // left at the right.
    const int w = width() / static_cast<int>(buttons.size());
    for (int i = 0; i < buttons.size(); ++i) {
      buttons[i]->setGeometry(i * w, 12, w, 50);
      if (auto* label = qobject_cast<Label*>(buttons[i]->property("qklTitleLabel").value<QObject*>())) {
        label->setGeometry(i * w, 68, w, 20);
      }
    }
  }
}

void QKLSessionListPublishView::showWithWillAppearBlock(std::function<void()> willAppear, std::function<void()> willDismiss,
                                                        QWidget* host) {
  // An empty block keeps the one from an earlier call.
  if (willAppear) willAppearBlock_ = std::move(willAppear);
  if (willDismiss) willDismissBlock_ = std::move(willDismiss);
  // Without a host the key window's root view is used; if there is none either, nothing is shown,
  // though the blocks above stay stored.
  if (!host) {
    Window* window = Window::keyWindow();
    std::shared_ptr<ViewController> root = window ? window->rootViewController() : nullptr;
    host = root ? root->view() : nullptr;
  }
  if (!host) return;
  dismissing_ = false;
  // The dimming restarts from clear, while top_ is kept, so a panel caught while sliding away
  // comes back from where it is.
  alpha_ = 0;
  setParent(host);
  setGeometry(host->rect());
  // Lets eventFilter follow the host's size; dismiss removes the filter once the slide ends.
  host->installEventFilter(this);
  // Needed each time, as setParent hides a widget.
  show();
  raise();
  // Places everything before the block runs and the first animation step arrives.
  layoutSubviews();
  if (willAppearBlock_) willAppearBlock_();
  animate(1, 0, {});
}

void QKLSessionListPublishView::dismiss() {
  if (willDismissBlock_) willDismissBlock_();
  dismissing_ = true;
  QPointer<QKLSessionListPublishView> self(this);
  // Detaching waits for the end of the slide. If the menu is shown again before that, animate
  // drops this callback and the view stays in its host.
  animate(0, -kPanelHeight, [self] {
    if (!self) return;
    self->dismissing_ = false;
    // Has to come before setParent(nullptr), after which the host can no longer be reached from
    // here.
    if (QWidget* host = self->parentWidget()) host->removeEventFilter(self);
    self->hide();
    self->setParent(nullptr);
  });
}

void QKLSessionListPublishView::animate(double alpha, double top, std::function<void()> finished) {
  // A new slide takes over from one under way, which therefore never reports that it finished.
  if (animation_) {
    animation_->disconnect(this);
    animation_->stop();
    animation_->deleteLater();
  }
  auto* animation = new QVariantAnimation(this);
  animation_ = animation;
  // Starting from the current values lets an interrupted slide turn round without a jump: from
  // alpha 0.5 towards 0, the halfway step is 0.25.
  const double fromAlpha = alpha_;
  const double fromTop = top_;
  animation->setDuration(kAnimationMs);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  connect(animation, &QVariantAnimation::valueChanged, this, [this, fromAlpha, fromTop, alpha, top](const QVariant& value) {
    const double t = value.toDouble();
    alpha_ = fromAlpha + (alpha - fromAlpha) * t;
    top_ = fromTop + (top - fromTop) * t;
    layoutSubviews();
  });
  connect(animation, &QVariantAnimation::finished, this, [finished] {
    if (finished) finished();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QKLSessionListPublishView::finishAnimations() {
  // Jumping to the end time applies the last step and runs the finished callback before this
  // returns, so a pending dismissal is completed here.
  if (animation_) animation_->setCurrentTime(animation_->duration());
}

bool QKLSessionListPublishView::eventFilter(QObject* watched, QEvent* event) {
  // The release is consumed, so it closes the menu and goes no further.
  if (watched == backgroundView_ && event->type() == QEvent::MouseButtonRelease) {
    actionDismiss();
    return true;
  }
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return View::eventFilter(watched, event);
}

// The callback runs right after the slide begins, not after it ends, so the view is still attached
// to its host then; an unset callback just closes the menu. The other actions work the same way.
void QKLSessionListPublishView::actionHomework() {
  dismiss();
  if (publishHomework) publishHomework();
}

void QKLSessionListPublishView::actionNotice() {
  dismiss();
  if (publishNotice) publishNotice();
}

void QKLSessionListPublishView::actionPerformance() {
  dismiss();
  if (recordPerformance) recordPerformance();
}

void QKLSessionListPublishView::actionContact() {
  dismiss();
  if (callAction) callAction();
}

}  // namespace qkl
