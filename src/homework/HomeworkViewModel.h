#ifndef QKL_HOMEWORK_HOMEWORKVIEWMODEL_H_
#define QKL_HOMEWORK_HOMEWORKVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/LinkDetector.h"
#include "common/PagedList.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "homework/HomeworkServices.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/notices/NoticesTypes.h"
#include "viewmodel/ViewModel.h"

namespace qkl {

// What one homework row shows: taken from its record, never stored on its own. `rightButtonStyle`
// is the record's state: 1 to confirm, 2 confirmed, 3 the author may look at the pupils' status.
struct HomeworkRow {
  int64_t dataId = 0;
  bool showDeletedButton = false;
  std::string dateString;
  std::optional<std::string> scopeString;
  std::string content;
  // The web addresses and phone numbers found in `content` (UTF-16 ranges), which the row makes
  // tappable.
  std::vector<DetectedLink> contentLinks;
  std::vector<std::string> photoUrls;
  std::vector<std::shared_ptr<QKLAttachment>> attachments;
  int32_t rightButtonStyle = 0;
  // Folded to its first lines while false; a reply rebuilds every row folded.
  bool unfolded = false;

  // What the list measured of the row's texts, for one width: kept so that reloads and scrolling
  // read it instead of laying the texts out again (a width < 0: not measured yet).
  struct Measured {
    double width = -1;
    int contentLines = 0;      // the content's lines, unfolded
    double contentHeight = 0;  // the content's height, unfolded
    double foldedHeight = 0;   // the content's height folded to its first lines
    double scopeHeight = 0;    // the scope line's height beside the delete button, if any
    double filesHeight = 0;    // the attachments' buttons
  };
  mutable Measured measured;
};

// The homework of one class (classId > 0) or of all the signed-in user's classes (0), page by
// page, with the count of homework the user has still to confirm, the teacher's reminder and the
// paid service's state. The list is cached per user and class under
// "HomeworkViewModel_<classId>_homeworkArray" (the records; rows are rebuilt from them, so a row
// always has its record and id). The unchecked variant lists only the user's unconfirmed
// homework and keeps no cache.
//
// Each request belongs to the user store open when it was sent; a reply that arrives once another
// store is open or the model is gone is dropped. Failures end the signal with the request's error
// and change nothing.
// Main thread only.
class HomeworkViewModel : public ViewModel, public ReactiveViewModel, public std::enable_shared_from_this<HomeworkViewModel> {
 public:
  using Homeworks = std::vector<std::shared_ptr<QKLHomework>>;
  using Rows = std::vector<std::shared_ptr<HomeworkRow>>;
  static constexpr double kReminderSeconds = 172800;

  // A model that restores its cache (unless unchecked) and follows published homework.
  static std::shared_ptr<HomeworkViewModel> initWithClassId(int64_t classId, HomeworkServices services);
  ~HomeworkViewModel() override;

  int64_t classId() const { return classId_; }
  virtual bool isMyUnchecked() const { return false; }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }
  const qkl::Property<std::optional<bool>>& hasMore() const { return hasMore_; }
  const std::shared_ptr<Homeworks>& homeworkArray() const { return homeworks_; }
  const std::shared_ptr<Rows>& homeworkCellModelArray() const { return rows_; }
  int64_t uncheckCount() const { return uncheckCount_; }
  const std::optional<std::string>& publishHomeworkNotice() const { return publishHomeworkNotice_; }
  int32_t privilegeStatus() const { return privilegeStatus_; }
  const std::shared_ptr<QKLTip>& tip() const { return tip_; }
  void setTip(std::shared_ptr<QKLTip> tip) { tip_ = std::move(tip); }
  const std::optional<std::string>& buyUrl() const { return buyUrl_; }
  // The id of each homework confirmed through this model.
  const Subject<int64_t>& uncheckHomeworkChanged() const { return uncheckHomeworkChanged_; }

