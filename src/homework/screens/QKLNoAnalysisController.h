#ifndef QKL_HOMEWORK_SCREENS_QKLNOANALYSISCONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_QKLNOANALYSISCONTROLLER_H_

#include <QPointer>
#include <cstdint>
#include <memory>

#include "homework/screens/HomeworkScreenServices.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

namespace qkl {


// The page of an account that has the review service and no learning analysis yet: what an
// analysis is, a button to submit homework, the consultation telephone and the service number.
// Main thread only.
class QKLNoAnalysisController : public ViewController {
 public:
  static std::shared_ptr<QKLNoAnalysisController> instantiate(HomeworkScreenServices services);
  ~QKLNoAnalysisController() override;

  int64_t serviceNum() const { return serviceNum_; }
  void setServiceNum(int64_t number) { serviceNum_ = number; }
  void reload();
  // The submit button's action: the submission screen.
  void goCheckAction();

  Label* tips() const { return tips_; }
  Label* introduceTitle() const { return introduceTitle_; }
  Label* content() const { return content_; }
  Label* serviceTip() const { return serviceTip_; }
  Button* submitBtn() const { return submitBtn_; }
  Button* telBtn() const { return telBtn_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  explicit QKLNoAnalysisController(HomeworkScreenServices services);

  const HomeworkScreenServices services_;
  int64_t serviceNum_ = 0;
  QPointer<Label> tips_;
  QPointer<Label> introduceTitle_;
  QPointer<Label> content_;
  QPointer<Label> serviceTip_;
  QPointer<Button> submitBtn_;
  QPointer<Button> telBtn_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLNOANALYSISCONTROLLER_H_
