/*
 * Builds the login form and keeps the name field, the avatar row and the view model in step.
 * Typing a name moves the row to the matching history entry or to the blank avatar, while stepping
 * or dragging the row writes that entry's name into the field; lastName_ keeps the two directions
 * from setting each other off. The login button copies both fields into the view model, whose
 * sign-in events come back to signInChanged, which picks the busy overlay, the picture-code
 * dialog, an error text or the avatar set-up.
 */
#include "account/screens/QKLLoginController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "account/Password.h"
#include "account/QKLLoginViewModel.h"
#include "account/screens/QKLAvatarCell.h"
#include "account/screens/VerCodeController.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/StatusOverlay.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"
#include "ui/View.h"

namespace qkl {
namespace {

const QColor kGreen(0x39, 0xb5, 0x4a);
const QColor kPaleGreen(0xa5, 0xdc, 0xae);
const char* const kTipsText = "忘记密码？找回密码";
constexpr int kLinkedTail = 4;  // the tips line's last four characters carry the link

Button* stepButton(const char* title, QWidget* parent) {
  auto* button = new Button(parent);
  button->setTitle(title);
  button->setTitleColor(QColor(0x99, 0x99, 0x99));
  button->setTitleFont(systemFont(22));
  button->setFixedSize(36, 80);
  return button;
}

Button* linkButton(const char* title, QWidget* parent) {
  auto* button = new Button(parent);
  button->setTitle(title);
  button->setTitleColor(kGreen);
  button->setTitleFont(systemFont(14));
  return button;
}

// Runs `action` on a press on the watched view itself (not on its controls).
class BackgroundTap : public QObject {
 public:
  // The watched view is also the parent, so Qt deletes the filter together with it. That is why
  // viewDidLoad can create one and keep no pointer.
  BackgroundTap(QWidget* view, std::function<void()> action) : QObject(view), view_(view), action_(std::move(action)) {
    view->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::MouseButtonPress) action_();
    return false;
  }

 private:
  QWidget* view_;
  std::function<void()> action_;
};

}  // namespace

QKLLoginController::QKLLoginController(AccountServices services)
    : services_(std::move(services)), viewModel_(std::make_shared<QKLLoginViewModel>(services_.loginServices())) {
  setPrefersNavigationBarHidden(true);
}

void QKLLoginController::loadView() {
  auto* root = new View;
  root->setBackgroundColor(QColor(0xf5, 0xf5, 0xf5));
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(30, 27, 30, 20);
  column->setSpacing(12);

  auto* avatarRow = new QHBoxLayout;
  left_ = stepButton("‹", root);
  right_ = stepButton("›", root);
  avatarCollectionView_ = new ScrollView(root);
  avatarCollectionView_->setFixedSize(QKLAvatarCell::kSide, QKLAvatarCell::kSide);
  avatarCollectionView_->setBackgroundColor(Qt::transparent);
  avatarCollectionView_->setPagingEnabled(true);
  // The settled avatar may drop the blank one, whose cell the ending drag may still be delivered
  // to: take it on the next pass of the event loop.
  auto settleLater = [this] { QTimer::singleShot(0, avatarCollectionView_, [this] { avatarRowSettled(); }); };
  // A drag that goes on decelerating has no final offset yet and is left to didEndDecelerating.
  // The timer in settleLater has the row as its context object, so Qt drops the call if the row is
  // destroyed first.
  QObject::connect(avatarCollectionView_, &ScrollView::didEndDragging, root, [settleLater](bool decelerate) {
    if (!decelerate) settleLater();
  });
  QObject::connect(avatarCollectionView_, &ScrollView::didEndDecelerating, root, settleLater);
  avatarRow->addStretch();
  avatarRow->addWidget(left_);
  avatarRow->addWidget(avatarCollectionView_);
  avatarRow->addWidget(right_);
  avatarRow->addStretch();
  column->addSpacing(40);
  column->addLayout(avatarRow);
  column->addSpacing(20);

  userName_ = new TextField(root);
  userName_->setPlaceholder("手机号/用户名");
  userName_->setKeyboardType(KeyboardType::kASCIICapable);
  password_ = new TextField(root);
  password_->setPlaceholder("密码");
  password_->setSecureTextEntry(true);
  // Only typed ASCII letters and digits reach a password.
  password_->setShouldChangeText(
      [](int, int, const QString& replacement) { return validatePassword(replacement.toStdString()); });
  for (TextField* field : {userName_.data(), password_.data()}) {
    field->setFixedHeight(44);
    field->setTextMargins(10, 0, 10, 0);
    // The return key ends editing but does not sign in; that takes the login button or the
    // picture-code dialog.
    field->setShouldReturn([](TextField& f) {
      f.clearFocus();
      return false;
    });
    column->addWidget(field);
  }

  loginButton_ = new Button(root);
  loginButton_->setTitle("登录");
  loginButton_->setTitleColor(Qt::white);
  loginButton_->setTitleFont(boldSystemFont(17));
  loginButton_->setBackgroundColor(kGreen);
  loginButton_->setBackgroundColor(kPaleGreen, ControlState::kDisabled);
  loginButton_->setCornerRadius(4);
  loginButton_->setFixedHeight(44);
  column->addSpacing(8);
  column->addWidget(loginButton_);

  tips_ = new QKLAttributedLabel(root);
  tips_->setTextFont(systemFont(13));
  tips_->setTextColor(QColor(0x99, 0x99, 0x99));
  tips_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  tips_->setFixedHeight(24);
  column->addWidget(tips_);
  column->addStretch();

  auto* registerRow = new QHBoxLayout;
  personRegister_ = linkButton("个人注册", root);
  schoolRegister_ = linkButton("学校注册", root);
  registerRow->addWidget(personRegister_);
  registerRow->addStretch();
  registerRow->addWidget(schoolRegister_);
  column->addLayout(registerRow);
  setView(root);
}

