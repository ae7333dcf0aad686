/*
 * Runs the two-stage sign-in and answers the login screen's questions about the history and tab
 * titles. signIn() calls the account library; its success stores the once-token and subscribes to
 * login(), which trades the token for a session and hands the reply to apply(). Each end of a
 * running sign-in passes through finish(), which clears the busy flag and reports the result.
 * Callbacks hold the model weakly, so it must be owned by a shared_ptr, or they find nothing to
 * report to.
 */
#include "account/QKLLoginViewModel.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "account/AccountSignIn.h"
#include "account/QKLSessionRollback.h"
#include "common/LinkNavigator.h"
#include "common/URLParameters.h"
#include "config/QKLConfigManager.h"
#include "foundation/ErrorReason.h"
#include "foundation/Log.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"
#include "zavuzuv/QNSDKError.h"

namespace {

// Both edition titles, in TabbarName1() and TabbarName3(), need this app id as well as their
// profile flag.
constexpr const char* kEditionAppId = "200002";
constexpr int32_t kVisitorRole = 7;

}  // namespace

// The raw pointers in `services` are borrowed; only `signIn` is shared, which lets the destructor
// still cancel through it.
QKLLoginViewModel::QKLLoginViewModel(Services services) : services_(std::move(services)) {}

QKLLoginViewModel::~QKLLoginViewModel() {
  // A screen that goes away takes its sign-in with it.
  if (loginDataTaskIdentifier_ != 0 && services_.signIn) {
    services_.signIn->cancelDataTaskWithIdentifier(loginDataTaskIdentifier_);
  }
}

void QKLLoginViewModel::signIn(const std::optional<PictureCode>& input) {
  if (signingIn_) return;
  // Set before kBusy goes out, so a subscriber that calls signIn() from its handler is turned
  // away.
  signingIn_ = true;
  events_.sendNext(SignInEvent());
  if (!services_.signIn) {
    finish(SignInEvent::failed(AccountSignIn::kUnavailableText));
    return;
  }
  // The library may keep the callbacks longer than the screen lives; a strong reference here would
  // keep the model alive and its destructor from cancelling.
  std::weak_ptr<QKLLoginViewModel> weak = weak_from_this();
  const uint64_t identifier = services_.signIn->loginWithAccountName(
      userName_, password_, input ? std::optional<std::string>(input->session) : std::nullopt,
      input ? std::optional<std::string>(input->code) : std::nullopt,
      [weak](const LoginResp& resp) {
        if (auto self = weak.lock()) self->libraryLoggedIn(resp);
      },
      [weak](const qkl::Error& error) {
        if (auto self = weak.lock()) self->libraryFailed(error);
      });
  // A library that fails at once has already ended this sign-in.
  if (signingIn_) loginDataTaskIdentifier_ = identifier;
}

// Starts the second stage. The identifier is cleared first, since the library's task is over and
// the destructor has nothing left to cancel there. The once-token must be set before login() is
// subscribed to, as the request reads it at that moment.
void QKLLoginViewModel::libraryLoggedIn(const LoginResp& resp) {
  loginDataTaskIdentifier_ = 0;
  storeAccountId(resp.accountId);
  setOnceToken(resp.onceToken.value_or(""));
  if (!services_.session || !services_.login || !services_.cookies || !services_.profile) {
    finish(SignInEvent::failed(AccountSignIn::kUnavailableText));
    return;
  }
  std::weak_ptr<QKLLoginViewModel> weak = weak_from_this();
  // login() sends no value, so the outcome comes from the error or completion handler alone.
  // login_ keeps the subscription for as long as the model lives.
  login_.add(login().subscribe(
      [](const bool&) {},
      [weak](const qkl::Error& error) {
        if (auto self = weak.lock()) self->finish(SignInEvent::failed(errorMessage(error)));
      },
      [weak] {
        if (auto self = weak.lock()) self->finish(SignInEvent::signedIn(self->isFirstLogin_));
      }));
}

