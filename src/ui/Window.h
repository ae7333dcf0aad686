#ifndef QKL_UI_WINDOW_H_
#define QKL_UI_WINDOW_H_

#include <QSize>
#include <QWidget>
#include <memory>
#include <vector>

namespace qkl {

class ViewController;

// The phone-shaped top-level window: 375 x 667 points by default (resizable; drawn at the
// screen's pixel density). It shows one root screen, which can be replaced, and the screens
// presented modally above it, each filling the window.
// Main thread only.
class Window : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kDefaultSize{375, 667};

  explicit Window(QWidget* parent = nullptr);
  ~Window() override;

  // Replaces the root screen; screens presented over the old root are dismissed with it. The old
  // root disappears and the new one appears when the window is shown. nullptr leaves the window
  // empty.
  void setRootViewController(std::shared_ptr<ViewController> root);
  std::shared_ptr<ViewController> rootViewController() const;

  // The screen the user looks at: the top-most presented screen (or the root), followed down
  // through navigation stacks and selected tabs. nullptr without a root.
  ViewController* topViewController() const;

  // The window shown or activated last that still exists, or nullptr.
  static Window* keyWindow();

  // For ViewController's present and dismiss. present() returns false (after logging why)
  // when `presenter` is covered by another presented screen.
  bool present(ViewController& presenter, std::shared_ptr<ViewController> presented, bool animated);
  void dismiss(ViewController& from, bool animated);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Moves to `layers`, running the appearance calls of what is uncovered or covered.
  void setLayers(std::vector<std::shared_ptr<ViewController>> layers, bool animated);
  std::vector<ViewController*> visibleLayers(const std::vector<std::shared_ptr<ViewController>>& layers) const;
  int layerOf(const ViewController& controller) const;

  std::vector<std::shared_ptr<ViewController>> layers_;  // root first
  bool shown_ = false;
};

}  // namespace qkl

#endif  // QKL_UI_WINDOW_H_
