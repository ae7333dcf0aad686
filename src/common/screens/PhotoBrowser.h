#ifndef QKL_COMMON_SCREENS_PHOTOBROWSER_H_
#define QKL_COMMON_SCREENS_PHOTOBROWSER_H_

#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/ViewController.h"

namespace qkl {

class ImageView;
class Label;
class ScrollView;

// One photo of the browser: its address (http(s), a "file://" URL or a local path) and the image
// view on the screen below that shows it, whose picture stands in until the photo has loaded.
struct PhotoBrowserPhoto {
  std::string url;
  QPointer<ImageView> sourceView;
};

// The full-screen photo browser: the photos on black, one page each, paged by dragging or with
// the arrow keys, with "position/count" under them. A tap or Escape closes it. A photo that
// cannot be loaded keeps its stand-in picture, or says "图片加载失败" when it has none.
// Main thread only.
class PhotoBrowser : public ViewController {
 public:
  static constexpr const char* kLoadFailedText = "图片加载失败";

  explicit PhotoBrowser(std::vector<PhotoBrowserPhoto> photos);

  const std::vector<PhotoBrowserPhoto>& photos() const { return photos_; }
  int64_t currentPhotoIndex() const { return currentIndex_; }
  // Ignored out of range.
  void setCurrentPhotoIndex(int64_t index);

  // Presents the browser over the screen the user looks at in the key window (`presenter` when
  // given) and takes the keyboard focus. False when there is no screen to present it over.
  bool show(ViewController* presenter = nullptr);
  // Dismisses the browser on the next turn of the main loop.
  void close();

  // Settles on the page nearest to horizontal offset `x`, as a drag that ends there does.
  void scrolled(double x);
  // The picture of page `index` (null while loading or when it failed).
  ImageView* pageView(int64_t index) const;
  Label* counterLabel() const { return counter_; }
  // True when page `index` shows the failure text.
  bool pageFailed(int64_t index) const;

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  class Page;

  void loadPage(int64_t index);
  void updateCounter();
  void layoutPages();

  std::vector<PhotoBrowserPhoto> photos_;
  int64_t currentIndex_ = 0;
  ScrollView* scrollView_ = nullptr;
  Label* counter_ = nullptr;
  std::vector<Page*> pages_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PHOTOBROWSER_H_
