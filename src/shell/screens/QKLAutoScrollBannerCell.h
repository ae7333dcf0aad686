#ifndef QKL_SHELL_SCREENS_QKLAUTOSCROLLBANNERCELL_H_
#define QKL_SHELL_SCREENS_QKLAUTOSCROLLBANNERCELL_H_

#include <cstdint>
#include <functional>
#include <string>

#include "ui/View.h"

namespace qkl {

class ImageView;
class Label;

// One page of the banner strip: the picture, and over its foot the tag in its frame and the
// title on a gradient; an empty title hides the tag, its frame, the title and the gradient.
// Main thread only.
class QKLAutoScrollBannerCell : public View {
 public:
  explicit QKLAutoScrollBannerCell(QWidget* parent = nullptr);

  // The cell shows item `item` of the strip; -1 before it shows any.
  int64_t item() const { return item_; }
  void fill(int64_t item, const std::string& pictureUrl, const std::string& tag, const std::string& title);
  void prepareForReuse();
  // A press and release on the cell that did not turn into a drag.
  void setTapAction(std::function<void()> action) { tap_ = std::move(action); }

  Label* titleLabel() const { return titleLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void layoutParts();

  int64_t item_ = -1;
  ImageView* imageView_;
  ImageView* shadowMask_;
  ImageView* tagBackground_;
  Label* tagLabel_;
  Label* titleLabel_;
  std::function<void()> tap_;
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_QKLAUTOSCROLLBANNERCELL_H_
