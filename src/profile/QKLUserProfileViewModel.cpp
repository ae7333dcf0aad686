/*
 * Builds the profile tab's table and keeps its server-supplied plugin rows up to date. The
 * constructor loads the stored plugin list, so those rows can appear before a reply arrives. Each
 * activation runs refreshPlugIn, which sends a request only if the user id differs from uid_; the
 * reply replaces the list, and the completion of the request rebuilds the table. The id comes from
 * userInfo_, which buildLayoutStorage sets. One slot, shared by all tabs of the process, decides
 * whose completion may still rebuild.
 */
#include "profile/QKLUserProfileViewModel.h"

#include "profile/ProfileRows.h"
#include "profile/ProfileUI.h"
#include "profile/QKLSettingViewModel.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/vq/VqTypes.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "transport/QKLThriftSession.h"

namespace qkl {
namespace {

using PluginList = std::vector<std::shared_ptr<VQPlugin>>;

// Shared by every profile tab of the process: whether the completion of the plugin request under
// way may still rebuild its tab.
std::shared_ptr<bool>& rebuildSlot() {
  // Null until a request first fills it. It is returned by reference so that callers can replace
  // or reset the shared pointer itself.
  static std::shared_ptr<bool> slot;
  return slot;
}

bool isWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

}  // namespace

QKLUserProfileViewModel::QKLUserProfileViewModel(ProfileServices services)
    : ProfileLayoutViewModel(std::move(services)) {
  followUserChanges();
  if (services_.storage) {
    if (auto store = services_.storage->userDB()) {
      if (auto stored = store->get<PluginList>(kPluginStoreKey)) plugInList_ = std::move(*stored);
    }
  }
  // The handler uses this without an alive check, so the subscription must not outlast the view
  // model; activations_ holds it.
  activations_.add(didBecomeActiveSignal().subscribeNext([this](const bool&) { refreshPlugIn(); }));
}

QKLUserProfileViewModel::~QKLUserProfileViewModel() { *alive_ = false; }

Signal<std::shared_ptr<VQGetUserProfilePluginListRsp>> QKLUserProfileViewModel::fetchPlugIn() {
  using Reply = std::shared_ptr<VQGetUserProfilePluginListRsp>;
  if (!services_.session) return Signal<Reply>::error(Error{kAppErrorDomain, -1, "no session", {}});
  std::weak_ptr<bool> alive = alive_;
  return services_.session->send<VQGetUserProfilePluginListRsp>(std::make_shared<VQGetUserProfilePluginListReq>())
      .doNext([this, alive](const Reply& reply) {
        if (alive.expired() || !reply) return;
        // A reply without a list empties the rows in memory. An empty list is not written, so the
        // stored one stays as it was.
        plugInList_ = reply->pluginList() ? *reply->pluginList() : PluginList();
        if (!plugInList_.empty() && services_.storage) {
          if (auto store = services_.storage->userDB()) store->put(kPluginStoreKey, plugInList_);
        }
      });
}

void QKLUserProfileViewModel::refreshPlugIn() {
  std::shared_ptr<bool>& slot = rebuildSlot();
  // Withdraws the right to rebuild from the request under way, whichever tab sent it. The request
  // itself goes on, and its reply still updates that tab's list.
  if (slot) {
    *slot = false;
    slot.reset();
  }
  const int64_t userId = userInfo_ ? userInfo_->userId() : 0;
  // With uid_ at 42 and user 42 signed in nothing is sent; for user 43 the list is requested.
  if (uid_ == userId) return;
  // Set before sending, so another activation during the request does not send a second one; the
  // error handler takes it back.
  uid_ = userId;
  auto rebuild = std::make_shared<bool>(true);
  slot = rebuild;
  std::weak_ptr<bool> alive = alive_;
  requests_.add(fetchPlugIn().subscribe(
      [](const std::shared_ptr<VQGetUserProfilePluginListRsp>&) {},
      [this, alive](const Error&) {
        // Asked again when the tab next comes into view.
        if (!alive.expired()) uid_ = 0;
      },
      [this, alive, rebuild] {
        // Clears the slot only if it still holds this request's flag, as a newer request may have
        // put in its own. The captured copy remains readable after the reset.
        if (rebuildSlot() == rebuild) rebuildSlot().reset();
        if (*rebuild && !alive.expired()) buildLayoutStorage();
      }));
}

ProfileRow QKLUserProfileViewModel::headerRow() {
  ProfileRowContent content{"QKLBaseImage2Cell"};
  if (userInfo_) {
    content.title = userInfo_->nickName().value_or("");
    content.detail = userInfo_->schoolName().value_or("");
    content.iconUrl = userInfo_->avatarURL().value_or("");
    content.role = userInfo_->tag();
  }
  content.placeholder = "avatar_default";
  content.hideAccessory = true;
  // A missing number and an empty one are treated alike: both show the binding prompt with the
  // warning icon, where a bound number shows only the edit icon.
  const bool hasMobile = userInfo_ && !userInfo_->mobilePhone().value_or("").empty();
  content.rightTitle = hasMobile ? "" : "绑定手机号";
  content.rightTitleColor = hasMobile ? "#337FA6" : "#F65136";
  content.rightIcon = hasMobile ? "icon_edit" : "icon_warning";
  ProfileServices services = services_;
  return ProfileRow{std::move(content), [services](ViewController* from) {
                      services.record("40000_01");
                      ProfileRows::openUserDetail(services, from);
                    }};
}

void QKLUserProfileViewModel::createCreditLayout(ProfileSection& section) {
  ProfileRow row{ProfileRowContent{"QKLIconValue1Cell", "园丁花园"}, {}};
  row.content.iconName = "garden";
  // Called for roles 3 and 1 only, so false here means role 1.
  const bool staff = userInfo_ && userInfo_->role() == 3;
  ProfileServices services = services_;
  row.action = [services, staff](ViewController* from) {
    if (services.ui) services.ui->pushScreen(from, staff ? "QKLTopCreditsController" : "QKLCreditHistoryController");
    services.record("40000_08");
  };
  section.rows.push_back(std::move(row));
}

void QKLUserProfileViewModel::buildLayoutStorage() {
  // Has to come first, since headerRow and createCreditLayout read userInfo_.
  userInfo_ = services_.loginUser();
  ProfileServices services = services_;
  ProfileTable table;
  table.addSection(std::nullopt, 15, 1).rows.push_back(headerRow());

  ProfileSection& album = table.addSection(std::nullopt, 14, 1);
  ProfileRow albumRow{ProfileRowContent{"QKLIconValue1Cell", "相册"}, {}};
  albumRow.content.iconName = "icon_myrecord";
  const std::string userId = userInfo_ ? std::to_string(userInfo_->userId()) : std::string();
  albumRow.action = [services, userId](ViewController* from) {
    services.record("40000_02");
    if (services.ui) services.ui->pushScreen(from, "QKLMyPostsController", {{"userId", userId}});
  };
  album.rows.push_back(std::move(albumRow));
  if (userInfo_ && (userInfo_->role() == 3 || userInfo_->role() == 1)) createCreditLayout(album);

  // Without plugins the whole section is left out, not shown empty.
  if (!plugInList_.empty()) {
    ProfileSection& plugins = table.addSection(std::nullopt, 14, 1);
    for (const auto& plugin : plugInList_) {
      if (!plugin) continue;
      ProfileRow row{ProfileRowContent{"QKLIconValue1Cell", plugin->title().value_or("")}, {}};
      row.content.count = plugin->count();
      row.content.badgeKey = plugin->key().value_or("");
      const std::string icon = plugin->iconUrl().value_or("");
      if (!icon.empty()) row.content.iconUrl = icon;
      // The action copies key, title and address instead of holding the plugin, so it stays valid
      // when a reply replaces plugInList_. A tap clears the plugin's count even if its address is
      // then not opened.
      row.action = [services, key = row.content.badgeKey, title = row.content.title,
                    url = plugin->jumpUrl().value_or("")](ViewController* from) {
        if (services.clearCount) services.clearCount(key);
        // Only web pages open in the browser: an address from the server cannot reach the disk.
        if (services.ui && isWebAddress(url)) services.ui->pushWeb(from, url, title, 0);
      };
      plugins.rows.push_back(std::move(row));
    }
  }

  ProfileSection& last = table.addSection(std::nullopt, 14, 14);
  ProfileRow settings{ProfileRowContent{"QKLIconValue1Cell", "设置"}, {}};
  settings.content.iconName = "icon_mysetting";
  settings.action = [services](ViewController* from) {
    services.record("40000_03");
    // Each tap creates a new settings view model, so no state is carried over from an earlier
    // visit.
    if (services.ui) services.ui->pushLayout(from, std::make_shared<QKLSettingViewModel>(services), "设置");
  };
  last.rows.push_back(std::move(settings));
  ProfileRow feedback = ProfileRows::feedback(services_, "QKLIconValue1Cell");
  feedback.content.iconName = "icon_feedback";
  feedback.content.badgeKey = ProfileRows::feedbackCountKey();
  last.rows.push_back(std::move(feedback));
  if (services_.canBeShared && services_.canBeShared()) {
    ProfileRow invitation = ProfileRows::invitation(services_, "QKLIconValue1Cell");
    invitation.content.iconName = "icon_share";
    last.rows.push_back(std::move(invitation));
  }
  publish(std::move(table));
}

}  // namespace qkl
