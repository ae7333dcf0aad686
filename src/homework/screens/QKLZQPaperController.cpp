#include "homework/screens/QKLZQPaperController.h"

#include <QEvent>
#include <cmath>

#include "common/URLParameters.h"
#include "common/screens/ProgressOverlay.h"
#include "foundation/KeyedArchive.h"
#include "homework/QKLHomeworkManager.h"
#include "homework/ReviewRowModels.h"
#include "homework/screens/AnnotateImageView.h"
#include "homework/screens/Annotation.h"
#include "homework/screens/FullScreenTextView.h"
#include "media/AudioManager.h"
#include "media/AudioPlayer.h"
#include "platform/Crypto.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

namespace qkl {

QKLZQPaperController::QKLZQPaperController(int64_t pageIndex, std::shared_ptr<QKLHomeworkManager> hub,
                                           std::function<void(const std::string& url)> openURL, QWidget* parent)
    : View(parent), pageIndex_(pageIndex), hub_(std::move(hub)), openURL_(std::move(openURL)) {
  setBackgroundColor(QColor::fromRgbF(0.9569f, 0.9569f, 0.9569f));
  photo_ = new AnnotateImageView(this);
  photo_->setAccessibleName(QStringLiteral("批改照片"));
  // The photo itself takes taps (the marks above it take theirs): a clear button over the
  // picture, turned and sized with it.
  photoButton_ = new Button(photo_->imageView());
  photoButton_->setAccessibleName(QStringLiteral("查看大图"));
  photoButton_->show();
  photoButton_->setTapAction([this] {
    if (showImage_ && paper_) showImage_(pageIndex_);
  });
  photo_->imageView()->installEventFilter(this);
  if (hub_) {
    subscriptions_ += hub_->answerFeedback().signal().subscribeNext([this](const std::vector<int64_t>& ids) {
      if (paper_ && paper_->markList()) {
        for (const auto& mark : *paper_->markList()) {
          for (int64_t id : ids) {
            if (mark && mark->markId() == id) mark->setIsFeedback(1);
          }
        }
      }
      buildMarks();
    });
  }
}

QKLZQPaperController::~QKLZQPaperController() { stopVoice(); }

bool QKLZQPaperController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == photo_->imageView() && event->type() == QEvent::Resize) {
    photoButton_->setGeometry(photo_->imageView()->rect());
  }
  return View::eventFilter(watched, event);
}

void QKLZQPaperController::stopVoice() {
  if (auto playing = playing_.lock()) playing->stop();
  playing_.reset();
  if (player_ && player_->playState().value() != AudioPlayer::kStopped) player_->stop();
}

std::shared_ptr<Annotation> QKLZQPaperController::annotationOf(int64_t markId) const {
  auto found = annotations_.find(markId);
  return found == annotations_.end() ? nullptr : found->second.lock();
}

void QKLZQPaperController::setPaper(std::shared_ptr<ZQPaper> paper) {
  paper_ = std::move(paper);
  buildMarks();
}

void QKLZQPaperController::setShowMarker(bool show) {
  showMarker_ = show;
  photo_->setHideAnnotation(!show);
}

void QKLZQPaperController::rotateRight() { photo_->rotateRight(); }

std::optional<std::string> QKLZQPaperController::iconName(const ZQCheckMark& mark) {
  const int16_t state = mark.state();
  if (mark.isFeedback() > 0 && state != 2 && state >= 1 && state <= 5) return std::string("homework_complain");
  switch (state) {
    case 1:
      return std::string("homeworkreview_ticket");
    case 2:
      return std::string("homeworkreview_review");
    case 3:
      return std::string("homework_complain");
    case 4:
      return std::string("homework_audio_3");
    case 5:
      return std::string("homework_text");
    default:
      return std::nullopt;
  }
}

