/*
 * Adapts the shared read-status model to notices whose readers are not split by class. The base
 * supplies the fetching and list storage, while the overrides here supply the notice id, the
 * readers' names and what the screen shows. The rates and flag start at zero and false and are
 * replaced together by a reply.
 */
#ifndef QKL_NOTICES_QKLSCHOOLNOTICEREADSTATUSMODEL_H_
#define QKL_NOTICES_QKLSCHOOLNOTICEREADSTATUSMODEL_H_

#include <memory>

#include "notices/NoticeReadStatusModel.h"
#include "protocol/notices/NoticesTypes.h"

// Who has read a school notice: one list, and the service's view and confirm rates, shown as a
// ratio chart with a sentence when no per-person list comes back.
// Main thread only.
class QKLSchoolNoticeReadStatusModel : public qkl::NoticeReadStatusModel<QKLSchoolNoticeFeedback>,
                                       public std::enable_shared_from_this<QKLSchoolNoticeReadStatusModel> {
 public:
  // The constructor is private because fetching calls shared_from_this(), which needs an instance
  // owned by a shared_ptr.
  static std::shared_ptr<QKLSchoolNoticeReadStatusModel> initWithNotice(std::shared_ptr<QKLSchoolNoticeFeed> notice,
                                                                        qkl::NoticeServices services);

  const std::shared_ptr<QKLSchoolNoticeFeed>& noticeFeed() const { return noticeFeed_; }
  bool needFeedback() const { return needFeedback_; }
  float rate() const { return rate_; }
  float viewRate() const { return viewRate_; }

  qkl::Signal<bool> fetchReadStatusListWithClassId(int64_t classId) override;
  std::shared_ptr<ClassList> getClassList() const override { return nullptr; }
  std::optional<bool> showRatioView() const override;
  // The chart shows the view rate; the confirm rate appears in the sentence alone.
  std::optional<float> readRatio() const override { return viewRate_; }
  std::optional<std::string> alreadyReadTip() const override;

 protected:
  int64_t noticeId() const override;
  std::optional<std::string> nameOf(const QKLSchoolNoticeFeedback& entry) const override { return entry.name(); }

 private:
  QKLSchoolNoticeReadStatusModel(std::shared_ptr<QKLSchoolNoticeFeed> notice, qkl::NoticeServices services);

  const std::shared_ptr<QKLSchoolNoticeFeed> noticeFeed_;
  bool needFeedback_ = false;
  // Both rates are fractions, so 0.5 stands for 50%.
  float rate_ = 0;
  float viewRate_ = 0;
};

#endif  // QKL_NOTICES_QKLSCHOOLNOTICEREADSTATUSMODEL_H_
