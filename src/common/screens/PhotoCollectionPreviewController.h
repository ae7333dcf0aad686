#ifndef QKL_COMMON_SCREENS_PHOTOCOLLECTIONPREVIEWCONTROLLER_H_
#define QKL_COMMON_SCREENS_PHOTOCOLLECTIONPREVIEWCONTROLLER_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/Image.h"
#include "ui/ViewController.h"

namespace qkl {

class ImageView;
class ScrollView;

// A full-screen pager over the caller's photos, one page a photo, titled "position/count", with
// "删除" for the photo on screen. It holds no photos itself: the caller's blocks are its only
// source, so a deletion in the caller's list shows at once.
// Main thread only.
class PhotoCollectionPreviewController : public ViewController {
 public:
  static std::shared_ptr<PhotoCollectionPreviewController> instantiate();

  int64_t selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(int64_t index) { selectedIndex_ = index; }
  void setTotalCount(std::function<int64_t()> block) { totalCount_ = std::move(block); }
  void setImageForIndex(std::function<Image(int64_t)> block) { imageForIndex_ = std::move(block); }
  void setRemoveImageAtIndex(std::function<void(int64_t)> block) { removeImageAtIndex_ = std::move(block); }

  void updateTitle();
  // The "删除" command: removes the photo on screen; pops when none is left.
  void deleteCurrent();
  // Shows the page under horizontal offset `x` (what scrolling does).
  void scrolled(double x);
  ScrollView* collectionView() const { return scrollView_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  int64_t count() const { return totalCount_ ? totalCount_() : 0; }
  void reloadData();

  bool isFirstShow_ = false;
  int64_t selectedIndex_ = 0;
  std::function<int64_t()> totalCount_;
  std::function<Image(int64_t)> imageForIndex_;
  std::function<void(int64_t)> removeImageAtIndex_;
  ScrollView* scrollView_ = nullptr;
  std::vector<ImageView*> pages_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PHOTOCOLLECTIONPREVIEWCONTROLLER_H_
