#ifndef QKL_HOMEWORK_QKLHOMEWORKREADSTATUSMODEL_H_
#define QKL_HOMEWORK_QKLHOMEWORKREADSTATUSMODEL_H_

#include <map>
#include <memory>

#include "common/QKLReadStatusModelProtocol.h"
#include "homework/HomeworkServices.h"
#include "protocol/notices/NoticesTypes.h"

namespace qkl {

// Which pupils of each class of a homework have looked at it and, of those, which confirmed it
// done (tagged "确认完成"); a pupil whose family confirmed without looking is unread. Each
// class is asked once as long as the model lives. Choosing a class empties both lists at once, so
// counts and rows always belong to the class shown; a reply without a list counts as empty.
// Main thread only.
class QKLHomeworkReadStatusModel : public QKLReadStatusModelProtocol,
                                   public std::enable_shared_from_this<QKLHomeworkReadStatusModel> {
 public:
  using FeedbackList = std::vector<std::shared_ptr<QKLHomeworkFeedback>>;

  static std::shared_ptr<QKLHomeworkReadStatusModel> initWithHomework(std::shared_ptr<QKLHomework> homework,
                                                                      HomeworkServices services);

  Signal<bool> fetchReadStatusListWithClassId(int64_t classId) override;
  std::shared_ptr<ClassList> getClassList() const override;
  int64_t totalStatusCount() const override;
  int64_t alreadyReadStatusCount() const override { return static_cast<int64_t>(read_.size()); }
  int64_t unreadStatusCount() const override { return static_cast<int64_t>(unread_.size()); }
  std::optional<std::string> alreadyReadNameWithIndex(int64_t index) const override;
  std::optional<std::string> alreadyReadTagWithIndex(int64_t index) const override;
  std::optional<std::string> unreadNameWithIndex(int64_t index) const override;
  std::optional<std::string> unreadTagWithIndex(int64_t index) const override;

  int64_t classId() const { return classId_; }

 private:
  QKLHomeworkReadStatusModel(std::shared_ptr<QKLHomework> homework, HomeworkServices services);
  void split();

  const std::shared_ptr<QKLHomework> homework_;
  const HomeworkServices services_;
  int64_t classId_ = 0;
  std::map<int64_t, std::shared_ptr<FeedbackList>> lists_;
  FeedbackList read_;
  FeedbackList unread_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_QKLHOMEWORKREADSTATUSMODEL_H_