  // Fetches one page (the next when loadMore, else the first); completes once the reply is merged.
  // The kind of page and the cursor are taken when the request is sent; a next page that cannot
  // be asked now (see PagedList) completes at once without a request, and a reply overtaken by a
  // later refresh is dropped.
  Signal<bool> fetchHomeworkListRequest();
  Signal<bool> confirmHomeworkWithId(int64_t homeworkId);
  Signal<bool> deleteHomeworkWithId(int64_t homeworkId);
  // The rows now (when there are any), then each time they are replaced.
  Signal<std::shared_ptr<Rows>> updateHomeworkSuccess() const;

  int64_t homeWorkCount() const { return rows_ ? static_cast<int64_t>(rows_->size()) : 0; }
  std::shared_ptr<HomeworkRow> cellModelForIndexpath(int64_t row) const;
  std::shared_ptr<QKLHomework> homeworkById(int64_t homeworkId) const;
  // Marks a homework confirmed here; the count falls once per homework, and not for one known to
  // be confirmed already.
  void changeHomeworkStatusToFinishedWithId(int64_t homeworkId);

  // The reminder row: a held tip (status 2), the teacher's publication reminder after two days
  // without publishing, or homework still to confirm.
  bool needShowNotice() const;
  std::string noticeMessage() const;
  // Whether a tap on the reminder opens the unconfirmed list (its text is the count's).
  bool noticeOpensUnchecked() const;
  void updateLastPublishHomeworkDate();

  // Puts a homework just published at the top when it belongs to this list.
  void pushOneHomework(const std::shared_ptr<QKLHomework>& homework);
  std::shared_ptr<HomeworkRow> convertToCellModelWithHomework(const QKLHomework& homework) const;
  std::optional<std::string> scopeStringForHomework(const QKLHomework& homework) const;
  // The same with the homework's date already formatted.
  std::optional<std::string> scopeStringForHomework(const QKLHomework& homework, const std::string& date) const;
  // Merges one page reply as a next page when `more`, else as a first page.
  void mergeReply(const QKLGetHomeworkListRsp& reply, bool more);
  void mergeReply(const QKLGetHomeworkListRsp& reply) { mergeReply(reply, loadMore_); }

  std::string viewModelClassName() const override;

 protected:
  HomeworkViewModel(int64_t classId, HomeworkServices services);
  void start();

 private:
  using ReplyHandler = std::function<void(HomeworkViewModel&, const std::shared_ptr<ProtocolStruct>&)>;
  Signal<bool> sendForThisUser(std::shared_ptr<ProtocolStruct> request, ReplyHandler handle);
  void resetCellModelArray();
  void setRows(std::shared_ptr<Rows> rows);
  void save();

  const HomeworkServices services_;
  const int64_t classId_;
  bool loadMore_ = false;
  qkl::Property<std::optional<bool>> hasMore_;
  PagedList<QKLCommonPageContext> pages_;
  std::shared_ptr<Homeworks> homeworks_;
  std::shared_ptr<Rows> rows_;
  int64_t uncheckCount_ = 0;
  std::optional<std::string> publishHomeworkNotice_;
  int32_t privilegeStatus_ = 0;
  std::shared_ptr<QKLTip> tip_;
  std::optional<std::string> buyUrl_;
  std::set<int64_t> countedConfirmations_;
  Subject<int64_t> uncheckHomeworkChanged_;
  Subject<std::shared_ptr<Rows>> rowsChanged_;
  ScopedDisposable disposables_;
};

// The user's unconfirmed homework over all classes; no cache, takes no published homework.
class QLKUncheckHomeworkViewModel : public HomeworkViewModel {
 public:
  static std::shared_ptr<QLKUncheckHomeworkViewModel> initWithClassId(int64_t classId, HomeworkServices services);
  bool isMyUnchecked() const override { return true; }

 private:
  QLKUncheckHomeworkViewModel(int64_t classId, HomeworkServices services)
      : HomeworkViewModel(classId, std::move(services)) {}
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_HOMEWORKVIEWMODEL_H_
