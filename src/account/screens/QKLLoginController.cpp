#include "account/screens/QKLLoginController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "account/Password.h"
#include "account/QKLLoginViewModel.h"
#include "account/screens/StatusOverlay.h"
#include "account/screens/VerCodeController.h"
#include "common/screens/QKLAttributedLabel.h"
#include "config/QKLConfigManager.h"
#include "foundation/ErrorReason.h"
#include "foundation/RunningInstance.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/TextField.h"
#include "ui/View.h"
#include "zavuzuv/QNSDKError.h"
#include "zavuzuv/ZAVuzuv.h"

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

QKLLoginController::QKLLoginController(std::shared_ptr<ZAVuzuv> sdk, std::shared_ptr<QKLLoginViewModel> viewModel)
    : sdk_(std::move(sdk)), viewModel_(std::move(viewModel)) {
  setPrefersNavigationBarHidden(true);
}

QKLLoginController::~QKLLoginController() {
  if (auto sdk = sdk_.lock(); sdk && loginDataTaskIdentifier_ != 0) sdk->cancelDataTaskWithIdentifier(loginDataTaskIdentifier_);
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
  avatar_ = new ImageView(Image::named("avatar_default"), root);
  avatar_->setFixedSize(80, 80);
  avatar_->setCornerRadius(40);
  avatarRow->addStretch();
  avatarRow->addWidget(left_);
  avatarRow->addWidget(avatar_);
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
  if (sdk_.expired()) sdk_ = RunningShared<ZAVuzuv>::find();
  if (!viewModel_) viewModel_ = std::make_shared<QKLLoginViewModel>();
  const QKLConfigManager* config = RunningInstance<QKLConfigManager>::find();
  setTitle("登录" + (config ? config->values().appName.value_or("") : std::string()));

  tips_->setText(std::string(kTipsText));
  subscriptions_.add(userName_->textSignal().subscribeNext([this](const std::string& name) {
    updateLoginButton();
    if (lastName_ == name) return;
    lastName_ = name;
    accountNameChanged(name);
  }));
  subscriptions_.add(password_->textSignal().subscribeNext([this](const std::string&) { updateLoginButton(); }));
  userName_->setTextString(viewModel_->defaultUserName().value_or(""));

  loginButton_->setTapAction([this] { login(); });
  new BackgroundTap(view(), [this] { backgroundPressed(); });
  left_->setTapAction([this] { updateSwitchButtonWithIndexPath(current_ - 1); });
  right_->setTapAction([this] { updateSwitchButtonWithIndexPath(current_ + 1); });
  personRegister_->setTapAction([this] { personRegitsterAction(); });
  schoolRegister_->setTapAction([this] { schoolRegisterAction(); });
  updateLoginButton();
  accountNameChanged(userName_->textString());
}

