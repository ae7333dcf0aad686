#ifndef QKL_HOMEWORK_SCREENS_TUTORPAGEMODELS_H_
#define QKL_HOMEWORK_SCREENS_TUTORPAGEMODELS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/LayoutViewModel.h"
#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "homework/screens/HomeworkScreenServices.h"

class ZQAnalysisInfo;
class ZQComment;
class ZQTeacherInfo;

namespace qkl {

// The storyboards of the tutor and analysis pages, and the view-model classes links may bring
// back for them, made with `services`. Called when the homework screens are registered.
void registerTutorPages(const HomeworkScreenServices& services);
// The layout link of a tutor's profile.
std::string teacherProfileLink(int64_t teacherId);

// One learning analysis: a header with its title, the tutor and the time it was written, then
// its sections. Each page load sends one request; a reply announces the analysis as read on the
// hub. A tap on the tutor's name pushes the tutor's information page; a tap on the avatar opens
// the same page through its layout link.
// Main thread only; a reply after the model went is dropped.
class QKLDetailLearningAnalyzeModel : public LayoutViewModel {
 public:
  static constexpr const char* kStoryboard = "DetailLearningAnalyze";

  explicit QKLDetailLearningAnalyzeModel(HomeworkScreenServices services);
  ~QKLDetailLearningAnalyzeModel() override;

  int64_t analysisId() const { return analysisId_; }
  void setAnalysisId(int64_t id) { analysisId_ = id; }
  const std::string& title() const { return title_; }
  const std::shared_ptr<ZQTeacherInfo>& teacher() const { return teacher_; }
  const std::string& createTime() const { return createTime_; }
  const std::vector<std::shared_ptr<ZQAnalysisInfo>>& infoList() const { return infoList_; }

  // Sends the request; completes after the reply was taken and announced, fails with the error
  // after it was shown.
  Signal<bool> getLearningAnalysis();
  void buildLayoutStorage() override;
  // "yyyy-MM-dd HH:mm", local time.
  static std::string time(int64_t secondsSince1970);

 private:
  void openTeacherPage(ViewController* from) const;
  void openTeacherLink() const;

  const HomeworkScreenServices services_;
  int64_t analysisId_ = 0;
  std::string title_;
  std::shared_ptr<ZQTeacherInfo> teacher_;
  std::string createTime_;
  std::vector<std::shared_ptr<ZQAnalysisInfo>> infoList_;
  ScopedDisposable requests_;
  const Subject<bool> ended_;
};

// A tutor's information as the analysis carried it: header and the tutor's experience. Travels
// in links with the tutor's record. Main thread only.
class QKLTeacherInformationModel : public LayoutViewModel {
 public:
  static constexpr const char* kClassName = "QKLTeacherInformationModel";
  static constexpr const char* kStoryboard = "TeacherInformation";

  QKLTeacherInformationModel() = default;

  const std::shared_ptr<ZQTeacherInfo>& teacher() const { return teacher_; }
  void setTeacher(std::shared_ptr<ZQTeacherInfo> teacher) { teacher_ = std::move(teacher); }

  void buildLayoutStorage() override;
  // "女", "男", "未知" for 2, 1, 0; empty for any other value.
  static std::string genderText(int32_t gender);

  const char* archiveClassName() const override { return kClassName; }
  void encodeWithCoder(ArchiveValue& coder) const override;
  static std::shared_ptr<LayoutViewModel> initWithCoder(const ArchiveValue& coder);

 private:
  std::shared_ptr<ZQTeacherInfo> teacher_;
};

// The profile of the tutor who reviewed a homework: header, his figures and the parents'
// comments, fetched once per opening. Travels in links with the tutor's id only. An id below 1
// shows the failure tip and sends nothing.
// Main thread only; a reply after the model went is dropped.
class QKLZQTeacherProfileViewModel : public LayoutViewModel {
 public:
  static constexpr const char* kClassName = "QKLZQTeacherProfileViewModel";
  static constexpr const char* kStoryboard = "TeacherProfile";

  explicit QKLZQTeacherProfileViewModel(HomeworkServices services);
  ~QKLZQTeacherProfileViewModel() override;

  int64_t teacherId() const { return teacherId_; }
  void setTeacherId(int64_t id) { teacherId_ = id; }
  int32_t type() const { return type_; }
  void setType(int32_t type) { type_ = type; }
  const std::shared_ptr<ZQTeacherInfo>& teacher() const { return teacher_; }
  const std::vector<std::shared_ptr<ZQComment>>& comments() const { return comments_; }

  // Completes without a value once the reply was taken; fails with the error.
  Signal<bool> getTeacherInfo();
  void buildLayoutStorage() override;

  const char* archiveClassName() const override { return kClassName; }
  void encodeWithCoder(ArchiveValue& coder) const override;
  static std::shared_ptr<LayoutViewModel> initWithCoder(const ArchiveValue& coder, HomeworkServices services);

 private:
  void setup();

  const HomeworkServices services_;
  int64_t teacherId_ = 0;
  int32_t type_ = 0;
  std::shared_ptr<ZQTeacherInfo> teacher_;
  std::vector<std::shared_ptr<ZQComment>> comments_;
  ScopedDisposable requests_;
  const Subject<bool> ended_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_TUTORPAGEMODELS_H_
