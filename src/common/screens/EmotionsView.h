#ifndef QKL_COMMON_SCREENS_EMOTIONSVIEW_H_
#define QKL_COMMON_SCREENS_EMOTIONSVIEW_H_

#include <vector>

#include "common/EmojiGrid.h"
#include "common/screens/DDEmotionsViewDelegate.h"
#include "common/screens/EmojiFaceView.h"
#include "ui/View.h"

namespace qkl {

class Button;
class PageControl;
class ScrollView;

// The emotion keyboard: pages of emoji in a paging scroll view, a page control and a bottom bar
// with the send key. It lays itself out for the main screen (full width, 210 high) whatever
// frame it is given. Its input is told through DDEmotionsViewDelegate.
// Main thread only.
class EmotionsView : public View, public facialViewDelegate {
  Q_OBJECT

 public:
  static constexpr double kHeight = 210;

  explicit EmotionsView(QWidget* parent = nullptr);

  // Not retained.
  void setDelegate(DDEmotionsViewDelegate* delegate) { delegate_ = delegate; }
  DDEmotionsViewDelegate* delegate() const { return delegate_; }

  void selectedFacialView(const std::string& emojiOrDelete) override;

  ScrollView* scrollView() const { return scrollView_; }
  PageControl* pageControl() const { return pageControl_; }
  Button* sendButton() const { return sendButton_; }
  Button* emojiTabButton() const { return emojiTab_; }
  const std::vector<EmojiFaceView*>& pages() const { return pages_; }
  const EmojiGrid& grid() const { return grid_; }

 private:
  void scrolled();
  void snapToPage();

  DDEmotionsViewDelegate* delegate_ = nullptr;
  EmojiGrid grid_;
  double screenWidth_ = 0;
  ScrollView* scrollView_ = nullptr;
  PageControl* pageControl_ = nullptr;
  Button* sendButton_ = nullptr;
  Button* emojiTab_ = nullptr;
  std::vector<EmojiFaceView*> pages_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_EMOTIONSVIEW_H_
