/*
 * Turns share items into posts for the share SDK and keeps the current default share texts and
 * picture. The defaults come from the configuration; updateParams() lays non-empty online values
 * over them, the picture only once its fetch has succeeded. One shared instance serves the share
 * targets.
 */
#include "share/QKLShareManager.h"

#include "protocol/circle/CircleTypes.h"

namespace qkl {
namespace {

// Returns a reference so that setSharedInstance() can replace the pointer held in the static.
std::shared_ptr<QKLShareManager>& instance() {
  static std::shared_ptr<QKLShareManager> manager;
  return manager;
}

bool present(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

QKLShareManager::QKLShareManager(std::shared_ptr<ShareSDK> sdk, Defaults defaults, OnlineParams online,
                                 ImageFetch fetch)
    : sdk_(std::move(sdk)), defaults_(std::move(defaults)), online_(std::move(online)), fetch_(std::move(fetch)) {
  // Read from defaults_, because the parameter has already been moved from. These are copies, so
  // updateParams() leaves defaults_ as configured.
  sharedTitle_ = defaults_.title;
  sharedUrl_ = defaults_.url;
  sharedContent_ = defaults_.content;
  sharedImage_ = defaults_.imageName;
}

std::optional<std::string> QKLShareManager::online(const std::string& key) const {
  // The check matters because calling an empty std::function throws.
  return online_ ? online_(key) : std::nullopt;
}

void QKLShareManager::updateParams() {
  if (auto title = getOnlineConfigShareTitle(); present(title)) sharedTitle_ = title;
  if (auto url = getOnlineConfigShareUrl(); present(url)) sharedUrl_ = url;
  if (auto content = getOnlineConfigShareContent(); present(content)) sharedContent_ = content;
  const auto image = getOnlineConfigShareImageUrl();
  if (!present(image) || !fetch_) return;
  // The fetch may answer after the manager is gone, so the callback holds only a weak pointer.
  std::weak_ptr<QKLShareManager> weak = weak_from_this();
  fetch_(*image, [weak](std::optional<std::string> loaded) {
    auto self = weak.lock();
    // A picture that did not load leaves the one there was.
    if (self && loaded) self->sharedImage_ = std::move(loaded);
  });
}

bool QKLShareManager::canBeShared() const { return sdk_->isQQInstalled() || sdk_->isWXInstalled(); }

// The parameter goes before the fragment, since text after '#' is not part of the query:
// "p?id=1#top" becomes "p?id=1&type=share#top", and "p" becomes "p?type=share".
std::string QKLShareManager::sharedURLOf(const std::string& url) {
  const auto hash = url.find('#');
  const std::string base = url.substr(0, hash);
  const std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
  const char joiner = base.find('?') == std::string::npos ? '?' : '&';
  return base + joiner + "type=share" + fragment;
}

std::string QKLShareManager::coverOf(const std::string& coverURL, const std::string& imageHost) {
  // rfind with position 0 tests for a prefix only. An empty host would be a prefix of every
  // address, hence the first check.
  if (!imageHost.empty() && coverURL.rfind(imageHost, 0) == 0) return coverURL + "@250h_250w_1e_1c_1o_100Q_1x.jpg";
  return coverURL;
}

void QKLShareManager::share(const QKLShare& item, const std::string& platform) {
  SharePost post;
  post.platform = platform;
  post.title = item.title().value_or("");
  post.summary = item.summary().value_or("");
  post.url = sharedURLOf(item.shareURL().value_or(""));
  // An empty cover counts as missing. At most one of imageURL and imageName is set in a post.
  if (present(item.coverURL())) {
    post.imageURL = coverOf(*item.coverURL(), defaults_.imageHost);
  } else {
    post.imageName = defaults_.imageName;
  }
  sdk_->post(post);
}

std::shared_ptr<QKLShareManager> QKLShareManager::sharedInstance() { return instance(); }
void QKLShareManager::setSharedInstance(std::shared_ptr<QKLShareManager> manager) { instance() = std::move(manager); }

}  // namespace qkl
