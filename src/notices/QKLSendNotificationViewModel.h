#ifndef QKL_NOTICES_QKLSENDNOTIFICATIONVIEWMODEL_H_
#define QKL_NOTICES_QKLSENDNOTIFICATIONVIEWMODEL_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ReactiveViewModel.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "notices/NoticeServices.h"
#include "protocol/notices/NoticesTypes.h"

class QKLTask;

// The composer of homework (kind 0), school notices (1) and class notices (2): the receivers the
// author may choose (the school's staff and classes for a school notice, the author's classes
// that have not graduated otherwise), the line that names the chosen ones, the photos uploaded
// one after another before the publish request, and, once published, the messages tab's entry
// of the kind raised and the new item announced to the open lists.
//
// Receivers are QKLMember records for a school notice (isGroup: a whole class, its userId the
// class id) and QKLClassInfoExtension copies for the other kinds.
//
// The upload tasks stage a JPEG per photo; cleanUploadedFiles() removes what they left (the
// screen calls it after a failed send and when it goes).
// Main thread only.
class QKLSendNotificationViewModel : public qkl::ReactiveViewModel,
                                     public std::enable_shared_from_this<QKLSendNotificationViewModel> {
 public:
  using Receivers = std::vector<std::shared_ptr<qkl::ProtocolStruct>>;
  using Photos = std::vector<std::filesystem::path>;
  static constexpr int64_t kHomework = 0;
  static constexpr int64_t kSchoolNotice = 1;
  static constexpr int64_t kClassNotice = 2;

  static std::shared_ptr<QKLSendNotificationViewModel> init(qkl::NoticeServices services);
  ~QKLSendNotificationViewModel() override;

  int64_t notificationType() const { return notificationType_; }
  void setNotificationType(int64_t type) { notificationType_ = type; }

  // Loads reciverList; completes, or fails with the fetch's error.
  qkl::Signal<bool> fetchReciverList();
  const std::shared_ptr<Receivers>& reciverList() const { return reciverList_; }
  int64_t reciverCount() const { return reciverList_ ? static_cast<int64_t>(reciverList_->size()) : 0; }
  bool hasGraguateClasses() const { return hasGraguateClasses_; }

  std::shared_ptr<Receivers> selectedRecivers() const { return selected_.value(); }
  void setSelectedRecivers(const Receivers& receivers);
  // The chosen receivers now (null before any choice), then each new choice.
  qkl::Signal<std::shared_ptr<Receivers>> selectReceiverCountChanged() const { return selected_.values(); }
  bool isSelectStaffAll() const { return isSelectStaffAll_; }
  void setIsSelectStaffAll(bool all) { isSelectStaffAll_ = all; }
  bool isSelectClassAll() const { return isSelectClassAll_; }
  void setIsSelectClassAll(bool all) { isSelectClassAll_ = all; }

  // The line naming the chosen receivers, or the placeholder; sets classColor (red for the
  // placeholder, black otherwise).
  std::string selectedReciverNames();
  enum class LineColor { kRed, kBlack };
  LineColor classColor() const { return classColor_; }

  std::string dateString() const;
  std::string homeworkPlaceholderString() const;
  static std::optional<std::string> trimmingString(const std::optional<std::string>& text);

  // Upload `photos` in order (none: publish at once), then publish. Complete once published,
  // counted and announced; the first error ends them and nothing is published after it.
  qkl::Signal<bool> sendHomework(std::shared_ptr<QKLHomework> homework, const Photos& photos);
  qkl::Signal<bool> sendNotification(std::shared_ptr<QKLNoticeFeed> notice, const Photos& photos);
  qkl::Signal<bool> sendSchoolNotification(std::shared_ptr<QKLSchoolNoticeFeed> notice, const Photos& photos);
  qkl::Signal<bool> sendHomework(std::shared_ptr<QKLHomework> homework);
  qkl::Signal<bool> sendNotification(std::shared_ptr<QKLNoticeFeed> notice);
  qkl::Signal<bool> sendSchoolNotification(std::shared_ptr<QKLSchoolNoticeFeed> notice);

  // The request a school notice goes out with, its scope taken from the chosen members.
  std::shared_ptr<QKLPostSchoolNoticeReq> schoolNoticeRequest(const QKLSchoolNoticeFeed& notice) const;

  void updateLastPublishHomeworkDate();
  const std::vector<std::shared_ptr<QKLTask>>& tasks() const { return tasks_; }
  // Removes the staged files of every upload task made so far.
  void cleanUploadedFiles();

 private:
  explicit QKLSendNotificationViewModel(qkl::NoticeServices services) : services_(std::move(services)) {}
  using Publish = std::function<qkl::Signal<bool>(std::vector<std::string> urls)>;
  qkl::Signal<bool> uploadThen(Photos photos, Publish publish);
  // Sends `request`; on its reply, `published` (the success steps), then completes.
  qkl::Signal<bool> publish(std::shared_ptr<qkl::ProtocolStruct> request,
                            std::function<void(QKLSendNotificationViewModel&, const qkl::ProtocolStruct&)> published);
  void count(const std::string& key, const std::optional<std::string>& content, bool hasPhotos);

  const qkl::NoticeServices services_;
  int64_t notificationType_ = 0;
  std::shared_ptr<Receivers> reciverList_;
  qkl::Property<std::shared_ptr<Receivers>> selected_;
  bool isSelectStaffAll_ = false;
  bool isSelectClassAll_ = false;
  bool hasGraguateClasses_ = false;
  LineColor classColor_ = LineColor::kRed;
  std::vector<std::shared_ptr<QKLTask>> tasks_;
};

#endif  // QKL_NOTICES_QKLSENDNOTIFICATIONVIEWMODEL_H_
