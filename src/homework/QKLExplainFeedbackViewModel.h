#ifndef QKL_HOMEWORK_QKLEXPLAINFEEDBACKVIEWMODEL_H_
#define QKL_HOMEWORK_QKLEXPLAINFEEDBACKVIEWMODEL_H_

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

class ZQPostPaperFeedbackRsp;
class ZQReason;

namespace qkl {

// Feedback on the explanation of one mark: the reasons the parent ticked and a note. A sent
// feedback sets `hudTips` and `dismiss`, then announces the mark on the hub. A homework id of 0
// is left out of the request (the server finds the homework from the mark).
// Main thread only; a reply that comes after the model went is dropped.
class QKLExplainFeedbackViewModel : public ReactiveViewModel {
 public:
  using Reasons = std::vector<std::shared_ptr<ZQReason>>;
  static constexpr int kMaxNoteLength = 130;  // UTF-16 units

  explicit QKLExplainFeedbackViewModel(HomeworkServices services);
  ~QKLExplainFeedbackViewModel() override;

  const Reasons& reasons() const { return reasons_; }
  void setReasons(Reasons reasons) { reasons_ = std::move(reasons); }
  int64_t homeworkId() const { return homeworkId_; }
  void setHomeworkId(int64_t id) { homeworkId_ = id; }
  int64_t markerId() const { return markerId_; }
  void setMarkerId(int64_t id) { markerId_ = id; }

  const Property<std::optional<std::string>>& hudTips() const { return hudTips_; }
  const Property<std::optional<Error>>& error() const { return error_; }
  const Property<std::optional<bool>>& dismiss() const { return dismiss_; }

  Signal<std::shared_ptr<ZQPostPaperFeedbackRsp>> postFeedbacks(const std::vector<int32_t>& reasonIds,
                                                                const std::string& note);

 private:
  const HomeworkServices services_;
  Reasons reasons_;
  int64_t homeworkId_ = 0;
  int64_t markerId_ = 0;
  Property<std::optional<std::string>> hudTips_;
  Property<std::optional<Error>> error_;
  Property<std::optional<bool>> dismiss_;
  const Subject<bool> ended_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_QKLEXPLAINFEEDBACKVIEWMODEL_H_
