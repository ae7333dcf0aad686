#ifndef QKL_SHELL_SCREENS_QKLGUIDEPAGEVIEWCONTROLLER_H_
#define QKL_SHELL_SCREENS_QKLGUIDEPAGEVIEWCONTROLLER_H_

#include <functional>
#include <memory>

#include "ui/ViewController.h"

namespace qkl {

class QKLGuideManager;
class QKLGuidePageContentController;
class ScrollView;

// The guide's page container: shows one page at a time in a paged scroll view with the pages
// before and after it on either side, so a horizontal drag shows the neighbour coming in and the
// page turns where the drag comes to rest; it does not wrap around. The last page's enter button
// marks the guide done and runs `onEnter`.
// The first page's neighbours are made once it has painted (or when a drag or turn comes sooner):
// the first frame shows only that page. Every later turn makes the new page's neighbours with it.
// Main thread only.
class QKLGuidePageViewController : public ViewController {
 public:
  // REQUIRES: `manager` outlives the container.
  QKLGuidePageViewController(QKLGuideManager& manager, std::function<void()> onEnter);
  ~QKLGuidePageViewController() override;

  QKLGuidePageContentController* currentPage() const { return current_.get(); }
  ScrollView* scrollView() const { return scrollView_; }
  // False when there is no page that way.
  bool turnForward();
  bool turnBack();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  std::shared_ptr<QKLGuidePageContentController> makePage(int index);
  void showPage(int index);
  // Makes the current page's neighbours if they are still owed, in the places kept for them.
  void makeNeighbours();
  void layoutPages();
  void placePages();
  // The pages rest at the offset the user left them at: turn to the page shown there.
  void settle();

  QKLGuideManager& manager_;
  std::function<void()> onEnter_;
  ScrollView* scrollView_ = nullptr;
  std::shared_ptr<QKLGuidePageContentController> previous_;
  std::shared_ptr<QKLGuidePageContentController> current_;
  std::shared_ptr<QKLGuidePageContentController> next_;
  // Whether the current page has a page before and after it: their places are kept even while
  // the pages themselves are not made yet.
  bool hasPrevious_ = false;
  bool hasNext_ = false;
  bool neighboursOwed_ = false;
  // Whether the guide has painted a frame.
  bool painted_ = false;
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_QKLGUIDEPAGEVIEWCONTROLLER_H_