void QKLLoginController::viewDidLoad() {
  setTitle("登录" + services_.appName());
  std::weak_ptr<ViewController> weak = weak_from_this();
  // viewModel() hands out the view model as a shared pointer, so it may outlive the screen; with
  // the weak pointer a late event then does nothing.
  subscriptions_.add(viewModel_->signInEvents().subscribeNext([weak](const QKLLoginViewModel::SignInEvent& event) {
    if (auto self = std::static_pointer_cast<QKLLoginController>(weak.lock())) self->signInChanged(event);
  }));

  tips_->setText(std::string(kTipsText));
  subscriptions_.add(userName_->textSignal().subscribeNext([this](const std::string& name) {
    updateLoginButton();
    // The button is refreshed on every signal, the row only for a new name.
    // updateSwitchButtonWithIndexPath stores its name in lastName_ before it sets the field, so
    // the text change it causes stops here.
    if (lastName_ == name) return;
    lastName_ = name;
    accountNameChanged(name);
  }));
  subscriptions_.add(password_->textSignal().subscribeNext([this](const std::string&) { updateLoginButton(); }));
  userName_->setTextString(viewModel_->defaultUserName().value_or(""));

  loginButton_->setTapAction([this] { login(); });
  new BackgroundTap(view(), [this] { backgroundPressed(); });
  // The arrows may ask for an index outside the history; updateSwitchButtonWithIndexPath ignores
  // it.
  left_->setTapAction([this] { updateSwitchButtonWithIndexPath(current_ - 1); });
  right_->setTapAction([this] { updateSwitchButtonWithIndexPath(current_ + 1); });
  personRegister_->setTapAction([this] { personRegitsterAction(); });
  schoolRegister_->setTapAction([this] { schoolRegisterAction(); });
  updateLoginButton();
  // Run once by hand, so that the link and the avatar row are set up whether or not the default
  // name above caused a text signal.
  accountNameChanged(userName_->textString());
}

