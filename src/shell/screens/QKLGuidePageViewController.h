#ifndef QKL_SHELL_SCREENS_QKLGUIDEPAGEVIEWCONTROLLER_H_
#define QKL_SHELL_SCREENS_QKLGUIDEPAGEVIEWCONTROLLER_H_

#include <functional>
#include <memory>

#include "ui/ViewController.h"

namespace qkl {

class QKLGuideManager;
class QKLGuidePageContentController;

// The guide's page container: shows one page at a time and turns to the next or the previous one
// on a horizontal swipe; it does not wrap around. The last page's enter button marks the guide
// done and runs `onEnter`.
// Main thread only.
class QKLGuidePageViewController : public ViewController {
 public:
  // REQUIRES: `manager` outlives the container.
  QKLGuidePageViewController(QKLGuideManager& manager, std::function<void()> onEnter);

  QKLGuidePageContentController* currentPage() const { return current_.get(); }
  // False when there is no page that way.
  bool turnForward();
  bool turnBack();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  class SwipeFilter;
  void showPage(int index);

  QKLGuideManager& manager_;
  std::function<void()> onEnter_;
  std::shared_ptr<QKLGuidePageContentController> current_;
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_QKLGUIDEPAGEVIEWCONTROLLER_H_
