#ifndef QKL_SHARE_QKLSHAREMANAGER_H_
#define QKL_SHARE_QKLSHAREMANAGER_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "share/ShareSDK.h"

class QKLShare;

namespace qkl {

// The one object that posts share items to the share platforms, with the default share texts
// and picture of the configuration, replaced by the analytics service's online parameters when
// they are set.
// Main thread only.
class QKLShareManager : public std::enable_shared_from_this<QKLShareManager> {
 public:
  struct Defaults {
    std::optional<std::string> title;      // "Share_title"
    std::optional<std::string> url;        // "JumpUrl"
    std::optional<std::string> content;    // "Share_subtitle"
    std::optional<std::string> imageName;  // "Share_ImageLogo"
    std::string imageHost;                 // "http://" address of the service's image host
  };
  // The online parameter of `key`, or none.
  using OnlineParams = std::function<std::optional<std::string>(const std::string& key)>;
  // Fetches the picture at `url`; calls back with a reference to it, or none when it failed.
  using ImageFetch = std::function<void(const std::string& url, std::function<void(std::optional<std::string>)>)>;

  QKLShareManager(std::shared_ptr<ShareSDK> sdk, Defaults defaults, OnlineParams online, ImageFetch fetch);

  const std::optional<std::string>& sharedTitle() const { return sharedTitle_; }
  const std::optional<std::string>& sharedUrl() const { return sharedUrl_; }
  const std::optional<std::string>& sharedContent() const { return sharedContent_; }
  // The configured picture's name, or the address of the online one once it has loaded.
  const std::optional<std::string>& sharedImage() const { return sharedImage_; }

  // Applies the online parameters; an empty or missing one keeps its default, and a picture
  // that fails to load keeps the picture there was.
  void updateParams();

  std::optional<std::string> getOnlineConfigShareTitle() const { return online("share_title"); }
  std::optional<std::string> getOnlineConfigShareUrl() const { return online("share_target_url"); }
  std::optional<std::string> getOnlineConfigShareContent() const { return online("share_content"); }
  std::optional<std::string> getOnlineConfigShareImageUrl() const { return online("share_image_url"); }

  // True when QQ is installed, else whether WeChat is.
  bool canBeShared() const;

  // Posts `item` to `platform` ("wxsession", "wxtimeline", "qq", "qzone"): its share address
  // with "type=share" appended, its cover (the image host's in a 250 x 250 rendition) or the
  // configured picture. Reports nothing.
  void share(const QKLShare& item, const std::string& platform);

  // `url` with the query parameter "type=share" appended.
  static std::string sharedURLOf(const std::string& url);
  // The cover as posted: addresses on `imageHost` get the 250 x 250 rendition suffix.
  static std::string coverOf(const std::string& coverURL, const std::string& imageHost);

  // The manager of the running client; nullptr until one is installed.
  static std::shared_ptr<QKLShareManager> sharedInstance();
  static void setSharedInstance(std::shared_ptr<QKLShareManager> manager);

 private:
  std::optional<std::string> online(const std::string& key) const;

  std::shared_ptr<ShareSDK> sdk_;
  Defaults defaults_;
  OnlineParams online_;
  ImageFetch fetch_;
  std::optional<std::string> sharedTitle_;
  std::optional<std::string> sharedUrl_;
  std::optional<std::string> sharedContent_;
  std::optional<std::string> sharedImage_;
};

}  // namespace qkl

#endif  // QKL_SHARE_QKLSHAREMANAGER_H_
