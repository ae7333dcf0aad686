#ifndef QKL_NOTICES_QKLCLASSNOTICEREADSTATUSMODEL_H_
#define QKL_NOTICES_QKLCLASSNOTICEREADSTATUSMODEL_H_

#include <memory>

#include "notices/NoticeReadStatusModel.h"
#include "protocol/notices/NoticesTypes.h"

// Who has read a class notice, class by class of the notice's classes; each class is asked once
// as long as the model lives.
// Main thread only.
class QKLClassNoticeReadStatusModel : public qkl::NoticeReadStatusModel<QKLNoticeFeedback>,
                                      public std::enable_shared_from_this<QKLClassNoticeReadStatusModel> {
 public:
  static std::shared_ptr<QKLClassNoticeReadStatusModel> initWithNotice(std::shared_ptr<QKLNoticeFeed> notice,
                                                                       qkl::NoticeServices services);

  const std::shared_ptr<QKLNoticeFeed>& noticeFeed() const { return noticeFeed_; }

  qkl::Signal<bool> fetchReadStatusListWithClassId(int64_t classId) override;
  std::shared_ptr<ClassList> getClassList() const override;

 protected:
  int64_t noticeId() const override;
  std::optional<std::string> nameOf(const QKLNoticeFeedback& entry) const override;

 private:
  QKLClassNoticeReadStatusModel(std::shared_ptr<QKLNoticeFeed> notice, qkl::NoticeServices services);

  const std::shared_ptr<QKLNoticeFeed> noticeFeed_;
};

#endif  // QKL_NOTICES_QKLCLASSNOTICEREADSTATUSMODEL_H_
