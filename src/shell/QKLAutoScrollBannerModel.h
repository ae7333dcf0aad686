#ifndef QKL_SHELL_QKLAUTOSCROLLBANNERMODEL_H_
#define QKL_SHELL_QKLAUTOSCROLLBANNERMODEL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "protocol/news/NewsTypes.h"
#include "viewmodel/ViewModel.h"

class QKLThriftSession;

using QKLBannerList = std::vector<std::shared_ptr<QKLBanner>>;

// The banners of one strip: fetches them by banner type (0 class circle and news list, 1 school
// portal, 2 learning tab), keeps the last list of that type in the per-user store, answers the
// strip's questions by item index and opens a banner's link. Each banner type has its own
// stored list ("QKLAutoScrollBannerModel_bannerList_<type>"), so a strip never shows another
// type's pictures.
//
// Main thread only. REQUIRES: the session outlives the model's fetches, the storage manager the model.
class QKLAutoScrollBannerModel : public ViewModel {
 public:
  // Opens a decoded link (the navigator's openURL in the app).
  using LinkOpener = std::function<void(const std::string& url)>;

  // What the model uses. `session` none: fetches fail; `storage` none: no list is kept;
  // `openURL` none: links open nowhere.
  struct Services {
    QKLThriftSession* session = nullptr;
    QKLStorageManager* storage = nullptr;
    LinkOpener openURL;
  };

  // Restores the stored list of `type`.
  QKLAutoScrollBannerModel(Services services, uint64_t type);

  uint64_t type() const { return type_; }
  const QKLBannerList& bannerList() const { return bannerList_; }
  void setBannerList(QKLBannerList list) { bannerList_ = std::move(list); }
  void setLinkOpener(LinkOpener opener) { opener_ = std::move(opener); }

  // Each subscription sends GetBannerListReq with the model's type; on the reply the list is
  // replaced and stored, then sent once, and the signal completes; an error leaves list and store
  // as they were and is passed on. Replies arrive on the main thread; a reply that comes after
  // the model is gone is dropped.
  qkl::Signal<QKLBannerList> fetchBannersWithType();

  int64_t bannerCount() const { return static_cast<int64_t>(bannerList_.size()); }
  // "" when the index is out of range; a non-empty list takes the index modulo its count.
  std::string bannerImageUrlWithIndex(int64_t index) const;
  std::string getTagNameWithIndex(int64_t index) const;
  std::string getTitleWithIndex(int64_t index) const;
  // Opens the banner's link, percent-decoded, and returns its jumpUrl as received; none when the
  // index is out of range or the banner has no link.
  std::optional<std::string> didTouchedItemWithIndex(int64_t index) const;

  // The store key of `type`'s list.
  static std::string storageKeyForType(uint64_t type);
  void saveBanners();
  void restoreBanners();

  std::string viewModelClassName() const override { return "QKLAutoScrollBannerModel"; }

 private:
  std::shared_ptr<QKLBanner> bannerAt(int64_t index) const;

  QKLThriftSession* const session_;
  const uint64_t type_;
  QKLStorageManager* const storage_;
  QKLBannerList bannerList_;
  LinkOpener opener_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

#endif  // QKL_SHELL_QKLAUTOSCROLLBANNERMODEL_H_
