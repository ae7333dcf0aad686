#ifndef QKL_HOMEWORK_SCREENS_QKLANSWERFEEDBACKCONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_QKLANSWERFEEDBACKCONTROLLER_H_

#include <QPointer>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/Disposable.h"
#include "homework/HomeworkServices.h"
#include "homework/QKLAnswerFeedbackViewModel.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/ViewController.h"

namespace qkl {

class AnnotateImageView;
class Annotation;
struct BarButtonItem;

// The appeal against marks of one paper ("错批反馈"): the paper's photo with its marks as icons.
// A tap on a mark of state 1 chooses it (the complaint icon) and a second tap gives it back its
// own icon; a tap on an explained mark says "请到错题讲解页反馈"; other marks take no choice. "提交"
// sends the chosen marks in the paper's order through the view model; on success the screen
// closes and "发送成功！" shows.
//
// The choice is the screen's own, never written into the marks the papers screen shares: a mark
// chosen and not sent is as it was when the screen closes.
// Main thread only.
class QKLAnswerFeedbackController : public ViewController {
 public:
  static constexpr const char* kExplainedText = "请到错题讲解页反馈";
  static constexpr const char* kNoneChosenText = "请先选择有疑问的批改";

  static std::shared_ptr<QKLAnswerFeedbackController> instantiate(HomeworkServices services);
  ~QKLAnswerFeedbackController() override;

  // Before the view loads.
  void setPaper(std::shared_ptr<ZQPaper> paper) { paper_ = std::move(paper); }
  void setHomeworkId(int64_t id) { homeworkId_ = id; }

  const std::shared_ptr<ZQPaper>& paper() const { return paper_; }
  // The paper's marks, in its order.
  const std::vector<std::shared_ptr<ZQCheckMark>>& markerList() const { return markerList_; }
  AnnotateImageView* annotateImageView() const { return photo_; }
  const std::shared_ptr<QKLAnswerFeedbackViewModel>& viewModel() const { return viewModel_; }
  // The icon of a mark (none: the mark is not drawn), after the appeal screen's table.
  static std::optional<std::string> iconName(const ZQCheckMark& mark);
  // The annotation drawn for a mark, nullptr when it has none.
  std::shared_ptr<Annotation> annotationOf(int64_t markId) const;
  // The chosen mark ids, in the paper's order.
  std::vector<int64_t> chosenIds() const;
  bool isSending() const { return sending_; }

  // What a tap on the mark's icon does.
  void tapMark(int64_t markId);
  // What "提交" does.
  void submit();

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  explicit QKLAnswerFeedbackController(HomeworkServices services);
  void close();

  const HomeworkServices services_;
  std::shared_ptr<ZQPaper> paper_;
  int64_t homeworkId_ = 0;
  std::vector<std::shared_ptr<ZQCheckMark>> markerList_;
  std::shared_ptr<QKLAnswerFeedbackViewModel> viewModel_;
  AnnotateImageView* photo_ = nullptr;
  struct Drawn {
    std::shared_ptr<Annotation> annotation;
    std::string firstIcon;
  };
  std::map<int64_t, Drawn> drawn_;  // by mark id
  std::set<int64_t> chosen_;
  bool sending_ = false;
  std::shared_ptr<BarButtonItem> submitItem_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLANSWERFEEDBACKCONTROLLER_H_
