#ifndef QKL_HOMEWORK_QKLHOMEWORKMANAGER_H_
#define QKL_HOMEWORK_QKLHOMEWORKMANAGER_H_

#include <cstdint>
#include <vector>

#include "foundation/Subject.h"

namespace qkl {

// The review screens' announcements to one another: a learning analysis read, an answer adopted
// or refused, marks appealed against, an explanation fed back. It keeps nothing: a value reaches
// the listeners subscribed when it is sent, and a listener that comes later sees only later
// values. One hub per running client, made by the client core and handed to the review screens.
// Main thread only: a listener runs inside the sender's call.
class QKLHomeworkManager {
 public:
  QKLHomeworkManager() = default;
  QKLHomeworkManager(const QKLHomeworkManager&) = delete;
  QKLHomeworkManager& operator=(const QKLHomeworkManager&) = delete;

  // An analysis id, when that analysis has loaded.
  const Subject<int64_t>& learningAnalysisRedDot() const { return learningAnalysisRedDot_; }
  // A homework id, after its answer was adopted.
  const Subject<int64_t>& answerHasAdopt() const { return answerHasAdopt_; }
  // A homework id, after its answer was refused.
  const Subject<int64_t>& answerHasRefuse() const { return answerHasRefuse_; }
  // The mark ids of one appeal, after it was sent.
  const Subject<std::vector<int64_t>>& answerFeedback() const { return answerFeedback_; }
  // A mark id, after feedback on its explanation was sent.
  const Subject<int64_t>& explainFeedback() const { return explainFeedback_; }

 private:
  const Subject<int64_t> learningAnalysisRedDot_;
  const Subject<int64_t> answerHasAdopt_;
  const Subject<int64_t> answerHasRefuse_;
  const Subject<std::vector<int64_t>> answerFeedback_;
  const Subject<int64_t> explainFeedback_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_QKLHOMEWORKMANAGER_H_
