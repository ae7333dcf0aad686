#ifndef QKL_HOMEWORK_SCREENS_FULLSCREENTEXTVIEW_H_
#define QKL_HOMEWORK_SCREENS_FULLSCREENTEXTVIEW_H_

#include <QPointer>
#include <string>

#include "ui/View.h"

class QPropertyAnimation;

namespace qkl {

class ImageView;
class TextView;

// A tutor's text comment shown large over the whole window, above every screen and overlay, fading
// in; a tap fades it out and takes it away. One overlay layer serves every text shown: made by
// the first showText, gone once the last text has faded out.
// Main thread only.
class FullScreenTextView : public View {
  Q_OBJECT

 public:
  // Shows `text` over `window` (default: the key window). REQUIRES: a non-empty text.
  static FullScreenTextView* showText(const std::string& text, QWidget* window = nullptr);
  // The overlay layer while a text is up, else nullptr.
  static QWidget* overlayWindow();

  TextView* textView() const { return textView_; }
  ImageView* maskView() const { return maskView_; }
  // A finished tap: the fade-out starts at once, also during the fade-in.
  void tap();

 protected:
  void layoutSubviews() override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit FullScreenTextView(QWidget* parent);
  void animationDidStop(bool finished);

  TextView* textView_;
  ImageView* maskView_;
  QPointer<QPropertyAnimation> fade_;
  bool fadingOut_ = false;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_FULLSCREENTEXTVIEW_H_