void QKLLoginViewModel::libraryFailed(const qkl::Error& error) {
  loginDataTaskIdentifier_ = 0;
  // A missing key gives an empty string, so the picture-code event goes out even when the error
  // lacks the picture or the session.
  auto info = [&error](const char* key) {
    auto found = error.userInfo.find(key);
    return found != error.userInfo.end() ? found->second : std::string();
  };
  // Not a failure to the person: the screen is expected to ask for the code and call signIn()
  // again with it.
  if (error.domain == QNSDKDomain && error.code == kQNSDKErrorNeedPictureCode) {
    finish(SignInEvent::needsPictureCode(info(kQNSDKValidatePicKey), info(kQNSDKValidateSessionKey)));
    return;
  }
  finish(SignInEvent::failed(libraryErrorMessage(error)));
}

// The busy flag drops before the event is sent, so a handler may start the next sign-in straight
// away, as an answer to a picture code does.
void QKLLoginViewModel::finish(SignInEvent event) {
  signingIn_ = false;
  // Nothing a person starts ends in silence.
  if (event.step == SignInEvent::Step::kFailed && event.text.empty()) event.text = kSignInFailedText;
  events_.sendNext(event);
}

// Nothing is sent until someone subscribes, and each subscription sends its own request with the
// name and token of that moment. If the model is gone by then, the signal just completes.
qkl::Signal<bool> QKLLoginViewModel::login() {
  std::weak_ptr<QKLLoginViewModel> weak = weak_from_this();
  return qkl::Signal<bool>::create([weak](const qkl::Subscriber<bool>& subscriber) {
    auto self = weak.lock();
    if (!self) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    // A steady clock, so a change of the system time cannot distort the reported duration.
    const auto started = std::chrono::steady_clock::now();
    auto request = std::make_shared<QKLLoginReq>();
    request->setUserName(self->userName_);
    request->setSdk_token(self->onceToken_);
    // Created before the request goes out, so that it predates whatever the reply changes;
    // restore() is called when apply() rejects the reply.
    auto rollback = std::make_shared<QKLSessionRollback>(*self->services_.login, *self->services_.cookies);
    return (self->services_.session->send<QKLLoginRsp>(request).subscribe(
        [weak, subscriber, started, rollback](const std::shared_ptr<QKLLoginRsp>& reply) {
          auto self = weak.lock();
          if (!self) return;
          const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
              std::chrono::steady_clock::now() - started);
          auto recorder = self->services_.statistics ? self->services_.statistics() : nullptr;
          // Recorded for every reply that reaches a living model, before apply() judges it; a
          // transport error records nothing.
          if (recorder) {
            recorder->event("50500_01", {{"stat", "s"}, {"duration", std::to_string(elapsed.count())}});
          }
          // An empty reply is treated like one that names no login user.
          std::optional<qkl::Error> failure =
              reply ? self->apply(*reply) : errorWithCode(kNoLoginUserCode, std::string(kNoLoginUserText));
          if (failure) {
            rollback->restore();
            subscriber.sendError(*failure);
          } else {
            subscriber.sendCompleted();
          }
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); }, [] {}));
  });
}

// Order matters: the role list goes in first, then the login user is picked by id, then the
// edition flags, and last the titles, which read both the user and the flags. The result is an
// error, or none on success.
std::optional<qkl::Error> QKLLoginViewModel::apply(const QKLLoginRsp& reply) {
  QKLUserProfileManager& profile = *services_.profile;
  // A reply without a list becomes an empty list, so the dereference below has something to point
  // to.
  profile.setRoleList(reply.userInfoList() ? reply.userInfoList()
                                           : std::make_shared<QKLUserProfileManager::UserList>());
  const auto& roles = *profile.roleList();
  const bool named = std::any_of(roles.begin(), roles.end(), [&](const auto& role) {
    return role && role->userId() == reply.loginUserId();
  });
  if (named) {
    profile.setLoginUser(profile.userInfoWithId(reply.loginUserId()));
    services_.login->userloggedIn(profile.loginUser());
  }
  if (!profile.loginUser()) {
    // Takes back the list set above, so that a rejected reply does not leave its roles in the
    // profile.
    profile.setRoleList(nullptr);
    return errorWithCode(kNoLoginUserCode, std::string(kNoLoginUserText));
  }
  profile.setIsVorenta(reply.isVKN());
  profile.setIsSelbrook(reply.isSelbrook());
  profile.setTabBar1(TabbarName1(reply.tabar1()));
  profile.setTabBar2(TabbarName2(reply.tabar2()));
  profile.setTabBar3(TabbarName3(reply.tabar3()));
  profile.setTabBar4(TabbarName4(reply.tabar4()));
  // Stored before login() completes, because the kSignedIn event reads it on completion.
  isFirstLogin_ = reply.isFirstLogin();
  services_.login->loadUser();
  if (!isFirstLogin_) services_.login->rebuildInterface();
  return std::nullopt;
}

