#ifndef QKL_HOMEWORK_SCREENS_QKLZQPAPERCONTROLLER_H_
#define QKL_HOMEWORK_SCREENS_QKLZQPAPERCONTROLLER_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Disposable.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/View.h"

namespace qkl {

class AnnotateImageView;
class Annotation;
class AudioPlayer;
class Button;
class QKLHomeworkManager;

// One page of the papers screen: a reviewed photo with one mark per mark of the paper. A tap on
// an explanation mark opens its explanation through `openURL`, a text mark shows its text full
// screen, a voice mark plays or stops the tutor's voice (web addresses only) through the shared
// audio manager, animating while it plays; an appeal announced by the hub shows the appealed
// marks with the complaint icon. A tap on the photo elsewhere calls `showImage` with the page's
// index (the papers screen opens the photo browser). A page that goes stops its voice.
// Main thread only.
class QKLZQPaperController : public View {
  Q_OBJECT

 public:
  QKLZQPaperController(int64_t pageIndex, std::shared_ptr<QKLHomeworkManager> hub,
                       std::function<void(const std::string& url)> openURL, QWidget* parent = nullptr);
  ~QKLZQPaperController() override;

  int64_t pageIndex() const { return pageIndex_; }
  const std::shared_ptr<ZQPaper>& paper() const { return paper_; }
  // Builds the marks of `paper`.
  void setPaper(std::shared_ptr<ZQPaper> paper);
  void setShowImage(std::function<void(int64_t pageIndex)> block) { showImage_ = std::move(block); }
  // The clear button over the photo that calls `showImage`.
  Button* photoButton() const { return photoButton_; }
  bool showMarker() const { return showMarker_; }
  void setShowMarker(bool show);
  void rotateRight();
  AnnotateImageView* annotateImageView() const { return photo_; }

  // The icon of a mark: none for kinds without one; appealed marks other than explanations show
  // the complaint icon.
  static std::optional<std::string> iconName(const ZQCheckMark& mark);
  // The link that opens the explanation of `mark`.
  static std::string explanationLink(const std::shared_ptr<ZQCheckMark>& mark);

  // Runs what a tap on `mark` does.
  void tapMark(const std::shared_ptr<ZQCheckMark>& mark);
  // The voice player, made at the first tap on a voice mark.
  const std::shared_ptr<AudioPlayer>& player() const { return player_; }
  // The mark of `markId` on the photo, nullptr when none.
  std::shared_ptr<Annotation> annotationOf(int64_t markId) const;
  // Stops the page's voice, if it plays.
  void stopVoice();

 protected:
  void layoutSubviews() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMarks();
  void tapVoice(const std::shared_ptr<ZQCheckMark>& mark);

  const int64_t pageIndex_;
  std::shared_ptr<QKLHomeworkManager> hub_;
  std::function<void(const std::string&)> openURL_;
  std::shared_ptr<ZQPaper> paper_;
  std::function<void(int64_t)> showImage_;
  bool showMarker_ = true;
  AnnotateImageView* photo_;
  Button* photoButton_;
  std::map<int64_t, std::weak_ptr<Annotation>> annotations_;  // by mark id
  std::shared_ptr<AudioPlayer> player_;
  std::weak_ptr<Annotation> playing_;
  ScopedDisposable playObservation_;
  ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLZQPAPERCONTROLLER_H_
