#ifndef QKL_HOMEWORK_SCREENS_HOMEWORKSCREENS_H_
#define QKL_HOMEWORK_SCREENS_HOMEWORKSCREENS_H_

namespace qkl {

class ScreenRegistry;
struct HomeworkScreenServices;

// Registers the homework screens by class name, each made with `services` (whose `screens`
// becomes `registry`): "HomeworkViewController" (route "homework"), "QKLZQPapersController"
// (route "homeworkpapers"), "QKLExplainFeedbackController" (route "explainfeedback"),
// "QKLLearningAnalysisController" (route "homeworkanalysis"), "QKLHomeworkCheckingListController"
// (route "homeworkreview"), "QKLHomeworkCheckingSubmitController" (route "homeworkreviewposter"),
// and the service pages
// "QKLNotPayedController" and "QKLNoAnalysisController"; also the storyboards of the analysis and
// tutor pages and the view models their layout links may carry.
void registerHomeworkScreens(ScreenRegistry& registry, const HomeworkScreenServices& services);

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_HOMEWORKSCREENS_H_
