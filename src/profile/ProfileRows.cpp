/*
 * Builds the rows shared by the profile tables, each as a title plus a tap closure. A closure
 * holds its own copy of the services and tests each optional one when tapped, so a row can outlive
 * the code that made it. Taps record their statistic first and then go through the profile UI.
 * Configuration that decides an address or the invitation is read at the tap, not when the row is
 * built.
 */
#include "profile/ProfileRows.h"

#include "common/PathParameters.h"
#include "config/InfoPlist.h"
#include "config/QKLConfigManager.h"
#include "foundation/ErrorReason.h"
#include "profile/ProfileUI.h"
#include "profile/QKLUserDetailViewModel.h"

namespace qkl::ProfileRows {

const std::string& feedbackCountKey() {
  // The push manager raises the feedback replies' count under this key.
  static const std::string key = "profile.feedbackReply";
  // A function-local static, so the returned reference stays valid after the call.
  return key;
}

ProfileRow changePassword(const ProfileServices& services, const std::string& identifier) {
  ProfileRow row{ProfileRowContent{identifier, "修改密码"}, {}};
  row.action = [services](ViewController* from) {
    services.record("40300_01");
    if (services.ui) services.ui->pushScreen(from, "UpdatePwdViewController", {{"title", "修改密码"}});
  };
  return row;
}

// The steps are chained by callbacks: sheet, image cache, then voice files. An image cache error
// ends the chain, so the voice files are kept and no success is shown. With `voices` false, or no
// clearVoiceCache service, the image cache alone decides the message.
ProfileRow clearCache(const ProfileServices& services, const std::string& identifier, bool voices) {
  ProfileRow row{ProfileRowContent{identifier, "清除缓存"}, {}};
  row.action = [services, voices](ViewController* from) {
    services.record("40300_02");
    if (!services.ui) return;
    services.ui->actionSheet(from, {{"确定清除缓存", true}}, [services, voices](int index) {
      // The sheet has one button, so 0 is the confirmation; other indexes do nothing.
      if (index != 0 || !services.ui) return;
      std::weak_ptr<ProfileUI> weakUI = services.ui;
      services.ui->clearImageCache([weakUI, services, voices](const std::optional<Error>& error) {
        auto ui = weakUI.lock();
        if (!ui) return;
        if (error) {
          ui->showError(errorMessage(*error));
          return;
        }
        if (!voices || !services.clearVoiceCache) {
          ui->showSuccess("清除完成");
          return;
        }
        services.clearVoiceCache([weakUI](bool cleared) {
          if (auto live = weakUI.lock()) cleared ? live->showSuccess("清除完成") : live->showError("语音缓存未能清除");
        });
      });
    });
  };
  return row;
}

std::string aboutURL(const ProfileServices& services) {
  std::optional<std::string> about = services.config ? services.config->values().About : std::nullopt;
  // Checked before appending, since otherwise an unset address would become a bare "qua" query and
  // about() could not tell that there is nothing to open.
  if (!about || about->empty()) return {};
  return URLByAppendingParameters(*about, {{"qua", InfoPlist::qua()}});
}

// The title is fixed when the row is made and reused for the web page, so both show the same app
// name. The tap is recorded even if no address is configured and nothing opens.
ProfileRow about(const ProfileServices& services, const std::string& identifier) {
  const std::string title = "关于" + services.appName();
  ProfileRow row{ProfileRowContent{identifier, title}, {}};
  row.action = [services, title](ViewController* from) {
    services.record("40000_05");
    const std::string url = aboutURL(services);
    if (services.ui && !url.empty()) services.ui->pushWeb(from, url, title, 2);
  };
  return row;
}

ProfileRow feedback(const ProfileServices& services, const std::string& identifier) {
  ProfileRow row{ProfileRowContent{identifier, "产品意见反馈"}, {}};
  row.action = [services](ViewController* from) {
    services.record("40000_04");
    // Cleared under the same key the replies are counted by, before the screen opens; this happens
    // even when there is no UI to open it.
    if (services.clearCount) services.clearCount(feedbackCountKey());
    if (services.ui) services.ui->pushScreen(from, "QKLFeedbackViewController");
  };
  return row;
}

// Two layers: configuration first, then online parameters field by field. With a configured title
// "A" and only "share_content" present, the title stays "A" and the summary is replaced. A
// parameter that is present but empty still replaces the configured text. The cover has no
// configured source, so it stays none without its parameter.
ProfileShare invitationShare(const ProfileServices& services) {
  ProfileShare share;
  if (services.config) {
    const auto& values = services.config->values();
    share.title = values.Share_title.value_or("");
    share.summary = values.Share_subtitle.value_or("");
    share.shareURL = values.jumpUrl.value_or("");
  }
  if (services.shareParameter) {
    if (auto value = services.shareParameter("share_title")) share.title = *value;
    if (auto value = services.shareParameter("share_content")) share.summary = *value;
    if (auto value = services.shareParameter("share_target_url")) share.shareURL = *value;
    if (auto value = services.shareParameter("share_image_url")) share.coverURL = *value;
  }
  return share;
}

ProfileRow invitation(const ProfileServices& services, const std::string& identifier) {
  ProfileRow row{ProfileRowContent{identifier, "邀请家长/老师使用"}, {}};
  row.action = [services](ViewController* from) {
    services.record("40000_10");
    if (services.ui) services.ui->presentShare(from, invitationShare(services));
  };
  return row;
}

void openUserDetail(const ProfileServices& services, ViewController* from) {
  if (!services.ui) return;
  auto detail = std::make_shared<QKLUserDetailViewModel>(services);
  // The user is null when nobody is signed in or there is no profile service; the screen is pushed
  // all the same.
  detail->setUserInfo(services.loginUser());
  services.ui->pushLayout(from, detail, "个人资料", true);
}

}  // namespace qkl::ProfileRows
