#ifndef QKL_COMMON_SCREENS_KEYBOARD_H_
#define QKL_COMMON_SCREENS_KEYBOARD_H_

#include <QObject>
#include <QRectF>

namespace qkl {

// The keyboard's will-show and will-hide notifications. A desktop has no on-screen keyboard:
// a text input that takes focus posts a keyboard of height 0 at the window's bottom edge, or
// its custom input view (the emotion keyboard) as the keyboard. Tests post a phone keyboard.
// Main thread only.
class Keyboard : public QObject {
  Q_OBJECT

 public:
  static Keyboard& shared();

  void postWillShow(const QRectF& endFrameInWindow) { Q_EMIT willShow(endFrameInWindow); }
  void postWillHide() { Q_EMIT willHide(); }

 Q_SIGNALS:
  // `endFrame` is in the coordinates of the window the input is in.
  void willShow(QRectF endFrame);
  void willHide();
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_KEYBOARD_H_
