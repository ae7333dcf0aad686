/*
 * Holds three child pages in one view, all of them filling it, and shows one by raising it above
 * the others. The show methods first hand the page its service data and reload it, then bring it
 * forward. The chosen page is also kept in page_, so a choice made while loadView is still adding
 * the children is not lost.
 */
#include "homework/screens/QKLLearningAnalysisController.h"

#include "homework/screens/QKLGradeAnalyzeController.h"
#include "homework/screens/QKLNoAnalysisController.h"
#include "homework/screens/QKLNotPayedController.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/View.h"

namespace qkl {

std::shared_ptr<QKLLearningAnalysisController> QKLLearningAnalysisController::instantiate(
    HomeworkScreenServices services) {
  return std::shared_ptr<QKLLearningAnalysisController>(new QKLLearningAnalysisController(std::move(services)));
}

QKLLearningAnalysisController::QKLLearningAnalysisController(HomeworkScreenServices services)
    : services_(std::move(services)) {
  setTitle("学情分析");
}

QKLLearningAnalysisController::~QKLLearningAnalysisController() {
  // The page is shared and may live longer than this container, so its pointer back is cleared. It
  // is null if the view was never loaded.
  if (content_) content_->setContainer(nullptr);
}

void QKLLearningAnalysisController::loadView() {
  auto* root = new View;
  root->setBackgroundColor(Qt::white);
  setView(root);
  // All three pages exist and the container is set before any child's view is loaded, because
  // loading the list may call a show method at once, and these dereference the pages.
  empty_ = QKLNoAnalysisController::instantiate(services_);
  introduce_ = QKLNotPayedController::instantiate(services_);
  content_ = QKLGradeAnalyzeController::instantiate(services_);
  content_->setContainer(this);
  for (const std::shared_ptr<ViewController>& child :
       {std::shared_ptr<ViewController>(empty_), std::shared_ptr<ViewController>(introduce_),
        std::shared_ptr<ViewController>(content_)}) {
    addChildViewController(child);
    child->view()->setParent(root);
    child->view()->show();
  }
  // The list's first fetch may already have chosen a page while the children were being added.
  switch (page_) {
    case Page::kContent: content_->view()->raise(); break;
    case Page::kEmpty: empty_->view()->raise(); break;
    case Page::kIntroduce: introduce_->view()->raise(); break;
  }
  root->setLayoutBlock([this](View& view) {
    for (ViewController* child : {static_cast<ViewController*>(empty_.get()), static_cast<ViewController*>(introduce_.get()),
                                  static_cast<ViewController*>(content_.get())}) {
      child->view()->setGeometry(view.rect());
    }
  });
}

void QKLLearningAnalysisController::bringToFront(ViewController& child, Page page) {
  page_ = page;
  child.view()->raise();
}

// Without a status the page gets service number 0. The number is set before reload, which writes
// it into the text.
void QKLLearningAnalysisController::showEmtpy(const std::shared_ptr<ZQServiceStatus>& status) {
  empty_->setServiceNum(status ? status->zorvanId() : 0);
  empty_->reload();
  bringToFront(*empty_, Page::kEmpty);
}

void QKLLearningAnalysisController::showIntroduce(const std::shared_ptr<ZQServiceStatus>& status) {
  introduce_->setServiceStatus(status);
  introduce_->reload();
  bringToFront(*introduce_, Page::kIntroduce);
}

void QKLLearningAnalysisController::showContent() { bringToFront(*content_, Page::kContent); }

}  // namespace qkl
