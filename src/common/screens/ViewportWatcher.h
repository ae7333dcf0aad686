#ifndef QKL_COMMON_SCREENS_VIEWPORTWATCHER_H_
#define QKL_COMMON_SCREENS_VIEWPORTWATCHER_H_

#include <QObject>
#include <functional>

namespace qkl {

// Runs a block whenever a scroll view's viewport changes size. Pagers lay their pages out from
// it: a screen hears of its own resize before its scroll view has resized the viewport.
// Lives as long as the viewport (its parent). Main thread only.
class ViewportWatcher : public QObject {
 public:
  ViewportWatcher(QWidget* viewport, std::function<void()> resized);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> resized_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_VIEWPORTWATCHER_H_