std::string QKLZQPaperController::explanationLink(const std::shared_ptr<ZQCheckMark>& mark) {
  std::string encoded;
  for (char c : base64Encode(archivedDataOf(mark))) {
    if (c == '+') {
      encoded += "%2B";
    } else if (c == '/') {
      encoded += "%2F";
    } else if (c == '=') {
      encoded += "%3D";
    } else {
      encoded += c;
    }
  }
  return "qkl://homeworkpapers?@marker=" + encoded + "&title=" + stringByEncodingURLFormat("错题讲解");
}

void QKLZQPaperController::buildMarks() {
  stopVoice();
  photo_->removeAllAnnotations();
  annotations_.clear();
  if (!paper_) return;
  photo_->setHideAnnotation(!showMarker_);
  if (paper_->markList()) {
    for (const auto& mark : *paper_->markList()) {
      if (!mark || mark->state() == 0) continue;
      const auto icon = iconName(*mark);
      if (!icon) continue;
      // A mark outside the photo or with no real position is not placed.
      if (!mark->position() || !std::isfinite(mark->position()->x()) || !std::isfinite(mark->position()->y())) continue;
      auto annotation = std::make_shared<Annotation>();
      annotation->image = Image::named(*icon);
      if (mark->state() == 4) {
        annotation->images = {Image::named("homework_audio_1"), Image::named("homework_audio_2"),
                              Image::named("homework_audio_3")};
      }
      annotation->position = QPointF(mark->position()->x(), mark->position()->y());
      annotation->showMarker = mark->state() == 4 || mark->state() == 5;
      annotation->number = mark->seqId();
      annotation->title = mark->tag();
      std::weak_ptr<ZQCheckMark> weak = mark;
      annotation->didSelected = [this, weak] {
        if (auto live = weak.lock()) tapMark(live);
      };
      annotations_[mark->markId()] = annotation;
      photo_->addAnnotation(annotation);
    }
  }
  photo_->setImageHeight(static_cast<double>(paper_->height()));
  photo_->setImageWidth(static_cast<double>(paper_->width()));
  photo_->setImageURL(paper_->imageURL().value_or(""));
  setNeedsLayout();
}

void QKLZQPaperController::tapMark(const std::shared_ptr<ZQCheckMark>& mark) {
  if (!mark) return;
  switch (mark->state()) {
    case 2:
      if (openURL_) openURL_(explanationLink(mark));
      break;
    case 4:
      tapVoice(mark);
      break;
    case 5:
      if (mark->content() && !mark->content()->empty()) FullScreenTextView::showText(*mark->content(), window());
      break;
    default:
      break;
  }
}

void QKLZQPaperController::tapVoice(const std::shared_ptr<ZQCheckMark>& mark) {
  auto annotation = annotationOf(mark->markId());
  if (!annotation) return;
  if (annotation->isPlaying()) {
    stopVoice();
    return;
  }
  // Voices of review records come from the service, never from a file a record names.
  const std::string url = mark->audioURL().value_or("");
  auto audio = AudioManager::shared();
  if (!isReviewVoiceURL(url) || !audio) return;
  if (!player_) {
    player_ = std::make_shared<AudioPlayer>(audio);
    // The animation of the mark bound to the player follows its state: fetching or playing
    // animates, anything else ends it, and a failed fetch says so.
    playObservation_ += player_->playState().changes().subscribeNext([this](const int64_t& state) {
      auto playing = playing_.lock();
      if (state == AudioPlayer::kDownloading || state == AudioPlayer::kPlaying) {
        if (playing && !playing->isPlaying()) playing->play();
        return;
      }
      if (playing) playing->stop();
      if (state == AudioPlayer::kDownloadFailed) ProgressOverlay::showWithImage("hud_error", QStringLiteral("语音加载失败"));
    });
  }
  if (auto playing = playing_.lock()) playing->stop();
  playing_.reset();
  player_->setUrl(url);
  playing_ = annotation;
  player_->play();
  const int64_t state = player_->playState().value();
  if (state == AudioPlayer::kDownloading || state == AudioPlayer::kPlaying) annotation->play();
}

void QKLZQPaperController::layoutSubviews() {
  View::layoutSubviews();
  photo_->setGeometry(rect());
}

}  // namespace qkl