void QKLLoginController::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void QKLLoginController::viewWillDisappear(bool) {
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

void QKLLoginController::updateLoginButton() {
  // Six password characters at least; the name must not be empty.
  const bool enabled = !userName_->text().isEmpty() && password_->text().size() > 5;
  loginButton_->setEnabled(enabled);
}

void QKLLoginController::accountNameChanged(const std::string& name) {
  tips_->clearLinks();
  const int length = static_cast<int>(QString::fromUtf8(kTipsText).size());
  tips_->addLink(QKLLoginViewModel::forgetPasswordURL(name), length - kLinkedTail, kLinkedTail);

  if (auto index = viewModel_->indexPathOfUserName(name)) {
    viewModel_->setShowNewUser(false);
    showAvatar(*index);
  } else if (!viewModel_->showNewUser()) {
    viewModel_->setShowNewUser(true);
    showAvatar(viewModel_->historyCount() - 1);
  }
}

void QKLLoginController::showAvatar(int64_t item) {
  const int64_t count = viewModel_->historyCount();
  current_ = std::clamp<int64_t>(item, 0, std::max<int64_t>(count - 1, 0));
  const Image placeholder = Image::named("avatar_default");
  const std::string url = viewModel_->avatarURLForIndexPath(current_).value_or("");
  if (url.empty()) {
    avatar_->setImage(placeholder);
  } else {
    avatar_->setImageURL(url, placeholder);
  }
  left_->setVisible(count >= 2 && current_ > 0);
  right_->setVisible(count >= 2 && current_ + 1 < count);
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
  showAvatar(item);
}

void QKLLoginController::login(const std::optional<PictureCode>& input) {
  StatusOverlay::showBusy();
  viewModel_->setUserName(userName_->textString());
  viewModel_->setPassword(password_->textString());
  std::shared_ptr<ZAVuzuv> sdk = sdk_.lock();
  if (!sdk) {
    StatusOverlay::showError("账号服务不可用");
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  loginDataTaskIdentifier_ = sdk->loginWithAccountName(
      viewModel_->userName(), viewModel_->password(),
      input ? std::optional<std::string>(input->session) : std::nullopt,
      input ? std::optional<std::string>(input->code) : std::nullopt,
      [weak](const LoginResp& resp) {
        if (auto self = std::static_pointer_cast<QKLLoginController>(weak.lock())) self->libraryLoggedIn(resp);
      },
      [weak](const Error& error) {
        if (auto self = std::static_pointer_cast<QKLLoginController>(weak.lock())) self->libraryFailed(error);
      });
}

void QKLLoginController::libraryLoggedIn(const LoginResp& resp) {
  loginDataTaskIdentifier_ = 0;
  viewModel_->storeAccountId(resp.accountId);
  viewModel_->setOnceToken(resp.onceToken.value_or(""));
  std::weak_ptr<ViewController> weak = weak_from_this();
  subscriptions_.add(viewModel_->login().subscribe(
      [](const bool&) {},
      [](const Error& error) { StatusOverlay::showError(QString::fromStdString(errorMessage(error))); },
      [weak] {
        StatusOverlay::dismiss();
        auto self = std::static_pointer_cast<QKLLoginController>(weak.lock());
        if (!self) return;
        if (self->presentedViewController()) self->dismissViewController(false);
        if (self->viewModel_->isFirstLogin()) {
          auto next = ScreenRegistry::shared().instantiate("SetUserImageViewController");
          if (next && self->navigationController()) self->navigationController()->pushViewController(next, true);
        }
      }));
}

void QKLLoginController::libraryFailed(const Error& error) {
  loginDataTaskIdentifier_ = 0;
  if (error.domain == QNSDKDomain && error.code == kQNSDKErrorNeedPictureCode) {
    StatusOverlay::dismiss();
    auto navigation = ScreenRegistry::shared().instantiateWithNavigationBar("VerCodeController");
    auto dialog = navigation ? std::dynamic_pointer_cast<VerCodeController>(navigation->topViewController()) : nullptr;
    if (!dialog) return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto pictureIt = error.userInfo.find(kQNSDKValidatePicKey);
    auto sessionIt = error.userInfo.find(kQNSDKValidateSessionKey);
    const std::string picture = pictureIt != error.userInfo.end() ? pictureIt->second : std::string();
    const std::string session = sessionIt != error.userInfo.end() ? sessionIt->second : std::string();
    dialog->setConfirmBlock([weak](const std::string& session, const std::string& code) {
      if (auto self = std::static_pointer_cast<QKLLoginController>(weak.lock())) self->login(PictureCode{session, code});
    });
    dialog->setReturnBlock([weak] {
      if (auto self = weak.lock()) self->dismissViewController(true);
    });
    auto present = [this, navigation, dialog, picture, session] {
      presentViewController(navigation, true, [dialog, picture, session] {
        dialog->setPicture(picture);
        dialog->setSession(session);
      });
    };
    if (presentedViewController()) {
      dismissViewController(false, present);
    } else {
      present();
    }
    return;
  }
  auto message = error.userInfo.find(kQNSDKMessageKey);
  StatusOverlay::showError(QString::fromStdString(message != error.userInfo.end() ? message->second : error.reason));
  if (presentedViewController()) dismissViewController(true);
}

void QKLLoginController::personRegitsterAction() {
  auto next = ScreenRegistry::shared().instantiate("QKLPersonRegisterViewController");
  if (next && navigationController()) navigationController()->pushViewController(next, true);
}

void QKLLoginController::schoolRegisterAction() {
  auto next = ScreenRegistry::shared().instantiate("QKLShoolRegisterViewController");
  if (next && navigationController()) navigationController()->pushViewController(next, true);
}

void QKLLoginController::backgroundPressed() {
  if (userName_->hasFocus()) userName_->clearFocus();
  if (password_->hasFocus()) password_->clearFocus();
}

}  // namespace qkl
