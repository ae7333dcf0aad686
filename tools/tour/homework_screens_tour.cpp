// Tour entries of the homework screens over the development server's homework, asked in
// process: the list of a teacher (reminder, publish button) and of a parent (confirm buttons and
// the count reminder), the unconfirmed list, the buy guide; the reviewed papers in each button
// state, the explanation of one mark, the refuse and adopt popups, the appeal screen (a mark
// chosen on the photo) and the photo browser over the papers; the
// learning analyses (list, trial page, no-analysis page), the review list and its service page,
// the submission screen and the explanation feedback; an analysis, its tutor's information and a
// tutor's profile.

#include <QPropertyAnimation>
#include <memory>

#include "TourRegistry.h"
#include "devserver/homework/HomeworkService.h"
#include "homework/QKLHomeworkManager.h"
#include "homework/screens/HomeworkScreenServices.h"
#include "homework/screens/HomeworkViewController.h"
#include "homework/screens/QKLAnswerFeedbackController.h"
#include "homework/screens/QKLExplainFeedbackController.h"
#include "homework/screens/QKLHomeworkCheckingListController.h"
#include "homework/screens/QKLHomeworkCheckingSubmitController.h"
#include "homework/screens/QKLLearningAnalysisController.h"
#include "homework/screens/QKLZQPaperController.h"
#include "homework/screens/QKLZQPapersController.h"
#include "homework/screens/TutorPageModels.h"
#include "common/screens/Keyboard.h"
#include "common/screens/LayoutController.h"
#include "homework/screens/PopRadioButton.h"
#include "homework/screens/ReviewPopups.h"
#include "ui/TextView.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

