/*
 * Turns the service's reply about one school notice into two rates, a feedback flag and a stored
 * list. The getters then derive the view from that state: the sentence from the rates and flag,
 * the choice of chart from the list. Nothing is computed ahead, so they reflect the latest reply
 * handled.
 */
#include "notices/QKLSchoolNoticeReadStatusModel.h"

#include <cmath>
#include <cstdio>

namespace {

// A rate as the sentence prints it: rounded up to hundredths of a percent first.
float percentOf(float rate) { return std::ceil(rate * 10000.0f) / 100.0f; }

}  // namespace

std::shared_ptr<QKLSchoolNoticeReadStatusModel> QKLSchoolNoticeReadStatusModel::initWithNotice(
    std::shared_ptr<QKLSchoolNoticeFeed> notice, qkl::NoticeServices services) {
  return std::shared_ptr<QKLSchoolNoticeReadStatusModel>(
      new QKLSchoolNoticeReadStatusModel(std::move(notice), std::move(services)));
}

QKLSchoolNoticeReadStatusModel::QKLSchoolNoticeReadStatusModel(std::shared_ptr<QKLSchoolNoticeFeed> notice,
                                                               qkl::NoticeServices services)
    : NoticeReadStatusModel(std::move(services)), noticeFeed_(std::move(notice)) {}

// Without a notice the id is 0, and a fetch then sends that 0.
int64_t QKLSchoolNoticeReadStatusModel::noticeId() const { return noticeFeed_ ? noticeFeed_->noticeId() : 0; }

// A missing list and an empty one both select the ratio view.
std::optional<bool> QKLSchoolNoticeReadStatusModel::showRatioView() const {
  auto list = cachedList(classId_);
  return !list || list->empty();
}

// The rate is rounded twice: 0.13494 becomes 13.5 in percentOf(), which "%.0f" prints as 14,
// though 13.494 alone would print as 13.
std::optional<std::string> QKLSchoolNoticeReadStatusModel::alreadyReadTip() const {
  char text[160];
  if (needFeedback_) {
    std::snprintf(text, sizeof text, "已有%.0f%%的人查看了您的通知，其中，%.0f%%的人确认已读",
                  static_cast<double>(percentOf(viewRate_)), static_cast<double>(percentOf(rate_)));
  } else {
    std::snprintf(text, sizeof text, "已有%.0f%%的人查看了您的通知", static_cast<double>(percentOf(viewRate_)));
  }
  return std::string(text);
}

// The request carries just the notice id; classId goes to the shared fetch() and is not used by
// the reply handler.
qkl::Signal<bool> QKLSchoolNoticeReadStatusModel::fetchReadStatusListWithClassId(int64_t classId) {
  auto request = std::make_shared<QKLGetSchoolNoticeFeedBackReq>();
  request->setNoticeId(noticeId());
  return fetch<QKLSchoolNoticeReadStatusModel, QKLGetSchoolNoticeFeedBackRsp>(
      shared_from_this(), classId, request,
      [](QKLSchoolNoticeReadStatusModel& model, int64_t, const QKLGetSchoolNoticeFeedBackRsp& reply) {
        model.rate_ = static_cast<float>(reply.rate());
        model.viewRate_ = static_cast<float>(reply.viewRate());
        model.needFeedback_ = reply.needFeedback();
        // Filed under the class current when the reply comes, not the one asked for.
        model.storeList(model.classId_, reply.feedBackList());
      });
}
