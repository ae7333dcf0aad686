/*
 * Shows a paper's photo with an icon for each mark that can be drawn, lets the user choose marks
 * to appeal and sends the chosen ids. viewDidLoad copies the non-null marks into markerList_ and
 * records what it draws in drawn_; tapMark then moves ids in and out of chosen_ and swaps the
 * icons, and submit reads the choice back through chosenIds. Tips, errors and the closing of the
 * screen come back from the view model's signals, not from submit itself. The paper and homework
 * id must be set before the view loads.
 */
#include "homework/screens/QKLAnswerFeedbackController.h"

#include <QPointF>
#include <cmath>

#include "common/screens/BarTextButton.h"
#include "common/screens/ProgressOverlay.h"
#include "foundation/ErrorReason.h"
#include "homework/screens/AnnotateImageView.h"
#include "homework/screens/Annotation.h"
#include "homework/screens/AnnotationView.h"
#include "homework/screens/ZQMarker.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/View.h"

namespace qkl {

namespace {

constexpr const char* kChosenIcon = "homework_complain";

}  // namespace

std::shared_ptr<QKLAnswerFeedbackController> QKLAnswerFeedbackController::instantiate(HomeworkServices services) {
  return std::shared_ptr<QKLAnswerFeedbackController>(new QKLAnswerFeedbackController(std::move(services)));
}

QKLAnswerFeedbackController::QKLAnswerFeedbackController(HomeworkServices services) : services_(std::move(services)) {
  setTitle("错批反馈");
}

QKLAnswerFeedbackController::~QKLAnswerFeedbackController() = default;

// The order of the tests matters. State 0 is never drawn, even with feedback. Feedback of 1 or
// more then overrides the state's own icon, except for state 2: state 1 with feedback 1 gives the
// complaint icon, state 2 with feedback 1 still gives the review icon.
std::optional<std::string> QKLAnswerFeedbackController::iconName(const ZQCheckMark& mark) {
  const int16_t state = mark.state();
  if (state == 0) return std::nullopt;
  if (mark.isFeedback() >= 1 && state != 2) return std::string(kChosenIcon);
  switch (state) {
    case 1:
      return std::string("homeworkreview_ticket");
    case 2:
      return std::string("homeworkreview_review");
    case 3:
      return std::string("homework_complain");
    case 4:
      return std::string("homework_audio");
    case 5:
      return std::string("homework_text");
    default:
      return std::nullopt;
  }
}

void QKLAnswerFeedbackController::loadView() {
  auto* root = new View;
  root->setBackgroundColor(QColor::fromRgbF(0.9569f, 0.9569f, 0.9569f));
  photo_ = new AnnotateImageView(root);
  photo_->setAccessibleName(QStringLiteral("批改照片"));
  root->setLayoutBlock([this](View& view) { photo_->setGeometry(view.rect()); });
  setView(root);
}

void QKLAnswerFeedbackController::viewDidLoad() {
  // Created here, so viewModel() is null until the view has loaded; the appearance callbacks use
  // it without a check.
  viewModel_ = std::make_shared<QKLAnswerFeedbackViewModel>(services_);
  if (paper_ && paper_->markList()) {
    for (const auto& mark : *paper_->markList()) {
      if (mark) markerList_.push_back(mark);
    }
  }
  submitItem_ = barTextButtonItems("提交", 16, [this] { submit(); }).back();
  navigationItem()->setRightBarButtonItems({submitItem_});

  if (paper_) {
    for (const auto& mark : markerList_) {
      const auto icon = iconName(*mark);
      if (!icon) continue;
      // A mark with no real position is not placed.
      if (!mark->position() || !std::isfinite(mark->position()->x()) || !std::isfinite(mark->position()->y())) continue;
      auto annotation = std::make_shared<Annotation>();
      annotation->image = Image::named(*icon);
      if (mark->state() == 4) {
        annotation->images = {Image::named("homework_audio_1"), Image::named("homework_audio_2"),
                              Image::named("homework_audio_3")};
      }
      // The position is copied as it is on the mark; the photo gets the paper's height and width
      // below.
      annotation->position = QPointF(mark->position()->x(), mark->position()->y());
      // The tap closure holds the id, not the mark, and tapMark looks both the drawing and the
      // mark up again.
      const int64_t id = mark->markId();
      annotation->didSelected = [this, id] { tapMark(id); };
      // The icon name is kept beside the annotation so that undoing a choice can restore it. For a
      // mark appealed before, that first icon is already the complaint icon.
      drawn_[id] = Drawn{annotation, *icon};
      photo_->addAnnotation(annotation);
      if (annotation->view) {
        annotation->view->setAccessibleName(QStringLiteral("第%1处批改").arg(mark->seqId()));
      }
    }
    photo_->setImageHeight(static_cast<double>(paper_->height()));
    photo_->setImageWidth(static_cast<double>(paper_->width()));
    photo_->setImageURL(paper_->imageURL().value_or(""));
  }

  subscriptions_ += viewModel_->hudTips().values().subscribeNext([](const std::optional<std::string>& tip) {
    if (tip) ProgressOverlay::showWithImage("hud_success", QString::fromStdString(*tip));
  });
  subscriptions_ += viewModel_->error().values().subscribeNext([](const std::optional<Error>& error) {
    if (error) ProgressOverlay::showWithImage("hud_error", QString::fromStdString(errorMessage(*error)));
  });
  // An empty value or false leaves the screen open; only a true value closes it.
  subscriptions_ += viewModel_->dismiss().values().subscribeNext([this](const std::optional<bool>& dismiss) {
    if (dismiss && *dismiss) close();
  });
}

void QKLAnswerFeedbackController::viewDidAppear(bool) { viewModel_->setActive(true); }

void QKLAnswerFeedbackController::viewDidDisappear(bool) { viewModel_->setActive(false); }

std::shared_ptr<Annotation> QKLAnswerFeedbackController::annotationOf(int64_t markId) const {
  auto found = drawn_.find(markId);
  return found == drawn_.end() ? nullptr : found->second.annotation;
}

// Only the two branches that change an icon reach the redraw at the end; the others return first.
// An id that was not drawn is ignored, so a mark without an icon cannot be chosen.
void QKLAnswerFeedbackController::tapMark(int64_t markId) {
  auto found = drawn_.find(markId);
  if (found == drawn_.end()) return;
  std::shared_ptr<ZQCheckMark> mark;
  // The loop runs to the end, so with a repeated id the last mark decides.
  for (const auto& m : markerList_) {
    if (m->markId() == markId) mark = m;
  }
  if (!mark) return;
  Drawn& drawn = found->second;
  // Tested before the state, so a chosen mark can be given up whatever its state is by then.
  if (chosen_.count(markId)) {
    chosen_.erase(markId);
    drawn.annotation->image = Image::named(drawn.firstIcon);
  } else if (mark->state() == 1) {
    // A mark appealed before may be chosen again.
    chosen_.insert(markId);
    drawn.annotation->image = Image::named(kChosenIcon);
  } else if (mark->state() == 2) {
    ProgressOverlay::showTip(QString::fromUtf8(kExplainedText));
    return;
  } else {
    return;
  }
  photo_->updateAnnotattion(drawn.annotation);
}

// Walks the marks instead of returning the set, which would sort by id: with marks 30 and 12 on
// the paper in that order and both chosen, the result is 30, 12.
std::vector<int64_t> QKLAnswerFeedbackController::chosenIds() const {
  std::vector<int64_t> ids;
  for (const auto& mark : markerList_) {
    if (chosen_.count(mark->markId())) ids.push_back(mark->markId());
  }
  return ids;
}

void QKLAnswerFeedbackController::submit() {
  if (sending_) return;
  const std::vector<int64_t> ids = chosenIds();
  if (ids.empty()) {
    ProgressOverlay::showTip(QString::fromUtf8(kNoneChosenText));
    return;
  }
  // Set before the request starts, so a second tap during sending returns at the top.
  sending_ = true;
  submitItem_->enabled = false;
  // Changing the item's field alone does not inform the bar, so the same item is handed over
  // again, here and after a failure.
  navigationItem()->setRightBarButtonItems({submitItem_});
  // A sent appeal closes the screen, which sends nothing more; a failed one may be sent again.
  std::weak_ptr<bool> alive = alive_;
  // Success is not handled here: sending_ stays true and the button stays disabled until the
  // dismiss signal closes the screen.
  subscriptions_ += viewModel_->postAppealReview(homeworkId_, ids)
                        .subscribe([](const auto&) {}, [this, alive](const Error&) {
                          if (alive.expired()) return;
                          sending_ = false;
                          submitItem_->enabled = true;
                          navigationItem()->setRightBarButtonItems({submitItem_});
                        });
}

// Pops only while this screen is on top, since otherwise the pop would remove another screen. Off
// the top it is dismissed if it was presented; in the remaining case nothing happens.
void QKLAnswerFeedbackController::close() {
  NavigationController* navigation = navigationController();
  if (navigation && navigation->topViewController().get() == this) {
    navigation->popViewController(true);
  } else if (presentingViewController()) {
    dismissViewController(true);
  }
}

}  // namespace qkl
