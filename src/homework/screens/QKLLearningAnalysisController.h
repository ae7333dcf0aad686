#ifndef QKL_HOMEWORK_SCREENS_QKLLEARNINGANALYSISCONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_QKLLEARNINGANALYSISCONTROLLER_H_

#include <memory>

#include "homework/screens/HomeworkScreenServices.h"
#include "ui/ViewController.h"

class ZQServiceStatus;

namespace qkl {

class QKLGradeAnalyzeController;
class QKLNoAnalysisController;
class QKLNotPayedController;

// The learning analyses ("homeworkanalysis"): three pages stacked, of which the list brings one
// to the front after each fetch: the list, the no-analysis page, or the page of an account without
// a valid service. The list is in front until a fetch calls for another page.
// Main thread only.
class QKLLearningAnalysisController : public ViewController {
 public:
  enum class Page { kContent, kEmpty, kIntroduce };

  static std::shared_ptr<QKLLearningAnalysisController> instantiate(HomeworkScreenServices services);
  ~QKLLearningAnalysisController() override;

  void showEmtpy(const std::shared_ptr<ZQServiceStatus>& status);
  void showIntroduce(const std::shared_ptr<ZQServiceStatus>& status);
  void showContent();

  Page page() const { return page_; }
  QKLNoAnalysisController* emptyController() const { return empty_.get(); }
  QKLNotPayedController* introduceController() const { return introduce_.get(); }
  QKLGradeAnalyzeController* contentController() const { return content_.get(); }

 protected:
  void loadView() override;

 private:
  explicit QKLLearningAnalysisController(HomeworkScreenServices services);
  void bringToFront(ViewController& child, Page page);

  const HomeworkScreenServices services_;
  std::shared_ptr<QKLNoAnalysisController> empty_;
  std::shared_ptr<QKLNotPayedController> introduce_;
  std::shared_ptr<QKLGradeAnalyzeController> content_;
  Page page_ = Page::kContent;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLLEARNINGANALYSISCONTROLLER_H_
