#ifndef QKL_HOMEWORK_QKLANSWERFEEDBACKVIEWMODEL_H_
#define QKL_HOMEWORK_QKLANSWERFEEDBACKVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ReactiveViewModel.h"
#include "foundation/Error.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "homework/HomeworkServices.h"

class ZQPostAnswerFeedbackRsp;

namespace qkl {

// The appeal against marks of a reviewed homework: sends the ids of the marks the parent thinks
// were marked wrongly, and on success says "发送成功！", asks its screen to close and announces the
// ids on the review hub, so the papers screen and its pages mark them appealed. A failure sets
// `error` and changes nothing. A reply that comes after the model went is dropped.
// Main thread only.
class QKLAnswerFeedbackViewModel : public ReactiveViewModel {
 public:
  static constexpr const char* kSentText = "发送成功！";

  explicit QKLAnswerFeedbackViewModel(HomeworkServices services);
  ~QKLAnswerFeedbackViewModel() override;

  const Property<std::optional<Error>>& error() const { return error_; }
  const Property<std::optional<std::string>>& hudTips() const { return hudTips_; }
  const Property<std::optional<bool>>& dismiss() const { return dismiss_; }

  // The reply once, then completion; or the error.
  Signal<std::shared_ptr<ZQPostAnswerFeedbackRsp>> postAppealReview(int64_t homeworkId, std::vector<int64_t> markerList);

 private:
  const HomeworkServices services_;
  Property<std::optional<Error>> error_;
  Property<std::optional<std::string>> hudTips_;
  Property<std::optional<bool>> dismiss_;
  const Subject<bool> ended_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_QKLANSWERFEEDBACKVIEWMODEL_H_
