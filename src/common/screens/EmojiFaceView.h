#ifndef QKL_COMMON_SCREENS_EMOJIFACEVIEW_H_
#define QKL_COMMON_SCREENS_EMOJIFACEVIEW_H_

#include <QSizeF>
#include <string>

#include "common/EmojiGrid.h"
#include "ui/View.h"

namespace qkl {

class Button;

// What a page of the emotion keyboard tells its keyboard: the emoji tapped, or "delete".
class facialViewDelegate {
 public:
  virtual ~facialViewDelegate() = default;
  virtual void selectedFacialView(const std::string& emojiOrDelete) = 0;
};

// One page of the emotion keyboard: three rows of emoji buttons ending in the delete key.
// Main thread only.
class EmojiFaceView : public View {
  Q_OBJECT

 public:
  explicit EmojiFaceView(QWidget* parent = nullptr);

  // Not retained.
  void setDelegate(facialViewDelegate* delegate) { delegate_ = delegate; }

  // Fills the page `page` of `grid` with cells of `size`.
  void loadFacialView(int page, QSizeF size, const EmojiGrid& grid);

  // A cell's action: tag 10000 is the delete key, any other tag an emoji's index.
  void selected(int tag);

  // The cell buttons, in row order (for the keyboard's tests).
  const std::vector<Button*>& cells() const { return cells_; }

 private:
  facialViewDelegate* delegate_ = nullptr;
  std::vector<Button*> cells_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_EMOJIFACEVIEW_H_
