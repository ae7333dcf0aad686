/*
 * Keeps the banner list of one strip in memory and in the user's store. Construction restores the
 * stored list, so there can be banners before the first fetch; a successful fetch replaces the
 * list and saves it. The index lookups go through bannerAt(), which wraps the index for an
 * endlessly scrolling strip. A touched banner's link is decoded before it reaches the opener.
 */
#include "shell/QKLAutoScrollBannerModel.h"

#include "storage/QKLStorageManager.h"
#include "transport/QKLThriftSession.h"

namespace {

// "%XX" escapes decoded; a malformed escape stays as written.
std::string percentDecode(const std::string& text) {
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 marks a character that is not a hex digit.
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The bound makes sure two characters follow: "a%20b" becomes "a b", while "%2" and "%zz" stay
    // as they are. Decoded bytes are not scanned again, so "%2541" gives "%41".
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

QKLAutoScrollBannerModel::QKLAutoScrollBannerModel(Services services, uint64_t type)
    : session_(services.session), type_(type), storage_(services.storage), opener_(std::move(services.openURL)) {
  // Needs type_ and storage_, which the initializers have set by now.
  restoreBanners();
}

std::string QKLAutoScrollBannerModel::storageKeyForType(uint64_t type) {
  return "QKLAutoScrollBannerModel_bannerList_" + std::to_string(type);
}

void QKLAutoScrollBannerModel::saveBanners() {
  if (!storage_) return;
  // Without a user store the list lives only in memory.
  if (auto store = storage_->userDB()) store->put(storageKeyForType(type_), bannerList_);
}

void QKLAutoScrollBannerModel::restoreBanners() {
  auto store = storage_ ? storage_->userDB() : nullptr;
  if (!store) return;
  // When nothing is stored the current list stays. Null entries are dropped, as they are for
  // fetched lists.
  if (auto stored = store->get<QKLBannerList>(storageKeyForType(type_))) {
    QKLBannerList list;
    for (auto& banner : *stored) {
      if (banner) list.push_back(std::move(banner));
    }
    bannerList_ = std::move(list);
  }
}

qkl::Signal<QKLBannerList> QKLAutoScrollBannerModel::fetchBannersWithType() {
  // alive_ dies with the model, so this weak pointer tells the reply handler whether self may
  // still be used. It must be checked before self is touched.
  std::weak_ptr<bool> alive = alive_;
  QKLAutoScrollBannerModel* self = this;
  if (!session_) return qkl::Signal<QKLBannerList>::error(qkl::Error{qkl::kAppErrorDomain, -1, "无网络会话", {}});
  auto request = std::make_shared<QKLGetBannerListReq>();
  request->setType(static_cast<int64_t>(type_));
  return session_->send<QKLGetBannerListRsp>(request).flattenMap(
      [alive, self](const std::shared_ptr<QKLGetBannerListRsp>& reply) {
        if (alive.expired()) return qkl::Signal<QKLBannerList>::empty();
        QKLBannerList list;
        // A reply without a list counts as an empty one, and so clears both the banners in memory
        // and the stored list.
        if (reply && reply->bannerList()) {
          for (const auto& banner : *reply->bannerList()) {
            if (banner) list.push_back(banner);
          }
        }
        self->bannerList_ = std::move(list);
        self->saveBanners();
        return qkl::Signal<QKLBannerList>::just(self->bannerList_);
      });
}

std::shared_ptr<QKLBanner> QKLAutoScrollBannerModel::bannerAt(int64_t index) const {
  const int64_t count = bannerCount();
  // With 3 banners index 7 gives 1. The check avoids a division by zero on an empty list, which
  // then returns null below. The remainder keeps its sign in C++, so -1 stays negative and also
  // gives null.
  if (count > 0) index %= count;
  if (index < 0 || index >= count) return nullptr;
  return bannerList_[static_cast<size_t>(index)];
}

std::string QKLAutoScrollBannerModel::bannerImageUrlWithIndex(int64_t index) const {
  auto banner = bannerAt(index);
  return banner ? banner->picUrl().value_or("") : "";
}

std::string QKLAutoScrollBannerModel::getTagNameWithIndex(int64_t index) const {
  auto banner = bannerAt(index);
  return banner ? banner->category().value_or("") : "";
}

std::string QKLAutoScrollBannerModel::getTitleWithIndex(int64_t index) const {
  auto banner = bannerAt(index);
  return banner ? banner->title().value_or("") : "";
}

std::optional<std::string> QKLAutoScrollBannerModel::didTouchedItemWithIndex(int64_t index) const {
  auto banner = bannerAt(index);
  // A link is returned even when no opener is set.
  if (!banner || !banner->jumpUrl()) return std::nullopt;
  // The link may take the strip, and this model, away: the opener runs from a copy, and only the
  // banner (held here) is read after it.
  if (LinkOpener open = opener_) open(percentDecode(*banner->jumpUrl()));
  return banner->jumpUrl();
}