void QKLLoginController::viewWillAppear(bool) {
  // The bar belongs to the navigation controller and is shared with its other screens, so it is
  // hidden at each appearance and shown again in viewWillDisappear.
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void QKLLoginController::viewDidAppear(bool) { viewModel_->setActive(true); }

void QKLLoginController::viewDidDisappear(bool) { viewModel_->setActive(false); }

void QKLLoginController::viewDidLayoutSubviews() {
  // The row learns its size when it is first laid out: put the avatar on show back in place.
  if (avatarCollectionView_ && !avatarCollectionView_->isDragging() && !avatarCollectionView_->isDecelerating()) {
    // Avatar 2 sits at 2 * 80 = 160. A moving row is left alone, since a layout pass would
    // otherwise pull it back from under the finger.
    avatarCollectionView_->setContentOffset(QPointF(static_cast<double>(current_) * QKLAvatarCell::kSide, 0));
  }
}

void QKLLoginController::viewWillDisappear(bool) {
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

void QKLLoginController::updateLoginButton() {
  // Six password characters at least; the name must not be empty.
  // A sign-in under way keeps it disabled: one press, one sign-in.
  const bool enabled = !userName_->text().isEmpty() && password_->text().size() > 5 && !viewModel_->isSigningIn();
  loginButton_->setEnabled(enabled);
}

void QKLLoginController::accountNameChanged(const std::string& name) {
  // The link's URL depends on the name, so the old link has to go before the new one is laid over
  // the same characters.
  tips_->clearLinks();
  // Counts characters, not UTF-8 bytes: the tips line has nine, so the link starts at 9 - 4 = 5
  // and covers the last four.
  const int length = static_cast<int>(QString::fromUtf8(kTipsText).size());
  tips_->addLink(QKLLoginViewModel::forgetPasswordURL(name), length - kLinkedTail, kLinkedTail);

  // A name from the history turns the blank avatar off and shows its own entry. The first unknown
  // name turns the blank one on; further unknown names leave the row as it is, so typing on does
  // not rebuild it.
  if (auto index = viewModel_->indexPathOfUserName(name)) {
    viewModel_->setShowNewUser(false);
    showAvatar(*index);
  } else if (!viewModel_->showNewUser()) {
    // Has to come before historyCount() is read, so that the last index is worked out with the
    // blank avatar in effect.
    viewModel_->setShowNewUser(true);
    showAvatar(viewModel_->historyCount() - 1);
  }
}

void QKLLoginController::showAvatar(int64_t item) {
  const int64_t count = viewModel_->historyCount();
  // With an empty history a caller may pass -1. The upper bound is then max(-1, 0) = 0 and
  // current_ becomes 0; without the max, std::clamp would get a bound below its lower one, which
  // is undefined behaviour.
  current_ = std::clamp<int64_t>(item, 0, std::max<int64_t>(count - 1, 0));
  // The row holds one cell per history entry (and the blank avatar); the rest are dropped.
  const auto cells = static_cast<size_t>(std::max<int64_t>(count, 1));
  while (avatarCells_.size() > cells) {
    // The vector holds plain pointers, so delete and pop_back belong together. Qt takes a deleted
    // child off its parent by itself.
    delete avatarCells_.back();
    avatarCells_.pop_back();
  }
  while (avatarCells_.size() < cells) {
    avatarCells_.push_back(new QKLAvatarCell(avatarCollectionView_->contentView()));
    // Qt keeps a child widget hidden when it is added to a parent already on show, until show() is
    // called.
    avatarCells_.back()->show();
  }
  const int side = QKLAvatarCell::kSide;
  for (size_t i = 0; i < avatarCells_.size(); ++i) {
    avatarCells_[i]->setGeometry(static_cast<int>(i) * side, 0, side, side);
    // Cells stand for positions, not accounts, so each gets its URL anew when the history shifts.
    // A cell whose URL is unchanged returns early.
    avatarCells_[i]->setAvatarURL(viewModel_->avatarURLForIndexPath(static_cast<int64_t>(i)).value_or(""));
  }
  // Three cells make the content 240 wide, and current_ = 1 gives an offset of 80.
  avatarCollectionView_->setContentSize(QSizeF(static_cast<double>(cells) * side, side));
  avatarCollectionView_->setContentOffset(QPointF(static_cast<double>(current_) * side, 0));
  // With three entries, the first shows only the right arrow, the second both and the last only
  // the left. Fewer than two entries show neither.
  left_->setVisible(count >= 2 && current_ > 0);
  right_->setVisible(count >= 2 && current_ + 1 < count);
}

void QKLLoginController::avatarRowSettled() {
  // This runs one pass of the event loop after the signal, and a new drag may have begun by then;
  // its own end will settle the row.
  if (avatarCollectionView_->isDragging() || avatarCollectionView_->isDecelerating()) return;
  const double width = avatarCollectionView_->boundsSize().width();
  // A row without a width would make the division below meaningless.
  if (width <= 0) return;
  // Rounds to the nearest page: at width 80 an offset of 110 gives floor(1.375 + 0.5) = 1, and 130
  // gives floor(1.625 + 0.5) = 2.
  const auto item = static_cast<int64_t>(std::floor(avatarCollectionView_->contentOffset().x() / width + 0.5));
  updateSwitchButtonWithIndexPath(item);
}

void QKLLoginController::updateSwitchButtonWithIndexPath(int64_t item) {
  const int64_t count = viewModel_->historyCount();
  if (count < 2) {
    left_->setVisible(false);
    right_->setVisible(false);
    return;
  }
  if (item < 0 || item >= count) return;
  showAvatar(item);
  // The row follows the name field; the name of the avatar on show must not move the row again.
  const std::string name = viewModel_->userNameForIndexPath(item).value_or("");
  lastName_ = name;
  userName_->setTextString(name);
  accountNameChanged(name);
  // accountNameChanged works from the name alone and may pick another index or change the number
  // of entries. This puts the row back on the requested item, clamped to the count as it is now.
  showAvatar(item);
}

// The picture-code dialog runs this too, and the fields are read afresh each time, so a retry
// sends what they hold at that moment.
void QKLLoginController::login(const std::optional<PictureCode>& input) {
  viewModel_->setUserName(userName_->textString());
  viewModel_->setPassword(password_->textString());
  viewModel_->signIn(input);
}

void QKLLoginController::signInChanged(const QKLLoginViewModel::SignInEvent& event) {
  using Step = QKLLoginViewModel::SignInEvent::Step;
  // Done before the step is looked at, because the button depends on isSigningIn(), which may have
  // changed with this event.
  updateLoginButton();
  switch (event.step) {
    case Step::kBusy:
      StatusOverlay::showBusy();
      return;
    case Step::kNeedsPictureCode:
      StatusOverlay::dismiss();
      presentPictureCode(event.picture, event.session);
      return;
    case Step::kFailed:
      StatusOverlay::showError(QString::fromStdString(event.text));
      // A failure also closes a picture-code dialog still on show, so the user is back at the form
      // with the error text.
      if (presentedViewController()) dismissViewController(true);
      return;
    case Step::kSignedIn:
      StatusOverlay::dismiss();
      // Closed without animation, as the avatar set-up may be pushed right after it.
      if (presentedViewController()) dismissViewController(false);
      if (event.firstLogin) {
        auto next = services_.instantiate("SetUserImageViewController");
        if (next && navigationController()) navigationController()->pushViewController(next, true);
      }
      return;
  }
}

void QKLLoginController::presentPictureCode(const std::string& picture, const std::string& session) {
  auto navigation = services_.instantiateWithNavigationBar("VerCodeController");
  // A missing navigation controller and a top screen of another type both leave dialog null, and
  // the user gets the general sign-in error instead.
  auto dialog = navigation ? std::dynamic_pointer_cast<VerCodeController>(navigation->topViewController()) : nullptr;
  if (!dialog) {
    StatusOverlay::showError(QKLLoginViewModel::kSignInFailedText);
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  // This session is the one the dialog hands back and hides the method's parameter of the same
  // name. The blocks hold the login screen weakly, so the dialog does not keep it alive.
  dialog->setConfirmBlock([weak](const std::string& session, const std::string& code) {
    if (auto self = std::static_pointer_cast<QKLLoginController>(weak.lock())) self->login(PictureCode{session, code});
  });
  dialog->setReturnBlock([weak] {
    if (auto self = weak.lock()) self->dismissViewController(true);
  });
  // Holds navigation and dialog strongly, because they must survive until an earlier dialog has
  // been dismissed.
  auto present = [weak, navigation, dialog, picture, session] {
    auto self = weak.lock();
    if (!self) return;
    self->presentViewController(navigation, true, [dialog, picture, session] {
      dialog->setPicture(picture);
      dialog->setSession(session);
    });
  };
  // A picture code can be demanded again while the last dialog is still open. The old one has to
  // go first, so the new one is presented from the completion of its dismissal.
  if (presentedViewController()) {
    dismissViewController(false, present);
  } else {
    present();
  }
}

// The screen is looked up by name; if that yields none, or there is no navigation controller, the
// press has no effect.
void QKLLoginController::personRegitsterAction() {
  auto next = services_.instantiate("QKLPersonRegisterViewController");
  if (next && navigationController()) navigationController()->pushViewController(next, true);
}

void QKLLoginController::schoolRegisterAction() {
  // The string is a lookup key, so change it only together with the name the screen is registered
  // under.
  auto next = services_.instantiate("QKLShoolRegisterViewController");
  if (next && navigationController()) navigationController()->pushViewController(next, true);
}

void QKLLoginController::backgroundPressed() {
  if (userName_->hasFocus()) userName_->clearFocus();
  if (password_->hasFocus()) password_->clearFocus();
}

}  // namespace qkl
