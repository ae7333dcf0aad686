/*
 * Asks the server who has read one class notice and files each answer under the class it was asked
 * for. The base model does the caching, the sending and the split into read and unread; this class
 * supplies the notice id, the student names and the request.
 */
#include "notices/QKLClassNoticeReadStatusModel.h"

std::shared_ptr<QKLClassNoticeReadStatusModel> QKLClassNoticeReadStatusModel::initWithNotice(
    std::shared_ptr<QKLNoticeFeed> notice, qkl::NoticeServices services) {
  // The constructor is private, so std::make_shared cannot reach it. Objects must live in a
  // shared_ptr, since the fetch calls shared_from_this().
  return std::shared_ptr<QKLClassNoticeReadStatusModel>(
      new QKLClassNoticeReadStatusModel(std::move(notice), std::move(services)));
}

QKLClassNoticeReadStatusModel::QKLClassNoticeReadStatusModel(std::shared_ptr<QKLNoticeFeed> notice,
                                                             qkl::NoticeServices services)
    : NoticeReadStatusModel(std::move(services)), noticeFeed_(std::move(notice)) {}

int64_t QKLClassNoticeReadStatusModel::noticeId() const { return noticeFeed_ ? noticeFeed_->noticeId() : 0; }

std::optional<std::string> QKLClassNoticeReadStatusModel::nameOf(const QKLNoticeFeedback& entry) const {
  return entry.student() ? entry.student()->studentName() : std::nullopt;
}

std::shared_ptr<QKLReadStatusModelProtocol::ClassList> QKLClassNoticeReadStatusModel::getClassList() const {
  return noticeFeed_ ? noticeFeed_->classInfos() : nullptr;
}

qkl::Signal<bool> QKLClassNoticeReadStatusModel::fetchReadStatusListWithClassId(int64_t classId) {
  auto request = std::make_shared<QKLGetNoticeCheckFeedbackReq>();
  request->setNoticeId(noticeId());
  request->setClassId(classId);
  return fetch<QKLClassNoticeReadStatusModel, QKLGetNoticeCheckFeedbackRsp>(
      shared_from_this(), classId, request,
      [](QKLClassNoticeReadStatusModel& model, int64_t asked, const QKLGetNoticeCheckFeedbackRsp& reply) {
        // Filed under the class asked for, not the current one: a late reply for class A cannot
        // land in class B's list.
        model.storeList(asked, reply.feedbackList());
      });
}
