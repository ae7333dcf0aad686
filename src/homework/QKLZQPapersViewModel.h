#ifndef QKL_HOMEWORK_QKLZQPAPERSVIEWMODEL_H_
#define QKL_HOMEWORK_QKLZQPAPERSVIEWMODEL_H_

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

class ZQAdoptAnswerRsp;
class ZQGetHomeworkDetailRsp;
class ZQGetPaperRsp;
class ZQPaper;
class ZQReason;
class ZQRefuseAnswerRsp;

namespace qkl {

// The papers of one reviewed homework (homework mode), or the one paper that holds a mark (mark
// mode, markerId above 0), with the reasons offered on the papers screen, and the parent's two
// verdicts: adopt with a rating, refuse with a reason. Nothing is kept between screens.
//
// The reasons come in two kinds, each kept apart for its one consumer: homework mode loads the
// texts for refusing (refuseReasons), mark mode the records for explanation feedback
// (feedbackReasons). A load replaces both, so neither holds the other mode's reasons.
//
// Every operation's signal sends its reply once and completes, or fails with the error after
// `error` is set. Requests end with the model: a reply that comes after it went is dropped.
// Main thread only.
class QKLZQPapersViewModel : public ReactiveViewModel {
 public:
  using Papers = std::vector<std::shared_ptr<ZQPaper>>;
  using Reasons = std::vector<std::shared_ptr<ZQReason>>;

  explicit QKLZQPapersViewModel(HomeworkServices services);
  ~QKLZQPapersViewModel() override;

  int64_t homeworkId() const { return homeworkId_; }
  void setHomeworkId(int64_t id) { homeworkId_ = id; }
  int64_t markerId() const { return markerId_; }
  void setMarkerId(int64_t id) { markerId_ = id; }
  // The review state (codes of ZQHomework's state).
  int32_t state() const { return state_; }
  void setState(int32_t state) { state_ = state; }

  // None until a load succeeds.
  const Property<std::optional<Papers>>& paperList() const { return paperList_; }
  const std::vector<std::string>& refuseReasons() const { return refuseReasons_; }
  const Reasons& feedbackReasons() const { return feedbackReasons_; }
  const Property<std::optional<Error>>& error() const { return error_; }
  const Property<std::optional<std::string>>& hudTips() const { return hudTips_; }
  const Property<std::optional<bool>>& dismiss() const { return dismiss_; }

  // Homework mode: every paper of homeworkId, its refusal reasons and its state (0 when the
  // reply has none).
  Signal<std::shared_ptr<ZQGetHomeworkDetailRsp>> getPaperList();
  // Mark mode: the paper holding markerId and its feedback reasons; the state is kept. A reply
  // without a paper fails as a bad server response and changes nothing.
  Signal<std::shared_ptr<ZQGetPaperRsp>> getPaper();
  Signal<std::shared_ptr<ZQRefuseAnswerRsp>> refuseReview(const std::string& reason, int64_t homeworkId);
  // An absent comment leaves the request's comment out.
  Signal<std::shared_ptr<ZQAdoptAnswerRsp>> adoptAnswerWithHomeworkId(int64_t homeworkId, int32_t rank, bool iWantU,
                                                                     const std::optional<std::string>& comment);

 private:
  template <class T>
  Signal<T> untilGone(Signal<T> signal) const {
    return signal.takeUntil(ended_.signal());
  }
  template <class T>
  Signal<T> failingVisibly(Signal<T> signal);

  const HomeworkServices services_;
  int64_t homeworkId_ = 0;
  int64_t markerId_ = 0;
  int32_t state_ = 0;
  std::vector<std::string> refuseReasons_;
  Reasons feedbackReasons_;
  Property<std::optional<Papers>> paperList_;
  Property<std::optional<Error>> error_;
  Property<std::optional<std::string>> hudTips_;
  Property<std::optional<bool>> dismiss_;
  const Subject<bool> ended_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_QKLZQPAPERSVIEWMODEL_H_
