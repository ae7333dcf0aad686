#include "homework/screens/QKLAnswerFeedbackController.h"

#include "common/screens/ProgressOverlay.h"
#include "foundation/ErrorReason.h"
#include "homework/QKLHomeworkManager.h"
#include "homework/screens/PopRadioButton.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {

std::shared_ptr<QKLAnswerFeedbackController> QKLAnswerFeedbackController::instantiate(HomeworkServices services) {
  return std::shared_ptr<QKLAnswerFeedbackController>(new QKLAnswerFeedbackController(std::move(services)));
}

QKLAnswerFeedbackController::QKLAnswerFeedbackController(HomeworkServices services) : services_(std::move(services)) {
  setTitle("错批反馈");
}

QKLAnswerFeedbackController::~QKLAnswerFeedbackController() = default;

void QKLAnswerFeedbackController::loadView() {
  auto* root = new View;
  root->setBackgroundColor(Qt::white);
  auto* tip = new Label(root);
  tip->setText(std::string("请勾选您认为批改有误的题目："));
  tip->setTextFont(systemFont(15));
  if (paper_ && paper_->markList()) {
    for (const auto& mark : *paper_->markList()) {
      if (mark && mark->state() == 1 && mark->isFeedback() == 0) marks_.push_back(mark);
    }
  }
  for (size_t i = 0; i < marks_.size(); ++i) {
    auto* button = new PopRadioButton(root);
    const std::string title = "第" + std::to_string(marks_[i]->seqId()) + "处批改";
    button->setTitle(title);
    button->setAccessibleName(QString::fromStdString(title));
    button->setSelectedBlock([this, i](PopRadioButton*) { toggle(i); });
    buttons_.push_back(button);
  }
  submit_ = new Button(root);
  submit_->setTitle("提交");
  submit_->setAccessibleName("提交");
  submit_->setTitleFont(systemFont(16));
  submit_->setTitleColor(Qt::white);
  submit_->setBackgroundColor(QColor(0x39, 0xb5, 0x4a));
  submit_->setBackgroundColor(QColor(0xaa, 0xaa, 0xaa), ControlState::kDisabled);
  submit_->setCornerRadius(4);
  submit_->setEnabled(false);
  submit_->setTapAction([this] { submit(); });
  root->setLayoutBlock([this, tip](View& view) {
    tip->setGeometry(QRect(15, 15, view.width() - 30, 24));
    int y = 50;
    for (PopRadioButton* button : buttons_) {
      button->setGeometry(QRect(20, y, view.width() - 40, 24));
      y += 36;
    }
    submit_->setGeometry(QRect(15, y + 20, view.width() - 30, 44));
  });
  setView(root);
}

void QKLAnswerFeedbackController::toggle(size_t index) {
  if (index >= marks_.size()) return;
  const int64_t id = marks_[index]->markId();
  if (!chosen_.erase(id)) chosen_.insert(id);
  buttons_[index]->setSelected(chosen_.count(id) > 0);
  submit_->setEnabled(!chosen_.empty());
}

std::vector<int64_t> QKLAnswerFeedbackController::chosenIds() const {
  std::vector<int64_t> ids;
  for (const auto& mark : marks_) {
    if (chosen_.count(mark->markId())) ids.push_back(mark->markId());
  }
  return ids;
}

void QKLAnswerFeedbackController::submit() {
  const std::vector<int64_t> ids = chosenIds();
  if (ids.empty()) return;
  auto request = std::make_shared<ZQPostAnswerFeedbackReq>();
  request->setHomeworkId(homeworkId_);
  request->setMarkerList(std::make_shared<std::vector<int64_t>>(ids));
  submit_->setEnabled(false);
  ProgressOverlay::showLoading();
  auto hub = services_.hub;
  QPointer<Button> button = submit_;
  subscriptions_ += services_.request<ZQPostAnswerFeedbackRsp>(request).subscribe(
      [](const auto&) {},
      [button](const Error& error) {
        ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(error)));
        if (button) button->setEnabled(true);
      },
      [this, hub, ids] {
        ProgressOverlay::showWithImage("hud_success", QStringLiteral("反馈成功"));
        if (hub) hub->answerFeedback().sendNext(ids);
        if (NavigationController* navigation = navigationController()) navigation->popViewController(true);
      });
}

}  // namespace qkl
