#ifndef QKL_COMMON_SCREENS_PROGRESSOVERLAY_H_
#define QKL_COMMON_SCREENS_PROGRESSOVERLAY_H_

#include <QColor>
#include <QPointer>
#include <QString>
#include <optional>
#include <string>

#include "ui/View.h"

namespace qkl {

class ImageView;
class Label;

// A centred dark panel over the key window's root screen for transient states: a rotating
// loading image, a short text tip that hides itself after a time that grows with the text, a
// completed tick, an image with a title. One overlay at a time: every show hides the current
// one first. Without a window (tests, start-up) the overlay is made but shown nowhere.
// Main thread only.
class ProgressOverlay : public View {
  Q_OBJECT

 public:
  // How an overlay is drawn, and whether the screen behind it takes touches while it shows.
  struct Look {
    QColor background{0, 0, 0, 200};
    QColor foreground{Qt::white};  // the text
    // A clear mask over the whole screen keeps touches from it; the screen is not dimmed.
    bool blocksTouches = false;
  };

  // Shown until hide() or another show.
  static void showLoading();
  static void showLoadingWithTip(const QString& text);
  // Text only; hides itself after textTipDuration(text).
  static void showTip(const QString& text);
  // Turns the current overlay into a "完成" tick that hides itself after 2 s.
  static void showCompleted();
  // Hides itself after 1.5 s.
  static void showWithImage(const std::string& imageName, const QString& title);
  // `imageName` (turning while `rotating`) over `text` in `look`; hides itself after `seconds`
  // when they are given, else stays until hide() or another show.
  static void showWithLook(const Look& look, const std::string& imageName, const QString& text, bool rotating,
                           std::optional<double> seconds);
  // Restarts the rotation of the current loading image.
  static void resetAnimation();
  static void hide();

  // The overlay shown last, while it is up.
  static ProgressOverlay* current();

  const QString& labelText() const { return text_; }
  const std::string& imageName() const { return imageName_; }
  const Look& look() const { return look_; }
  // Where the panel is drawn, in the overlay's coordinates (all of it without a mask).
  QRect panelRect() const;
  bool isRotating() const { return rotating_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  explicit ProgressOverlay(QWidget* host);
  static ProgressOverlay* show();
  void hideAfter(double seconds);
  void setContent(const std::string& imageName, const QString& text, bool rotating);
  void place();

  Look look_;
  std::string imageName_;
  QString text_;
  bool rotating_ = false;
  double angle_ = 0;
  int timer_ = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PROGRESSOVERLAY_H_
