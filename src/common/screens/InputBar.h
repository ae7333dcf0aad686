#ifndef QKL_COMMON_SCREENS_INPUTBAR_H_
#define QKL_COMMON_SCREENS_INPUTBAR_H_

#include "common/screens/DDEmotionsViewDelegate.h"
#include "common/screens/GrowingTextView.h"
#include "ui/View.h"

namespace qkl {

class Button;

// The input bar that the chat, news and feedback screens place in their own views: a growing
// text view, a keyboard/emotion switch and, where the screen asks for it, a photo button. The screen is the text view's delegate and decides
// what a change or a return does; the emotion keyboard's send key reaches it as a return.
// Main thread only.
class InputBar : public View, public DDEmotionsViewDelegate {
  Q_OBJECT

 public:
  explicit InputBar(QWidget* parent = nullptr);

  bool showEmoji() const { return showEmoji_; }
  void setShowEmoji(bool show);

  GrowingTextView* textView() const { return textView_; }
  Button* switchButton() const { return switchButton_; }
  // The photo button right of the switch; made by the first call (the bar has none before).
  Button* photoButton();

  void insertEmojiFace(const std::string& emoji) override;
  void deleteEmojiFace() override;
  void emotionViewClickSendButton() override;

 protected:
  void layoutSubviews() override;

 private:
  bool showEmoji_ = false;
  GrowingTextView* textView_;
  Button* switchButton_;
  Button* photoButton_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_INPUTBAR_H_
