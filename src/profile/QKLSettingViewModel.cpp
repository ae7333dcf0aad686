/*
 * Builds the settings table and, for a signed-in user of role 3, replaces the portal picture. The
 * picked image goes from portalPicked to an upload task, the URL it yields goes into a post
 * request, and the reply rebuilds the whole table. A failure at either stage arrives as an error
 * of the same signal, which portalPicked shows. The picker, upload and reply callbacks hold alive_
 * weakly and check it before they use the view model.
 */
#include "profile/QKLSettingViewModel.h"

#include <any>

#include "config/InfoPlist.h"
#include "foundation/ErrorReason.h"
#include "profile/ProfileRows.h"
#include "profile/ProfileUI.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/news/NewsTypes.h"
#include "taskqueue/QKLUploadTask.h"
#include "transport/QKLThriftSession.h"

namespace qkl {
namespace {

// The detail and profile view models compare the same role as a literal 3.
constexpr int32_t kSchoolStaff = 3;
// Width to height of the portal picture.
constexpr double kPortalRatio = static_cast<double>(2.7f);

}  // namespace

QKLSettingViewModel::QKLSettingViewModel(ProfileServices services) : ProfileLayoutViewModel(std::move(services)) {}

// The callbacks test expired(), not the value, so it is the release of alive_ with the members
// that stops them; a shared copy kept elsewhere would defeat the check.
QKLSettingViewModel::~QKLSettingViewModel() { *alive_ = false; }

void QKLSettingViewModel::buildLayoutStorage() {
  ProfileTable table;
  ProfileSection& section = table.addSection(std::nullopt, 15, 1);
  layoutPortalBannerEditor(section);
  section.rows.push_back(ProfileRows::changePassword(services_, "QKLBaseValue1Cell"));
  section.rows.push_back(ProfileRows::clearCache(services_, "QKLBaseValue1Cell", true));
  ProfileRow about = ProfileRows::about(services_, "QKLIcon2Value1Cell");
  about.content.iconName = "qrcode";
  section.rows.push_back(std::move(about));
  // No application store takes a rating on this desktop, so there is no rating row.
  ProfileRow version{ProfileRowContent{"QKLBaseValue1Cell", "当前版本号"}, {}};
  version.content.detail = InfoPlist::fullVersion();
  section.rows.push_back(std::move(version));
  publish(std::move(table));
}

void QKLSettingViewModel::layoutPortalBannerEditor(ProfileSection& section) {
  // Read anew at each build, so a changed role adds or removes the row at the next one.
  std::shared_ptr<QKLUserInfo> user = services_.loginUser();
  if (!user || user->role() != kSchoolStaff) return;
  ProfileRow row{ProfileRowContent{"QKLBaseImage4Cell", "学校微门户主页"}, {}};
  row.content.detail = "更换后本校师生都可以看到最新主页";
  auto banners = services_.portalBanners ? services_.portalBanners() : std::vector<std::shared_ptr<QKLBanner>>();
  // An empty list or a null first banner leaves the row without a picture URL.
  if (!banners.empty() && banners.front()) row.content.iconUrl = banners.front()->picUrl();
  std::weak_ptr<bool> alive = alive_;
  row.action = [this, alive](ViewController* from) {
    services_.record("setting_portal_editor_clicked");
    if (!services_.ui) return;
    services_.ui->pickPhoto(from, kPortalRatio, [this, alive](const RgbImage& image) {
      if (!alive.expired()) portalPicked(image);
    });
  };
  section.rows.push_back(std::move(row));
}

void QKLSettingViewModel::portalPicked(const RgbImage& image) {
  std::weak_ptr<ProfileUI> ui = services_.ui;
  if (auto live = ui.lock()) live->showProgress("");
  std::weak_ptr<bool> alive = alive_;
  // The interface is reached through its own weak pointer, independent of the view model. The
  // completion handler also dismisses the progress, because the signal can complete without a
  // reply, as with the empty one returned once the view model is gone.
  posts_.add(postPortalBannersWithImage(image).subscribe(
      [this, ui, alive](const std::shared_ptr<QKLPostSchoolBackgroundImgRsp>&) {
        if (auto live = ui.lock()) live->dismissProgress();
        if (!alive.expired()) buildLayoutStorage();
      },
      [ui](const Error& error) {
        if (auto live = ui.lock()) live->showError(errorMessage(error));
      },
      [ui] {
        if (auto live = ui.lock()) live->dismissProgress();
      }));
}

Signal<std::shared_ptr<QKLPostSchoolBackgroundImgRsp>> QKLSettingViewModel::postPortalBannersWithImage(
    const RgbImage& image) {
  using Reply = std::shared_ptr<QKLPostSchoolBackgroundImgRsp>;
  std::shared_ptr<QKLUploadTask> task = QKLUploadTask::taskWithImage(image);
  if (!task) return Signal<Reply>::error(errorWithCode(-1, std::string("图片保存失败")));
  // Tasks are added and not removed, so each lives at least as long as the view model.
  tasks_.push_back(task);
  std::weak_ptr<bool> alive = alive_;
  return task->resume().flattenMap([this, alive](const std::any& value) {
    // The pointer form of any_cast gives null for another type instead of throwing; that and an
    // empty string both end as an upload error.
    const std::string* url = std::any_cast<std::string>(&value);
    if (alive.expired()) return Signal<Reply>::empty();
    if (url == nullptr || url->empty()) return Signal<Reply>::error(errorWithCode(-1, std::string("上传失败")));
    return postPortalBannersWithPhotoUrls({*url});
  });
}

Signal<std::shared_ptr<QKLPostSchoolBackgroundImgRsp>> QKLSettingViewModel::postPortalBannersWithPhotoUrls(
    std::vector<std::string> urls) {
  using Reply = std::shared_ptr<QKLPostSchoolBackgroundImgRsp>;
  if (!services_.session) return Signal<Reply>::error(errorWithCode(-1, std::string("网络不可用")));
  auto request = std::make_shared<QKLPostSchoolBackgroundImgReq>();
  request->setUrlList(std::make_shared<std::vector<std::string>>(urls));
  // Copied so that the reply step needs nothing of the view model.
  auto changed = services_.portalPicturesChanged;
  // The banners change before the reply is delivered, so a subscriber already sees them.
  return services_.session->send<QKLPostSchoolBackgroundImgRsp>(request).doNext([changed, urls](const Reply&) {
    if (changed) changed(urls);
  });
}

}  // namespace qkl
