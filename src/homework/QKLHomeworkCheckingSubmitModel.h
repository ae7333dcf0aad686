#ifndef QKL_HOMEWORK_QKLHOMEWORKCHECKINGSUBMITMODEL_H_
#define QKL_HOMEWORK_QKLHOMEWORKCHECKINGSUBMITMODEL_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ReactiveViewModel.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "homework/HomeworkServices.h"

class QKLTask;
class ZQPostHomeworkRsp;
class ZQSubjectInfo;

namespace qkl {

// A homework sent for review: the subjects the service reviews, the photos uploaded one after the
// other (each staged only when its turn comes), then the post; the new homework is announced on
// the channels' review subject ("分配老师中", on top of the review list). A failed upload ends the
// chain with its error and nothing is posted; staged files of a failed submission are removed.
// Main thread only; replies that come after the model went are dropped.
class QKLHomeworkCheckingSubmitModel : public ReactiveViewModel {
 public:
  using Subjects = std::vector<std::shared_ptr<ZQSubjectInfo>>;
  static constexpr int kMaxPhotos = 4;
  static constexpr int kMaxNoteLength = 24;  // characters as the user sees them

  explicit QKLHomeworkCheckingSubmitModel(HomeworkServices services);
  ~QKLHomeworkCheckingSubmitModel() override;

  // None until loaded.
  const std::optional<Subjects>& subjectList() const { return subjectList_; }
  Signal<Subjects> fetchSubjectList();
  Signal<std::shared_ptr<ZQPostHomeworkRsp>> submitHomeworkWithAssets(const std::vector<std::filesystem::path>& assets,
                                                                      const std::string& text, int64_t subjectId);
  Signal<std::shared_ptr<ZQPostHomeworkRsp>> submitHomeworkWithPhotoUrls(const std::vector<std::string>& urls,
                                                                         const std::string& text, int64_t subjectId);

  std::vector<std::vector<std::string>> getSubjectsPikcerViewDataSource() const;
  int64_t getSubjectIdByName(const std::optional<std::string>& name) const;
  std::shared_ptr<ZQSubjectInfo> getSubjectById(int64_t subjectId) const;
  std::optional<std::string> getSubjectNameById(int64_t subjectId) const;
  // Whether a note may become `changed` (deletions always may).
  static bool noteFits(const std::string& changed, bool isDeletion);
  // Removes the staged files of the uploads made so far.
  void cleanTasks();

 private:
  const HomeworkServices services_;
  std::optional<Subjects> subjectList_;
  std::vector<std::shared_ptr<QKLTask>> tasks_;
  const Subject<bool> ended_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_QKLHOMEWORKCHECKINGSUBMITMODEL_H_
