/*
 * Gives the web browser its picture of the client. The returned function collects user, token,
 * application keys and version afresh on each call, so a sign-in or sign-out shows in the next
 * state read; a second function copies merchant ids into the settings.
 */
#include "app/WebClientStateSource.h"

#include <charconv>

#include "config/InfoPlist.h"
#include "config/QKLConfigManager.h"
#include "core/ClientCore.h"
#include "session/QKLCookie.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLUserProfileManager.h"

namespace qkl {

WebEnvironment::StateSource webClientStateSource(ClientCore& core) {
  return [&core] {
    WebClientState state;
    // With nobody signed in, `state.user` is left as constructed. Missing optional texts become
    // empty ones.
    if (auto user = core.profile().loginUser()) {
      WebUser web;
      web.userId = user->userId();
      web.nickName = user->nickName().value_or("");
      web.avatarURL = user->avatarURL().value_or("");
      web.role = user->role();
      web.tag = user->tag();
      web.classNames = user->classNames().value_or("");
      web.schoolId = user->schoolId();
      web.schoolName = user->schoolName().value_or("");
      web.accountName = user->accountName().value_or("");
      web.accountId = user->accountId();
      state.user = web;
    }
    if (auto cookie = core.login().cookie()) state.token = cookie->token();
    state.appId = QKLConfigManager::appId().value_or("");
    state.appKey = QKLConfigManager::appKey().value_or("");
    state.versionCode = InfoPlist::versionCode();
    const std::string build = InfoPlist::buildVersion();
    int64_t buildNum = 0;
    // Reads the leading digits without throwing: "120" gives 120, "12.3" gives 12, and a text that
    // starts with no number, or one too large, leaves 0.
    std::from_chars(build.data(), build.data() + build.size(), buildNum);
    state.buildNum = buildNum;
    state.qua = InfoPlist::qua();
    return state;
  };
}

WebSettings webSettingsFromConfig(WebSettings base) {
  base.wxAppId = QKLConfigManager::UMWXAppId();
  base.wxPartnerId = QKLConfigManager::wxParnterID();
  base.aliPartner = QKLConfigManager::aliParnter();
  return base;
}

}  // namespace qkl
