#include "homework/screens/QKLZQPapersController.h"

#include <QKeyEvent>

#include "common/screens/PageControl.h"
#include "common/screens/PhotoBrowser.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "foundation/KeyedArchive.h"
#include "homework/QKLHomeworkManager.h"
#include "homework/screens/QKLAnswerFeedbackController.h"
#include "homework/screens/AnnotateImageView.h"
#include "homework/screens/QKLZQPaperController.h"
#include "homework/screens/ReviewPopups.h"
#include "platform/Crypto.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"

namespace qkl {

namespace {

constexpr double kBarHeight = 50;
const QColor kGreen(0x39, 0xb5, 0x4a);

Button* barButton(QWidget* parent, const char* title) {
  auto* button = new Button(parent);
  button->setTitle(title);
  button->setAccessibleName(QString::fromUtf8(title));
  button->setTitleFont(systemFont(15));
  button->setTitleColor(Qt::white);
  return button;
}

std::string percentEncoded(const std::string& base64) {
  std::string out;
  for (char c : base64) {
    if (c == '+') {
      out += "%2B";
    } else if (c == '/') {
      out += "%2F";
    } else if (c == '=') {
      out += "%3D";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::shared_ptr<QKLZQPapersController> QKLZQPapersController::instantiate(HomeworkScreenServices services) {
  return std::shared_ptr<QKLZQPapersController>(new QKLZQPapersController(std::move(services)));
}

QKLZQPapersController::QKLZQPapersController(HomeworkScreenServices services) : services_(std::move(services)) {
  setTitle("批改详情");
}

QKLZQPapersController::~QKLZQPapersController() {
  if (adopt_) adopt_->dismissPopupControllerAnimated(false);
  if (refuse_) refuse_->dismissPopupControllerAnimated(false);
}

void QKLZQPapersController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "homeworkId" && std::holds_alternative<int64_t>(value)) homeworkId_ = std::get<int64_t>(value);
  if (name == "homeworkState" && std::holds_alternative<int64_t>(value)) {
    homeworkState_ = static_cast<int32_t>(std::get<int64_t>(value));
  }
  if (name == "marker" && std::holds_alternative<ArchiveValue>(value)) {
    // Only a mark record is taken; the papers themselves come from the server by its id.
    if (auto mark = archiveDecode<std::shared_ptr<ZQCheckMark>>(std::get<ArchiveValue>(value)); mark && *mark) {
      marker_ = *mark;
    }
  }
}

void QKLZQPapersController::loadView() {
  auto* root = new View;
  root->setBackgroundColor(QColor(0x22, 0x22, 0x22));
  root_ = root;
  pageControl_ = new PageControl(root);
  pageControl_->setNumberOfPages(1);
  pageControl_->setValueChanged([this](int page) { showPage(page); });
  previous_ = barButton(root, "上一张");
  previous_->setTapAction([this] { turnPage(-1); });
  next_ = barButton(root, "下一张");
  next_->setTapAction([this] { turnPage(1); });
  showButton_ = barButton(root, "隐藏批注");
  showButton_->setSelected(true);
  showButton_->setTapAction([this] {
    const bool show = !showButton_->isSelected();
    showButton_->setSelected(show);
    showButton_->setTitle(show ? "隐藏批注" : "显示批注");
    showButton_->setAccessibleName(show ? QStringLiteral("隐藏批注") : QStringLiteral("显示批注"));
    if (page_) page_->setShowMarker(show);
  });
  rotate_ = barButton(root, "旋转");
  rotate_->setTapAction([this] {
    if (page_) page_->rotateRight();
  });
  for (int i = 0; i < 3; ++i) {
    actions_[i] = new Button(root);
    actions_[i]->setTitleFont(systemFont(15));
    actions_[i]->setTitleColor(Qt::white);
    actions_[i]->setTitleColor(QColor(0x99, 0x99, 0x99), ControlState::kDisabled);
    actions_[i]->setBackgroundColor(kGreen);
    actions_[i]->setBackgroundColor(QColor(0x66, 0x66, 0x66), ControlState::kDisabled);
    actions_[i]->setCornerRadius(4);
    actions_[i]->setTapAction([this, i] {
      if (commands_[i]) commands_[i]();
    });
    actions_[i]->hide();
  }
  root->setLayoutBlock([this](View&) { layout(); });
  setView(root);
}

void QKLZQPapersController::layout() {
  if (!root_) return;
  const double w = root_->width();
  const double h = root_->height();
  const double pageBottom = h - 2 * kBarHeight;
  if (page_) page_->setGeometry(QRectF(0, 0, w, pageBottom).toRect());
  pageControl_->setGeometry(QRectF(0, pageBottom - 24, w, 20).toRect());
  pageControl_->raise();
  const double tool = w / 4;
  previous_->setGeometry(QRectF(0, pageBottom, tool, kBarHeight).toRect());
  showButton_->setGeometry(QRectF(tool, pageBottom, tool, kBarHeight).toRect());
  rotate_->setGeometry(QRectF(2 * tool, pageBottom, tool, kBarHeight).toRect());
  next_->setGeometry(QRectF(3 * tool, pageBottom, tool, kBarHeight).toRect());
  std::vector<Button*> shown;
  for (Button* action : actions_) {
    if (!action->isHidden()) shown.push_back(action);
  }
  const double gap = 10;
  const double width = shown.empty() ? 0 : (w - gap * static_cast<double>(shown.size() + 1)) / static_cast<double>(shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    shown[i]->setGeometry(QRectF(gap + static_cast<double>(i) * (width + gap), h - kBarHeight + 7, width, kBarHeight - 14).toRect());
  }
}

void QKLZQPapersController::viewDidLoad() {
  viewModel_ = std::make_shared<QKLZQPapersViewModel>(services_.models);
  viewModel_->setHomeworkId(homeworkId_);
  viewModel_->setMarkerId(marker_ ? marker_->markId() : 0);
  viewModel_->setState(homeworkState_);
  showPage(0);
  showLoading(root_, QStringLiteral("加载中..."));
  subscriptions_ += viewModel_->paperList().values().subscribeNext(
      [this](const std::optional<QKLZQPapersViewModel::Papers>& papers) {
        if (!papers || papers->empty()) return;
        pageControl_->setNumberOfPages(static_cast<int>(papers->size()));
        showPage(0);
        configActionButtons();
      });
  subscriptions_ += viewModel_->hudTips().values().subscribeNext([](const std::optional<std::string>& tip) {
    if (tip) ProgressOverlay::showWithImage("hud_success", QString::fromStdString(*tip));
  });
  subscriptions_ += viewModel_->error().values().subscribeNext([](const std::optional<Error>& error) {
    if (error) ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(*error)));
  });
  subscriptions_ += viewModel_->dismiss().values().subscribeNext([this](const std::optional<bool>& dismiss) {
    if (dismiss && *dismiss) configActionButtons();
  });
  if (services_.models.hub) {
    subscriptions_ += services_.models.hub->explainFeedback().signal().subscribeNext(
        [this](const int64_t& markId) { markFedBack(markId); });
    subscriptions_ += services_.models.hub->answerFeedback().signal().subscribeNext([this](const std::vector<int64_t>& ids) {
      for (int64_t id : ids) markFedBack(id);
      configActionButtons();
    });
  }
  QPointer<View> root = root_;
  auto done = [root] {
    if (root) dismissTip(root);
  };
  if (marker_ && marker_->markId() >= 1) {
    subscriptions_ += viewModel_->getPaper().subscribe([](const auto&) {}, [done](const Error&) { done(); }, done);
  } else {
    subscriptions_ += viewModel_->getPaperList().subscribe([](const auto&) {}, [done](const Error&) { done(); }, done);
  }
  configActionButtons();
}

void QKLZQPapersController::viewDidAppear(bool) { viewModel_->setActive(true); }

void QKLZQPapersController::viewDidDisappear(bool) {
  viewModel_->setActive(false);
  if (page_) page_->stopVoice();
}

int64_t QKLZQPapersController::numberOfPapers() const {
  const auto& papers = viewModel_ ? viewModel_->paperList().value() : std::nullopt;
  return papers ? static_cast<int64_t>(papers->size()) : 0;
}

int64_t QKLZQPapersController::pageIndex() const { return page_ ? page_->pageIndex() : 0; }

Button* QKLZQPapersController::action(int index) const { return index >= 0 && index < 3 ? actions_[index] : nullptr; }

bool QKLZQPapersController::turnPage(int step) {
  const int64_t index = pageIndex() + step;
  if (index < 0 || index >= numberOfPapers()) return false;
  showPage(index);
  return true;
}

void QKLZQPapersController::showPage(int64_t index) {
  if (!root_) return;
  const auto& papers = viewModel_ ? viewModel_->paperList().value() : std::nullopt;
  if (page_ && page_->pageIndex() == index && page_->paper()) return;
  // A page made for the one on screen; the one that leaves goes with its marks.
  auto* page = new QKLZQPaperController(index, services_.models.hub, services_.openURL, root_);
  page->setShowMarker(showButton_->isSelected());
  if (papers && index >= 0 && index < static_cast<int64_t>(papers->size())) {
    page->setPaper((*papers)[static_cast<size_t>(index)]);
    QPointer<QKLZQPaperController> source = page;
    page->setShowImage([this, source](int64_t tapped) {
      if (source) showPhotoBrowser(tapped, source->annotateImageView()->imageView());
    });
  }
  if (page_) {
    page_->stopVoice();
    page_->deleteLater();
  }
  page_ = page;
  page->show();
  page->lower();
  pageControl_->setCurrentPage(static_cast<int>(index));
  previous_->setEnabled(index > 0);
  next_->setEnabled(index + 1 < numberOfPapers());
  layout();
}

void QKLZQPapersController::showPhotoBrowser(int64_t index, ImageView* source) {
  const auto& papers = viewModel_ ? viewModel_->paperList().value() : std::nullopt;
  if (!papers || index < 0 || index >= static_cast<int64_t>(papers->size())) return;
  std::vector<PhotoBrowserPhoto> photos;
  for (const auto& paper : *papers) photos.push_back({paper ? paper->imageURL().value_or("") : std::string(), source});
  browser_ = std::make_shared<PhotoBrowser>(std::move(photos));
  browser_->setCurrentPhotoIndex(index);
  browser_->show(this);
}

bool QKLZQPapersController::hasAppealableMark(const QKLZQPapersViewModel::Papers& papers) {
  for (const auto& paper : papers) {
    if (!paper || !paper->markList()) continue;
    for (const auto& mark : *paper->markList()) {
      if (mark && mark->state() == 1 && mark->isFeedback() == 0) return true;
    }
  }
  return false;
}

void QKLZQPapersController::configActionButtons() {
  for (auto& command : commands_) command = nullptr;
  // The buttons go with the view; a screen whose view is gone has nothing to show.
  if (!root_) return;
  for (Button* action : actions_) {
    if (action) action->hide();
  }
  if (!actions_[0]) return;
  auto show = [this](int slot, const char* title, std::function<void()> command) {
    actions_[slot]->setTitle(title);
    actions_[slot]->setAccessibleName(QString::fromUtf8(title));
    actions_[slot]->setEnabled(true);
    actions_[slot]->show();
    commands_[slot] = std::move(command);
  };
  const auto& papers = viewModel_->paperList().value();
  const bool appealable = papers && hasAppealableMark(*papers);
  if (homeworkId_ <= 0) {
    if (marker_ && marker_->markId() >= 1) {
      const bool open = marker_->isFeedback() <= 0;
      show(0, open ? "讲解反馈" : "已反馈", [this] { explainAction(); });
      actions_[0]->setEnabled(open);
    }
  } else {
    switch (viewModel_->state()) {
      case 0:
      case 1:
        navigationItem()->setRightBarButtonItems({});
        break;
      case 2:
        show(0, "采纳", [this] { adoptAction(); });
        show(1, "拒绝", [this] { refuseAction(); });
        if (appealable) show(2, "错批反馈", [this] { appealAction(); });
        break;
      case 4:
        if (appealable) show(0, "错批反馈", [this] { appealAction(); });
        break;
      case 5:
      case 6:
        show(0, "采纳", [this] { adoptAction(); });
        if (appealable) show(1, "错批反馈", [this] { appealAction(); });
        break;
      default:
        break;
    }
  }
  layout();
}

void QKLZQPapersController::adoptAction() {
  if (adopt_) adopt_->dismissPopupControllerAnimated(false);
  adopt_ = new QKLHomeworkCheckingAdoptController();
  std::weak_ptr<QKLZQPapersViewModel> weak = viewModel_;
  adopt_->setConfirmHandler([this, weak](int32_t rank, const std::string& comment, bool iWantU) {
    auto model = weak.lock();
    if (!model) return;
    const int64_t id = homeworkId_;
    auto hub = services_.models.hub;
    subscriptions_ += model->adoptAnswerWithHomeworkId(id, rank, iWantU, comment.empty() ? std::nullopt : std::optional(comment))
                          .subscribe([](const auto&) {}, [](const Error&) {},
                                     [this, weak, id, hub] {
                                       if (auto live = weak.lock()) live->setState(4);
                                       configActionButtons();
                                       if (hub) hub->answerHasAdopt().sendNext(id);
                                     });
  });
  adopt_->presentPopupControllerAnimated(root_ ? root_->window() : nullptr, true);
}

void QKLZQPapersController::refuseAction() {
  if (refuse_) refuse_->dismissPopupControllerAnimated(false);
  refuse_ = new QKLHomeworkCheckingRefuseController(viewModel_->refuseReasons());
  std::weak_ptr<QKLZQPapersViewModel> weak = viewModel_;
  refuse_->setConfirmHandler([this, weak](const std::string& reason) {
    auto model = weak.lock();
    if (!model) return;
    const int64_t id = model->homeworkId();
    auto hub = services_.models.hub;
    subscriptions_ += model->refuseReview(reason, id).subscribe([](const auto&) {}, [](const Error&) {},
                                                                [this, weak, id, hub] {
                                                                  if (auto live = weak.lock()) live->setState(5);
                                                                  configActionButtons();
                                                                  if (hub) hub->answerHasRefuse().sendNext(id);
                                                                });
  });
  refuse_->presentPopupControllerAnimated(root_ ? root_->window() : nullptr, true);
}

void QKLZQPapersController::appealAction() {
  auto screen = QKLAnswerFeedbackController::instantiate(services_.models);
  const auto& papers = viewModel_->paperList().value();
  if (page_ && papers && page_->pageIndex() >= 0 && page_->pageIndex() < static_cast<int64_t>(papers->size())) {
    screen->setPaper((*papers)[static_cast<size_t>(page_->pageIndex())]);
  }
  screen->setHomeworkId(viewModel_->homeworkId());
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(screen, true);
}

void QKLZQPapersController::explainAction() {
  if (!marker_ || !services_.openURL) return;
  const std::string reasons = base64Encode(archivedDataOf(viewModel_->feedbackReasons()));
  services_.openURL("qkl://explainfeedback?@reasons=" + percentEncoded(reasons) + "&homeworkId=" + std::to_string(homeworkId_) +
                    "&markerId=" + std::to_string(marker_->markId()));
}

void QKLZQPapersController::markFedBack(int64_t markId) {
  if (marker_ && marker_->markId() >= 1) {
    if (marker_->markId() == markId) marker_->setIsFeedback(1);
  } else if (const auto& papers = viewModel_->paperList().value()) {
    bool found = false;
    for (const auto& paper : *papers) {
      if (!paper || !paper->markList() || found) continue;
      for (const auto& mark : *paper->markList()) {
        if (mark && mark->markId() == markId) {
          mark->setIsFeedback(1);
          found = true;
          break;
        }
      }
    }
  }
  configActionButtons();
}

}  // namespace qkl
