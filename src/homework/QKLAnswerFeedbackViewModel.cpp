/*
 * Sends one appeal request and, when the reply comes, updates the screen's properties before
 * announcing the marker ids on the hub; a failure only sets the error.
 */
#include "homework/QKLAnswerFeedbackViewModel.h"

#include "homework/QKLHomeworkManager.h"
#include "protocol/zq/ZqTypes.h"

namespace qkl {

QKLAnswerFeedbackViewModel::QKLAnswerFeedbackViewModel(HomeworkServices services) : services_(std::move(services)) {}

// Ends requests still in flight, since their callbacks hold a plain this.
QKLAnswerFeedbackViewModel::~QKLAnswerFeedbackViewModel() { ended_.sendNext(true); }

Signal<std::shared_ptr<ZQPostAnswerFeedbackRsp>> QKLAnswerFeedbackViewModel::postAppealReview(
    int64_t homeworkId, std::vector<int64_t> markerList) {
  auto request = std::make_shared<ZQPostAnswerFeedbackReq>();
  request->setHomeworkId(homeworkId);
  request->setMarkerList(std::make_shared<std::vector<int64_t>>(markerList));
  auto hub = services_.hub;
  // Everything the reply changes happens before the subscriber hears of it.
  return services_.request<ZQPostAnswerFeedbackRsp>(request)
      .takeUntil(ended_.signal())
      .doNext([this, hub, markerList](const std::shared_ptr<ZQPostAnswerFeedbackRsp>&) {
        hudTips_.setValue(std::string(kSentText));
        dismiss_.setValue(true);
        // The hub and the ids are held by the callback itself, so this step reads nothing from the
        // model.
        if (hub) hub->answerFeedback().sendNext(markerList);
      })
      .doError([this](const Error& error) { error_.setValue(error); });
}

}  // namespace qkl