namespace qkl::tour::homework_screens_tour {
namespace {

devserver::MessageServer& server() {
  static devserver::MessageServer made{devserver::MessageServer::Options{}};
  return made;
}

devserver::HomeworkService& service() {
  static devserver::HomeworkService made(server(), [] {
    devserver::HomeworkService::Options options;
    options.paperUrl = [](int i) { return "tour:photo" + std::to_string(i % 3 + 1); };
    return options;
  }());
  return made;
}

// A second service whose parent 20002 has the review service and no analysis.
devserver::HomeworkService& servicedParent() {
  static devserver::HomeworkService made(server(), devserver::HomeworkService::Options{});
  static const bool stateSet = (made.setServiceState(20002, 2), true);
  (void)stateSet;
  return made;
}

HomeworkScreenServices servicesFor(int64_t viewer, devserver::HomeworkService& answering = service()) {
  HomeworkScreenServices services;
  devserver::HomeworkService* peer = &answering;
  services.models.send = [viewer, peer](std::shared_ptr<ProtocolStruct> request) {
    auto reply = peer->handle(request->command(), request->encode(), viewer);
    if (!reply || reply->code != 0) {
      return Signal<std::shared_ptr<ProtocolStruct>>::error(
          Error{kAppErrorDomain, reply ? reply->code : -1, reply ? reply->message : "", {}});
    }
    return Signal<std::shared_ptr<ProtocolStruct>>::just(reply->body);
  };
  std::shared_ptr<QKLUserInfo> me = server().userInfo(viewer);
  services.models.currentUser = [me] { return me; };
  services.models.hub = std::make_shared<QKLHomeworkManager>();
  services.serviceTel = [] { return std::string("400-810-0000"); };
  return services;
}

TourScene listScene(int64_t viewer, bool unchecked = false) {
  auto screen = HomeworkViewController::instantiate(servicesFor(viewer));
  screen->setIsMyUnchecked(unchecked);
  return TourScene{std::make_shared<NavigationController>(screen), {}};
}

TourScene papersScene(int64_t homeworkId, int32_t state, std::function<void(QKLZQPapersController&)> step = {}) {
  auto screen = QKLZQPapersController::instantiate(servicesFor(20011));
  screen->setHomeworkId(homeworkId);
  screen->setHomeworkState(state);
  TourScene scene{std::make_shared<NavigationController>(screen), {}};
  if (step) {
    std::weak_ptr<QKLZQPapersController> weak = screen;
    scene.afterShown = [weak, step](ViewController&) {
      if (auto live = weak.lock()) step(*live);
    };
  }
  return scene;
}

QKL_TOUR_ENTRY("homework_list_teacher", [] { return listScene(20001); });
QKL_TOUR_ENTRY("homework_list_parent", [] { return listScene(20011); });
QKL_TOUR_ENTRY("homework_list_tip", [] { return listScene(20002); });
QKL_TOUR_ENTRY("homework_unchecked", [] { return listScene(20011, true); });
QKL_TOUR_ENTRY("homework_buy_guide", [] { return listScene(20021); });
QKL_TOUR_ENTRY("homework_papers_finished", [] { return papersScene(900, 2); });
QKL_TOUR_ENTRY("homework_papers_adopted", [] { return papersScene(901, 4); });
QKL_TOUR_ENTRY("homework_papers_refused", [] { return papersScene(902, 5); });
QKL_TOUR_ENTRY("homework_papers_turned", [] {
  return papersScene(900, 2, [](QKLZQPapersController& screen) { screen.rotateButton()->click(); });
});
// Runs a popup's fades and moves to their ends, as the picture is taken at once.
void settlePopup(QObject* popup) {
  if (!popup) return;
  for (auto* animation : popup->findChildren<QPropertyAnimation*>()) animation->setCurrentTime(animation->duration());
}

QKL_TOUR_ENTRY("homework_refuse_popup", [] {
  return papersScene(900, 2, [](QKLZQPapersController& screen) {
    screen.refuseAction();
    settlePopup(screen.refuseController());
  });
});
QKL_TOUR_ENTRY("homework_adopt_popup", [] {
  return papersScene(900, 2, [](QKLZQPapersController& screen) {
    screen.adoptAction();
    auto* popup = screen.adoptController();
    if (!popup) return;
    popup->ratingBar()->tapAt(80);
    popup->textView()->setPlainText(QStringLiteral("讲得很清楚，孩子听懂了👍"));
    popup->sameButton()->click();
    // A phone's keyboard of 258 points raises the card above it.
    Keyboard::shared().postWillShow(QRectF(0, 667 - 258, 375, 258));
    settlePopup(popup);
  });
});
QKL_TOUR_ENTRY("homework_appeal", [] {
  return papersScene(900, 2, [](QKLZQPapersController& screen) { screen.appealAction(); });
});
// The appeal with one mark chosen: its icon turned into the complaint icon.
QKL_TOUR_ENTRY("homework_appeal_chosen", [] {
  return papersScene(900, 2, [](QKLZQPapersController& screen) {
    screen.appealAction();
    NavigationController* navigation = screen.navigationController();
    auto appeal = navigation ? std::dynamic_pointer_cast<QKLAnswerFeedbackController>(navigation->topViewController()) : nullptr;
    if (appeal) appeal->tapMark(9001);
  });
});
// A tap on the paper's photo: the photo browser over the papers.
QKL_TOUR_ENTRY("homework_papers_photo_browser", [] {
  return papersScene(900, 2, [](QKLZQPapersController& screen) {
    if (screen.currentPage()) screen.currentPage()->photoButton()->click();
  });
});

TourScene analysesScene(int64_t viewer, devserver::HomeworkService& answering = service()) {
  return TourScene{
      std::make_shared<NavigationController>(QKLLearningAnalysisController::instantiate(servicesFor(viewer, answering))), {}};
}

QKL_TOUR_ENTRY("homework_analyses", [] { return analysesScene(20011); });
QKL_TOUR_ENTRY("homework_analyses_trial", [] { return analysesScene(20002); });
QKL_TOUR_ENTRY("homework_no_analysis", [] { return analysesScene(20002, servicedParent()); });
QKL_TOUR_ENTRY("homework_review_list", [] {
  return TourScene{
      std::make_shared<NavigationController>(QKLHomeworkCheckingListController::instantiate(servicesFor(20011))), {}};
});
QKL_TOUR_ENTRY("homework_review_service_page", [] {
  return TourScene{
      std::make_shared<NavigationController>(QKLHomeworkCheckingListController::instantiate(servicesFor(20002))), {}};
});
QKL_TOUR_ENTRY("homework_submit", [] {
  auto screen = QKLHomeworkCheckingSubmitController::instantiate(servicesFor(20011));
  screen->setRouteValue("selectedSubjectId", RouteValue{int64_t{2}});
  return TourScene{std::make_shared<NavigationController>(screen), {}};
});
QKL_TOUR_ENTRY("homework_explain_feedback", [] {
  auto screen = QKLExplainFeedbackController::instantiate(servicesFor(20011));
  std::vector<std::shared_ptr<ZQReason>> reasons;
  const char* const texts[] = {"讲解看不懂", "讲解有错误", "希望讲得更详细"};
  for (int i = 0; i < 3; ++i) {
    auto reason = std::make_shared<ZQReason>();
    reason->setReasonId(i + 1);
    reason->setContent(std::string(texts[i]));
    reasons.push_back(reason);
  }
  screen->setReasons(reasons);
  std::weak_ptr<QKLExplainFeedbackController> weak = screen;
  return TourScene{std::make_shared<NavigationController>(screen), [weak](ViewController&) {
                     if (auto live = weak.lock()) live->didSelectRow(*live->tableView(), {0, 1});
                   }};
});


// The tutor and analysis pages, their storyboards registered with parent_li's services.
TourScene layoutScene(const std::function<std::shared_ptr<LayoutController>(const HomeworkScreenServices&)>& make) {
  HomeworkScreenServices services = servicesFor(20011);
  registerTutorPages(services);
  return TourScene{std::make_shared<NavigationController>(make(services)), {}};
}

QKL_TOUR_ENTRY("homework_analysis_detail", [] {
  return layoutScene([](const HomeworkScreenServices& services) {
    auto model = std::make_shared<QKLDetailLearningAnalyzeModel>(services);
    model->setAnalysisId(610);
    return LayoutController::instantiateWithStoryboardName(QKLDetailLearningAnalyzeModel::kStoryboard, model);
  });
});
QKL_TOUR_ENTRY("homework_tutor_information", [] {
  return layoutScene([](const HomeworkScreenServices& services) {
    // The record an analysis carries.
    auto reply = std::dynamic_pointer_cast<ZQGetLearningAnalysisRsp>(service().handle("GetLearningAnalysisReq", [] {
      ZQGetLearningAnalysisReq request;
      request.setAnalysisId(609);
      return request.encode();
    }(), 20011)->body);
    auto model = std::make_shared<QKLTeacherInformationModel>();
    if (reply) model->setTeacher(reply->teacher());
    return LayoutController::instantiateWithStoryboardName(QKLTeacherInformationModel::kStoryboard, model);
  });
});
QKL_TOUR_ENTRY("homework_tutor_profile", [] {
  return layoutScene([](const HomeworkScreenServices&) { return LayoutController::instantiateWithLayoutLink(teacherProfileLink(7001)); });
});

}  // namespace
}  // namespace qkl::tour::homework_screens_tour