// Without a storage, or without its login-info store, the id is not kept and the sign-in carries
// on.
void QKLLoginViewModel::storeAccountId(uint64_t accountId) {
  auto store = services_.storage ? services_.storage->loginInfoDB() : nullptr;
  if (store) store->put(kAccountIdKey, static_cast<int64_t>(accountId));
}

int64_t QKLLoginViewModel::historyCount() const {
  // With three history entries and showNewUser_ set the count is 4, and item 3 is the blank
  // avatar, for which the lookups below return none.
  return static_cast<int64_t>(services_.login->loginHistorys().size()) + (showNewUser_ ? 1 : 0);
}

std::optional<std::string> QKLLoginViewModel::userNameForIndexPath(int64_t item) const {
  const auto history = services_.login->loginHistorys();
  // The negative check comes first, so that the cast to size_t below only sees a valid index.
  if (item < 0 || item >= static_cast<int64_t>(history.size())) return std::nullopt;
  return history[static_cast<size_t>(item)]->accountName();
}

std::optional<std::string> QKLLoginViewModel::avatarURLForIndexPath(int64_t item) const {
  const auto history = services_.login->loginHistorys();
  if (item < 0 || item >= static_cast<int64_t>(history.size())) return std::nullopt;
  return history[static_cast<size_t>(item)]->avatarURL();
}

// The position found is an item that userNameForIndexPath() accepts; where a name occurs twice,
// the earlier entry wins.
std::optional<int64_t> QKLLoginViewModel::indexPathOfUserName(const std::string& name) const {
  const auto history = services_.login->loginHistorys();
  for (size_t i = 0; i < history.size(); ++i) {
    if (history[i]->accountName() == name) return static_cast<int64_t>(i);
  }
  return std::nullopt;
}

std::optional<std::string> QKLLoginViewModel::defaultUserName() const {
  auto last = services_.login->lastLoginUser();
  return last ? last->accountName() : std::nullopt;
}

std::string QKLLoginViewModel::forgetPasswordURL(const std::string& accountName) {
  std::string url = "qkl://forgetpassword";
  if (!accountName.empty()) url += "?accountName=" + qkl::stringByEscapingForURLArgument(accountName);
  return url;
}

// First match wins: the reply's title, the visitor role's, the edition's, the configured one. A
// visitor therefore gets the community title even when the edition flag is set, and with no
// configuration the last resort is an empty title.
std::string QKLLoginViewModel::TabbarName1(const std::optional<std::string>& title) const {
  if (title) return *title;
  auto user = services_.profile->loginUser();
  if (user && user->role() == kVisitorRole) return "成长社区";
  if (services_.profile->isVorenta() && services_.config && services_.config->values().appId == kEditionAppId) {
    return "汀岚汇";
  }
  return services_.config ? services_.config->values().tab1.value_or("") : std::string();
}

// The default is fixed: neither role, flags nor configuration affects it.
std::string QKLLoginViewModel::TabbarName2(const std::optional<std::string>& title) const {
  return title ? *title : std::string("班级圈");
}

// Like the first tab but without a visitor case, and tied to the other edition flag.
std::string QKLLoginViewModel::TabbarName3(const std::optional<std::string>& title) const {
  if (title) return *title;
  if (services_.profile->isSelbrook() && services_.config && services_.config->values().appId == kEditionAppId) {
    return "檀溪集";
  }
  return services_.config ? services_.config->values().tab3.value_or("") : std::string();
}

std::string QKLLoginViewModel::TabbarName4(const std::optional<std::string>& title) const {
  return title ? *title : std::string("我");
}
