#ifndef QKL_HOMEWORK_SCREENS_QKLANSWERFEEDBACKCONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_QKLANSWERFEEDBACKCONTROLLER_H_

#include <QPointer>
#include <memory>
#include <set>
#include <vector>

#include "foundation/Disposable.h"
#include "homework/HomeworkServices.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/ViewController.h"

namespace qkl {

class Button;
class PopRadioButton;
class View;

// The appeal against marks of one paper: the paper's marks still open to appeal, each to tick;
// "提交" sends the ticked ones in paper order and announces them on the hub. The choice is the
// screen's own: the shared marks change only once the appeal went through.
// Main thread only.
class QKLAnswerFeedbackController : public ViewController {
 public:
  static std::shared_ptr<QKLAnswerFeedbackController> instantiate(HomeworkServices services);
  ~QKLAnswerFeedbackController() override;

  void setPaper(std::shared_ptr<ZQPaper> paper) { paper_ = std::move(paper); }
  void setHomeworkId(int64_t id) { homeworkId_ = id; }

  const std::vector<std::shared_ptr<ZQCheckMark>>& marks() const { return marks_; }
  const std::vector<PopRadioButton*>& markButtons() const { return buttons_; }
  Button* submitButton() const { return submit_; }
  // The ticked mark ids in paper order.
  std::vector<int64_t> chosenIds() const;
  void toggle(size_t index);
  void submit();

 protected:
  void loadView() override;

 private:
  explicit QKLAnswerFeedbackController(HomeworkServices services);

  const HomeworkServices services_;
  std::shared_ptr<ZQPaper> paper_;
  int64_t homeworkId_ = 0;
  std::vector<std::shared_ptr<ZQCheckMark>> marks_;
  std::set<int64_t> chosen_;
  std::vector<PopRadioButton*> buttons_;
  Button* submit_ = nullptr;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLANSWERFEEDBACKCONTROLLER_H_
