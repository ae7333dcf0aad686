#ifndef QKL_PROFILE_PROFILESERVICES_H_
#define QKL_PROFILE_PROFILESERVICES_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Channel.h"
#include "foundation/Error.h"
#include "foundation/Signal.h"

class QKLBanner;
class QKLConfigManager;
class QKLLoginManager;
class QKLStorageManager;
class QKLThriftSession;
class QKLUserInfo;
class QKLUserProfileManager;
class ZAVuzuv;

namespace qkl {

class FeedbackClient;
class ProfileCountSource;
class ProfileUI;
class TextMeasurer;

// What the profile tabs, the own details, the settings and the feedback conversation use, handed
// to each view model when it is made. The app fills it from the running core and the shell; the
// tour and tests fill what they need. A missing service leaves its row or action without effect,
// never a crash.
// Main thread only.
struct ProfileServices {
  QKLThriftSession* session = nullptr;
  QKLUserProfileManager* profile = nullptr;
  QKLLoginManager* login = nullptr;
  QKLStorageManager* storage = nullptr;
  const QKLConfigManager* config = nullptr;
  // The account library; its owner keeps it.
  std::weak_ptr<ZAVuzuv> accountLibrary;
  // Completed role switches (YES); the profile tabs rebuild on them.
  const Channel<std::optional<bool>>* roleSwitchChannel = nullptr;
  // The push manager's profile counts, and how a screen asks it to clear one key's counts.
  // Held weakly: the push manager goes with the client core, and the screens' factories may
  // outlive that core.
  std::weak_ptr<ProfileCountSource> counts;
  std::function<void(const std::string& key)> clearCount;
  // Every completed feedback poll: its error, or none.
  std::function<Signal<std::optional<Error>>()> feedbackPolls;
  std::shared_ptr<FeedbackClient> feedback;
  // The school's portal banners, and the pictures a portal change gave the first of them
  // (announced to the messages tab).
  std::function<std::vector<std::shared_ptr<QKLBanner>>()> portalBanners;
  std::function<void(const std::vector<std::string>& urls)> portalPicturesChanged;
  // Removes the converted voice files off the main thread; `done` runs on the main thread, false
  // when something stayed.
  std::function<void(std::function<void(bool cleared)> done)> clearVoiceCache;
  // Whether an invitation can be shared from this machine, and the online share parameters
  // ("share_title", "share_content", "share_target_url", "share_image_url") where present.
  std::function<bool()> canBeShared;
  std::function<std::optional<std::string>(const std::string& name)> shareParameter;
  // The user's own entry of the stored address book gets a new avatar address.
  std::function<void(int64_t userId, const std::string& avatarUrl)> addressBookAvatarChanged;
  std::function<void(const std::string& eventId, const std::map<std::string, std::string>& attributes)> statistic;
  // Measures the chat bubbles' texts; none: heights of 0 plus the bubble's frame.
  std::shared_ptr<const TextMeasurer> measurer;
  // The screen's width in points.
  double screenWidth = 375;
  std::shared_ptr<ProfileUI> ui;

  std::shared_ptr<QKLUserInfo> loginUser() const;
  void record(const std::string& eventId) const {
    if (statistic) statistic(eventId, {});
  }
  // A configuration value ("" when not configured).
  std::string appName() const;
};

}  // namespace qkl

#endif  // QKL_PROFILE_PROFILESERVICES_H_
