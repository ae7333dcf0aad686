#ifndef QKL_HOMEWORK_SCREENS_QKLZQPAPERSCONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_QKLZQPAPERSCONTROLLER_H_

#include <QPointer>
#include <memory>
#include <optional>

#include "common/RouteValue.h"
#include "foundation/Disposable.h"
#include "homework/QKLZQPapersViewModel.h"
#include "homework/screens/HomeworkScreenServices.h"
#include "homework/screens/QKLZQPaperController.h"
#include "homework/screens/ReviewPopups.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/ViewController.h"

namespace qkl {

class Button;
class ImageView;
class PageControl;
class PhotoBrowser;
class View;

// The reviewed papers of one homework (homework mode: `homeworkId` above 0), or the paper that
// explains one mark (single-mark mode: a `marker`), one page at a time with the marks drawn on it.
// Pages are made when shown, the one before or after the page on screen. Offers what the review
// state allows: adopt, refuse and appeal; in single-mark mode the explanation feedback. A tap on a
// page's photo opens the photo browser over all the papers, at the tapped one.
// Main thread only.
class QKLZQPapersController : public ViewController, public RouteTarget {
 public:
  static std::shared_ptr<QKLZQPapersController> instantiate(HomeworkScreenServices services);
  ~QKLZQPapersController() override;

  void setHomeworkId(int64_t id) { homeworkId_ = id; }
  void setHomeworkState(int32_t state) { homeworkState_ = state; }
  void setMarker(std::shared_ptr<ZQCheckMark> marker) { marker_ = std::move(marker); }
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  int64_t homeworkId() const { return homeworkId_; }
  const std::shared_ptr<ZQCheckMark>& marker() const { return marker_; }
  const std::shared_ptr<QKLZQPapersViewModel>& viewModel() const { return viewModel_; }
  QKLZQPaperController* currentPage() const { return page_; }
  int64_t pageIndex() const;
  int64_t numberOfPapers() const;
  Button* showButton() const { return showButton_; }
  Button* rotateButton() const { return rotate_; }
  Button* action(int index) const;
  QKLHomeworkCheckingAdoptController* adoptController() const { return adopt_; }
  QKLHomeworkCheckingRefuseController* refuseController() const { return refuse_; }

  // The photo browser over every paper's photo (`source` the tapped picture), at `index`.
  void showPhotoBrowser(int64_t index, ImageView* source);
  const std::shared_ptr<PhotoBrowser>& photoBrowser() const { return browser_; }

  // Shows the page before (-1) or after (+1) the one on screen; false when there is none.
  bool turnPage(int step);
  // Rebuilds the action buttons from the state and the marks.
  void configActionButtons();
  static bool hasAppealableMark(const QKLZQPapersViewModel::Papers& papers);

  void adoptAction();
  void refuseAction();
  void appealAction();
  void explainAction();

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  explicit QKLZQPapersController(HomeworkScreenServices services);
  void showPage(int64_t index);
  void markFedBack(int64_t markId);
  void layout();

  const HomeworkScreenServices services_;
  int64_t homeworkId_ = 0;
  int32_t homeworkState_ = 0;
  std::shared_ptr<ZQCheckMark> marker_;
  std::shared_ptr<QKLZQPapersViewModel> viewModel_;
  QPointer<View> root_;
  QPointer<QKLZQPaperController> page_;
  PageControl* pageControl_ = nullptr;
  Button* previous_ = nullptr;
  Button* next_ = nullptr;
  Button* showButton_ = nullptr;
  Button* rotate_ = nullptr;
  Button* actions_[3] = {nullptr, nullptr, nullptr};
  std::function<void()> commands_[3];
  QPointer<QKLHomeworkCheckingAdoptController> adopt_;
  QPointer<QKLHomeworkCheckingRefuseController> refuse_;
  std::shared_ptr<PhotoBrowser> browser_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLZQPAPERSCONTROLLER_H_
