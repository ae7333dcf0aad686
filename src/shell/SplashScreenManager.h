#ifndef QKL_SHELL_SPLASHSCREENMANAGER_H_
#define QKL_SHELL_SPLASHSCREENMANAGER_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "protocol/zx/ZxTypes.h"
#include "shell/SplashScreenStatusInfo.h"

class KeyValueStore;
class QKLStorageManager;
class QKLThriftSession;

namespace qkl {

// Downloads a splash image: `done` gets the bytes, or none when the download failed.
// Thread rule: `done` runs on the main thread.
class SplashImageLoader {
 public:
  virtual ~SplashImageLoader() = default;
  virtual void download(const std::string& url, std::function<void(std::optional<std::string> bytes)> done) = 0;
};

// The splash screens of the service: fetches the list, keeps it and a status per splash in the
// signed-in user's store, downloads the images ahead of time into its folder ("splash_<id>"
// files), and answers which splash may be shown now.
//
// The status list belongs to the user whose store it was read from: when another user's store
// is open, the list is read anew from that store, and a download that ends after a switch of
// user records its status in the store of the user who started it.
// Main thread only.
class SplashScreenManager {
 public:
  static constexpr const char* kSplashInfoListKey = "SplashScreenMnager_SplashInfoList";
  static constexpr const char* kStatusInfoListKey = "SplashScreenMnager_SplashStatusInfoList";
  using Now = std::function<double()>;  // seconds since 1970

  // REQUIRES: the collaborators outlive the manager. `folder` is the "SplashScreen" caches folder
  // (made when first needed; its parent must exist).
  SplashScreenManager(const QKLThriftSession& session, QKLStorageManager& storage, std::filesystem::path folder,
                      std::shared_ptr<SplashImageLoader> loader, Now now = {});

  // Each subscription fetches the list, stores it and starts every image download; completes, or
  // fails with the transport's error leaving the store as it was.
  Signal<bool> fectchSplashScreenInfo();
  // Starts the downloads still needed by the stored list.
  void updateSplashImage();
  // How a picture's address is sized for the screen (the thumbnail address); none: as it is.
  void setImageSizing(std::function<std::string(const std::string& url)> sizing) { sizing_ = std::move(sizing); }
  // The address a splash's picture is downloaded and shown at.
  std::string sizedImageUrl(const std::string& url) const { return sizing_ ? sizing_(url) : url; }

  // The first stored splash that isAvailable(); nullptr when none.
  std::shared_ptr<ZXSplashInfo> getCurrentSplashInfo();
  bool isAvailable(const ZXSplashInfo& splash);
  // The image file of getCurrentSplashInfo(), when it is in place.
  std::optional<std::filesystem::path> getCurrentSplashLocalImage();
  std::filesystem::path imagePath(int64_t splashId) const;

  void downloadImageWithUrlStr(const std::string& url, int64_t splashId);
  void updateSplashScreenStatusWithId(int64_t splashId, bool imageReady);
  void updateLatestShowTimeOfSplashScreenStatusInfoWithId(int64_t splashId);

  // The statuses of the open user store.
  const std::vector<SplashScreenStatusInfo>& splashScreenStatusInfos();

  const std::shared_ptr<ZXSplashInfo>& needJumpSplashInfo() const { return needJumpSplashInfo_; }
  void setNeedJumpSplashInfo(std::shared_ptr<ZXSplashInfo> splash) { needJumpSplashInfo_ = std::move(splash); }

 private:
  std::vector<std::shared_ptr<ZXSplashInfo>> storedSplashes() const;
  std::vector<SplashScreenStatusInfo> storedStatuses(const KeyValueStore* store) const;
  // Applies `change` to the status list of `store` and writes that list back to it.
  void changeStatuses(const std::shared_ptr<KeyValueStore>& store,
                      const std::function<void(std::vector<SplashScreenStatusInfo>&)>& change);
  bool inWindow(const ZXSplashInfo& splash, double now) const;
  bool sameDay(double a, double b) const;

  const QKLThriftSession& session_;
  QKLStorageManager& storage_;
  std::filesystem::path folder_;
  std::shared_ptr<SplashImageLoader> loader_;
  Now now_;
  std::weak_ptr<KeyValueStore> statusStore_;  // the store splashScreenStatusInfos_ was read from
  bool statusesRead_ = false;
  std::vector<SplashScreenStatusInfo> splashScreenStatusInfos_;
  std::shared_ptr<ZXSplashInfo> needJumpSplashInfo_;
  std::function<std::string(const std::string& url)> sizing_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_SHELL_SPLASHSCREENMANAGER_H_
