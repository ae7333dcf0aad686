#ifndef QKL_ACCOUNT_QKLLOGINVIEWMODEL_H_
#define QKL_ACCOUNT_QKLLOGINVIEWMODEL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "protocol/accounts/AccountsTypes.h"
#include "zavuzuv/LoginResp.h"
#include "viewmodel/ViewModel.h"

class AccountSignIn;
class QKLConfigManager;
class QKLCookieStorage;
class QKLLoginManager;
class QKLStorageManager;
class QKLThriftSession;
class QKLUserProfileManager;

namespace qkl {
class StatisticRecorder;
}

// The login screen's model: the login history as a row of avatars, and sign-in in its two
// stages: the account library proves the name and password and hands back a once-token (asking
// for a picture code when the service wants one), then the once-token is traded for a
// message-server session and the signed-in role is loaded. The screen starts a sign-in with
// signIn() and shows what signInEvents() reports; every sign-in ends in kSignedIn, kFailed (with
// a text to show) or kNeedsPictureCode. The screen keeps the model active while it is on screen.
// Main thread only.
class QKLLoginViewModel : public ViewModel,
                          public qkl::ReactiveViewModel,
                          public std::enable_shared_from_this<QKLLoginViewModel> {
 public:
  // What the model works with. The history needs `login`; sign-in needs all but `config` and
  // `statistics` (without them it fails with AccountSignIn::kUnavailableText).
  struct Services {
    QKLThriftSession* session = nullptr;
    QKLLoginManager* login = nullptr;
    QKLCookieStorage* cookies = nullptr;
    QKLUserProfileManager* profile = nullptr;
    QKLStorageManager* storage = nullptr;
    const QKLConfigManager* config = nullptr;
    std::shared_ptr<AccountSignIn> signIn;
    // The statistics in use, asked at each event (none: no event).
    std::function<std::shared_ptr<qkl::StatisticRecorder>()> statistics;
  };

  // The picture-code answer that repeats a sign-in.
  struct PictureCode {
    std::string session;
    std::string code;
  };

  // How a sign-in stands.
  struct SignInEvent {
    enum class Step {
      kBusy,              // started: the screen shows it is busy
      kNeedsPictureCode,  // the service wants a picture code: `picture` and `session` for the dialog
      kFailed,            // ended: `text` says why
      kSignedIn,          // ended: `firstLogin` says whether the avatar set-up follows
    };
    Step step = Step::kBusy;
    std::string text;
    std::string picture;
    std::string session;
    bool firstLogin = false;

    static SignInEvent failed(std::string text) {
      SignInEvent event;
      event.step = Step::kFailed;
      event.text = std::move(text);
      return event;
    }
    static SignInEvent needsPictureCode(std::string picture, std::string session) {
      SignInEvent event;
      event.step = Step::kNeedsPictureCode;
      event.picture = std::move(picture);
      event.session = std::move(session);
      return event;
    }
    static SignInEvent signedIn(bool firstLogin) {
      SignInEvent event;
      event.step = Step::kSignedIn;
      event.firstLogin = firstLogin;
      return event;
    }
  };

  // Text of a failure that carries no text of its own.
  static constexpr const char* kSignInFailedText = "登录失败，请稍后再试";

  // Code and text of a sign-in reply that does not name the signed-in role.
  static constexpr int64_t kNoLoginUserCode = -3;
  static constexpr const char* kNoLoginUserText = "未找到有效的登录用户";
  // Login-info store key of the account library's account id.
  static constexpr const char* kAccountIdKey = "accountId";

  explicit QKLLoginViewModel(Services services);
  ~QKLLoginViewModel() override;

  const std::string& userName() const { return userName_; }
  void setUserName(std::string v) { userName_ = std::move(v); }
  const std::string& password() const { return password_; }
  void setPassword(std::string v) { password_ = std::move(v); }
  bool isFirstLogin() const { return isFirstLogin_; }
  bool showNewUser() const { return showNewUser_; }
  void setShowNewUser(bool v) { showNewUser_ = v; }
  const std::string& onceToken() const { return onceToken_; }
  void setOnceToken(std::string v) { onceToken_ = std::move(v); }

  // Signs in with userName and password (and the picture code when given): the account library,
  // then login(). Reports on signInEvents(): kBusy at once, then one end. A call while a
  // sign-in runs does nothing.
  void signIn(const std::optional<PictureCode>& input = std::nullopt);
  bool isSigningIn() const { return signingIn_; }
  qkl::Signal<SignInEvent> signInEvents() const { return events_.signal(); }
  // The identifier of the running account-library sign-in, 0 when none.
  uint64_t loginDataTaskIdentifier() const { return loginDataTaskIdentifier_; }

  // Sends the sign-in request with the once-token and applies the reply: the role list, the
  // login user, the history entry, the edition flags and tab titles, then YES on loadUserData and
  // (unless it is the first sign-in) on exchangeUI. Sends no value: completes, or fails with the
  // transport's error or kNoLoginUserCode. A failure leaves the session that was current before
  // (or none). Delivered on the main thread.
  qkl::Signal<bool> login();

  // Keeps the account library's account id in the login-info store.
  void storeAccountId(uint64_t accountId);

  // The history avatars, plus one blank one while showNewUser is set.
  int64_t historyCount() const;
  // Account name and avatar of history entry `item`; none for the blank avatar.
  std::optional<std::string> userNameForIndexPath(int64_t item) const;
  std::optional<std::string> avatarURLForIndexPath(int64_t item) const;
  // Passwords are never kept.
  std::optional<std::string> passwordForIndexPath(int64_t) const { return std::nullopt; }
  // The first history entry named `name`, or none.
  std::optional<int64_t> indexPathOfUserName(const std::string& name) const;
  // The account name of the last login user, or none.
  std::optional<std::string> defaultUserName() const;

  // The forgotten-password link of the tips line: "qkl://forgetpassword", with the account name
  // as the escaped query value "accountName" when it is not empty.
  static std::string forgetPasswordURL(const std::string& accountName);

  // The main interface's tab titles: a title the reply carries (even empty) wins; else the
  // defaults of the login user's role, the edition flags and the configuration.
  std::string TabbarName1(const std::optional<std::string>& title) const;
  std::string TabbarName2(const std::optional<std::string>& title) const;
  std::string TabbarName3(const std::optional<std::string>& title) const;
  std::string TabbarName4(const std::optional<std::string>& title) const;

 private:
  // Applies a sign-in reply; an error when it names no role of the list.
  std::optional<qkl::Error> apply(const QKLLoginRsp& reply);
  void libraryLoggedIn(const LoginResp& resp);
  void libraryFailed(const qkl::Error& error);
  void finish(SignInEvent event);

  Services services_;
  std::string userName_;
  std::string password_;
  bool isFirstLogin_ = false;
  bool showNewUser_ = false;
  std::string onceToken_;
  bool signingIn_ = false;
  uint64_t loginDataTaskIdentifier_ = 0;
  qkl::Subject<SignInEvent> events_;
  qkl::ScopedDisposable login_;
};

#endif  // QKL_ACCOUNT_QKLLOGINVIEWMODEL_H_
