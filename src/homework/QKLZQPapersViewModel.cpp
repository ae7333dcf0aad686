/*
 * Loads reviewed papers and sends the parent's verdict on them, publishing each outcome through
 * properties. Each operation builds a request, applies the reply to the model in doNext, and
 * passes through failingVisibly(), which ties it to the model's life and records its error. The
 * ids for loading come from the setters, which must therefore run first, while the verdicts take
 * the homework id as an argument.
 */
#include "homework/QKLZQPapersViewModel.h"

#include "protocol/zq/ZqTypes.h"

namespace qkl {

QKLZQPapersViewModel::QKLZQPapersViewModel(HomeworkServices services) : services_(std::move(services)) {}

// The callbacks hold a plain `this`, so running requests have to end here, while the members still
// exist.
QKLZQPapersViewModel::~QKLZQPapersViewModel() { ended_.sendNext(true); }

template <class T>
Signal<T> QKLZQPapersViewModel::failingVisibly(Signal<T> signal) {
  // The error hook sits behind takeUntil, so an error that arrives after the end signal does not
  // touch error_.
  return untilGone(std::move(signal)).doError([this](const Error& error) { error_.setValue(error); });
}

Signal<std::shared_ptr<ZQGetHomeworkDetailRsp>> QKLZQPapersViewModel::getPaperList() {
  auto request = std::make_shared<ZQGetHomeworkDetailReq>();
  request->setHomeworkId(homeworkId_);
  return failingVisibly(services_.request<ZQGetHomeworkDetailRsp>(request).doNext(
      [this](const std::shared_ptr<ZQGetHomeworkDetailRsp>& reply) {
        refuseReasons_ = reply->refuseReasons() ? *reply->refuseReasons() : std::vector<std::string>{};
        feedbackReasons_.clear();
        state_ = reply->stateIsSet() ? reply->state() : 0;
        Papers papers;
        if (reply->paperList()) {
          for (const auto& paper : *reply->paperList()) {
            if (paper) papers.push_back(paper);
          }
        }
        // Set last, so whoever reacts to the new papers finds the reasons and state of the same
        // load. A reply without a list gives an empty vector, which differs from the nullopt of a
        // model not yet loaded.
        paperList_.setValue(std::move(papers));
      }));
}

Signal<std::shared_ptr<ZQGetPaperRsp>> QKLZQPapersViewModel::getPaper() {
  auto request = std::make_shared<ZQGetPaperReq>();
  request->setMarkId(markerId_);
  return failingVisibly(services_.request<ZQGetPaperRsp>(request)
                            .flattenMap([](const std::shared_ptr<ZQGetPaperRsp>& reply) {
                              // Checked ahead of doNext, so a reply without a paper leaves reasons
                              // and papers as they were and goes down the error path into error_.
                              if (!reply->paper()) return Signal<std::shared_ptr<ZQGetPaperRsp>>::error(badReplyError());
                              return Signal<std::shared_ptr<ZQGetPaperRsp>>::just(reply);
                            })
                            .doNext([this](const std::shared_ptr<ZQGetPaperRsp>& reply) {
                              feedbackReasons_.clear();
                              if (reply->refuseReasons()) {
                                for (const auto& reason : *reply->refuseReasons()) {
                                  if (reason) feedbackReasons_.push_back(reason);
                                }
                              }
                              refuseReasons_.clear();
                              paperList_.setValue(Papers{reply->paper()});
                            }));
}

Signal<std::shared_ptr<ZQRefuseAnswerRsp>> QKLZQPapersViewModel::refuseReview(const std::string& reason,
                                                                              int64_t homeworkId) {
  auto request = std::make_shared<ZQRefuseAnswerReq>();
  request->setReason(reason);
  request->setHomeworkId(homeworkId);
  return failingVisibly(services_.request<ZQRefuseAnswerRsp>(request).doNext([this](const auto&) {
    // Runs before the subscriber receives the reply, so dismiss and the tip are already set by
    // then.
    dismiss_.setValue(true);
    hudTips_.setValue(std::string("拒绝成功"));
  }));
}

Signal<std::shared_ptr<ZQAdoptAnswerRsp>> QKLZQPapersViewModel::adoptAnswerWithHomeworkId(
    int64_t homeworkId, int32_t rank, bool iWantU, const std::optional<std::string>& comment) {
  auto request = std::make_shared<ZQAdoptAnswerReq>();
  request->setHomeworkId(homeworkId);
  request->setIWantYou(iWantU);
  request->setRank(rank);
  // Only nullopt leaves the comment out; an empty string is still set on the request.
  if (comment) request->setComment(*comment);
  return failingVisibly(services_.request<ZQAdoptAnswerRsp>(request).doNext([this](const auto&) {
    dismiss_.setValue(true);
    hudTips_.setValue(std::string("采纳成功"));
  }));
}

}  // namespace qkl
