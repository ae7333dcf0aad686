/*
 * Posts the reasons and the note for the mark set earlier on the model, then reports success
 * through the properties and the hub, or failure through the error alone.
 */
#include "homework/QKLExplainFeedbackViewModel.h"

#include "homework/QKLHomeworkManager.h"
#include "protocol/zq/ZqTypes.h"

namespace qkl {

QKLExplainFeedbackViewModel::QKLExplainFeedbackViewModel(HomeworkServices services) : services_(std::move(services)) {}

// Pending replies end here, before the properties their callbacks write are destroyed.
QKLExplainFeedbackViewModel::~QKLExplainFeedbackViewModel() { ended_.sendNext(true); }

Signal<std::shared_ptr<ZQPostPaperFeedbackRsp>> QKLExplainFeedbackViewModel::postFeedbacks(
    const std::vector<int32_t>& reasonIds, const std::string& note) {
  auto request = std::make_shared<ZQPostPaperFeedbackReq>();
  if (homeworkId_ != 0) request->setHomeworkId(homeworkId_);
  request->setMarkerId(markerId_);
  request->setReasonList(std::make_shared<std::vector<int32_t>>(reasonIds));
  request->setNote(note);
  // Copied when the request is built, so a later setMarkerId does not change which mark the reply
  // announces.
  const int64_t markerId = markerId_;
  auto hub = services_.hub;
  return services_.request<ZQPostPaperFeedbackRsp>(request)
      .takeUntil(ended_.signal())
      .doNext([this, hub, markerId](const auto&) {
        // The screen may close on `dismiss`, so it is set last.
        hudTips_.setValue(std::string("反馈成功！"));
        if (hub) hub->explainFeedback().sendNext(markerId);
        dismiss_.setValue(true);
      })
      .doError([this](const Error& error) { error_.setValue(error); });
}

}  // namespace qkl
