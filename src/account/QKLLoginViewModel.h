#ifndef QKL_ACCOUNT_QKLLOGINVIEWMODEL_H_
#define QKL_ACCOUNT_QKLLOGINVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Signal.h"
#include "protocol/accounts/AccountsTypes.h"
#include "viewmodel/ViewModel.h"

class QKLConfigManager;
class QKLCookieStorage;
class QKLLoginManager;
class QKLStorageManager;
class QKLThriftSession;
class QKLUserProfileManager;

// The login screen's model: the login history as a row of avatars, and the second stage of
// sign-in, which trades the account library's once-token for a message-server session and
// loads the signed-in role.
// Main thread only.
class QKLLoginViewModel : public ViewModel, public std::enable_shared_from_this<QKLLoginViewModel> {
 public:
  // What the model works with; default: the running core's objects.
  struct Services {
    QKLThriftSession* session = nullptr;
    QKLLoginManager* login = nullptr;
    QKLCookieStorage* cookies = nullptr;
    QKLUserProfileManager* profile = nullptr;
    QKLStorageManager* storage = nullptr;
    const QKLConfigManager* config = nullptr;
    static Services shared();
  };

  // Code and text of a sign-in reply that does not name the signed-in role.
  static constexpr int64_t kNoLoginUserCode = -3;
  static constexpr const char* kNoLoginUserText = "未找到有效的登录用户";
  // Login-info store key of the account library's account id.
  static constexpr const char* kAccountIdKey = "accountId";

  explicit QKLLoginViewModel(Services services = Services::shared());

  const std::string& userName() const { return userName_; }
  void setUserName(std::string v) { userName_ = std::move(v); }
  const std::string& password() const { return password_; }
  void setPassword(std::string v) { password_ = std::move(v); }
  bool isFirstLogin() const { return isFirstLogin_; }
  bool showNewUser() const { return showNewUser_; }
  void setShowNewUser(bool v) { showNewUser_ = v; }
  const std::string& onceToken() const { return onceToken_; }
  void setOnceToken(std::string v) { onceToken_ = std::move(v); }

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

  Services services_;
  std::string userName_;
  std::string password_;
  bool isFirstLogin_ = false;
  bool showNewUser_ = false;
  std::string onceToken_;
};

#endif  // QKL_ACCOUNT_QKLLOGINVIEWMODEL_H_
