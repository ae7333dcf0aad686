#ifndef QKL_HOMEWORK_SCREENS_REVIEWPOPUPS_H_
#define QKL_HOMEWORK_SCREENS_REVIEWPOPUPS_H_

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/Button.h"
#include "ui/Geometry.h"
#include "ui/View.h"

class QPropertyAnimation;

namespace qkl {

class ImageView;
class Label;
class PopRadioButton;
class TextView;

// The look of the review popups.
struct PopupTheme {
  QColor backgroundColor = Qt::white;
  double cornerRadius = 4;
  EdgeInsets popupContentInsets{13.5, 16, 0, 16};
  // 0: a clear mask; any other value: black at alpha 0.7.
  int maskType = 1;
  double contentVerticalPadding = 16;
  double maxPopupWidth = 300;
  bool movesAboveKeyboard = true;

  static PopupTheme defaultTheme() { return PopupTheme{}; }
};

// A button of the popups' button bar: a finished tap runs its selection handler with itself.
class PopActionButton : public Button {
  Q_OBJECT

 public:
  explicit PopActionButton(QWidget* parent = nullptr);
  void setSelectionHandler(std::function<void(PopActionButton*)> handler) { selectionHandler_ = std::move(handler); }

 private:
  std::function<void(PopActionButton*)> selectionHandler_;
};

// Five stars over one another in two layers: the unlit ones, and the lit ones clipped to the
// stars up to the last tapped. A tap on the n-th star (from 1) reports n; one past the last
// reports 5. Dragging stays off.
class RatingBar : public View {
  Q_OBJECT

 public:
  // The stars are laid out for `size`, one fifth of its width each.
  explicit RatingBar(const QSizeF& size, QWidget* parent = nullptr);

  double starWidth() const { return starWidth_; }
  // The index of the last lit star after a tap, 0 to 5.
  int starNumber() const { return starNumber_; }
  bool panEnable() const { return false; }
  // Told the number of stars after each tap.
  void setRatingHandler(std::function<void(int stars)> handler) { ratingHandler_ = std::move(handler); }
  View* bottomView() const { return bottomView_; }
  View* topView() const { return topView_; }

  // What a tap at `x` of the bar does.
  void tapAt(double x);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double starWidth_;
  int starNumber_ = 0;
  View* bottomView_;
  View* topView_;
  std::function<void(int)> ratingHandler_;
};

// A white card over a mask covering the whole window, its content stacked from the top: each
// view without a size takes the content width and the height it asks for; one with a size keeps
// it, centred. Presenting fades the mask in, dismissing fades it out and removes it from the
// window (the popup then deletes itself). Taps on the mask do nothing.
// Main thread only.
class ReviewPopup : public View {
  Q_OBJECT

 public:
  static constexpr int kFadeMilliseconds = 300;

  void presentPopupControllerAnimated(QWidget* window, bool animated);
  void dismissPopupControllerAnimated(bool animated);
  View* popupView() const { return popupView_; }
  const PopupTheme& theme() const { return theme_; }
  double popupWidth() const { return theme_.maxPopupWidth; }
  // The stacked size for a card `size.width()` wide; places the views and sizes the card when
  // `update`.
  QSizeF calculateContentSizeThatFits(const QSizeF& size, bool update);

 protected:
  ReviewPopup();
  // Adds a view to the card, below the ones added before.
  // `fixed`: the size it keeps (centred); none: the content width and the height it asks for.
  template <class T>
  T* addContent(T* view, std::optional<QSizeF> fixed = std::nullopt) {
    view->setParent(popupView_);
    contents_.push_back(Content{view, fixed});
    return view;
  }
  // The bar of "取消" and the confirming button across the card's bottom.
  View* makeButtonBar(const char* confirmTitle, PopActionButton** cancel, PopActionButton** confirm);
  Label* makeTextLabel(const std::string& text, double fontSize, bool bold, const QColor& color);
  void applyTheme();
  void centrePopup();
  void layoutSubviews() override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  PopupTheme theme_ = PopupTheme::defaultTheme();
  View* popupView_;
  struct Content {
    QPointer<QWidget> view;
    std::optional<QSizeF> fixed;
  };
  std::vector<Content> contents_;
  bool dismissing_ = false;
  // Where the card stands above a keyboard that covers it; none: centred on the mask.
  std::optional<double> raisedCentreY_;
};

// The adoption popup: the rating of the tutor's explanation (required), a comment of at most 30
// UTF-16 units cut at character boundaries, and whether the parent wants the same tutor again.
// The card rises above a keyboard that covers it.
class QKLHomeworkCheckingAdoptController : public ReviewPopup {
  Q_OBJECT

 public:
  static constexpr int kCommentLimit = 30;
  using ConfirmHandler = std::function<void(int32_t rate, const std::string& comment, bool isSame)>;

  QKLHomeworkCheckingAdoptController();
  ~QKLHomeworkCheckingAdoptController() override;
  void setConfirmHandler(ConfirmHandler handler) { confirmHandler_ = std::move(handler); }

  // 0 until a star is tapped, then 1 to 5.
  int32_t rate() const { return rate_; }
  void setRating(int stars) { rate_ = stars; }
  bool isSame() const { return isSame_; }
  RatingBar* ratingBar() const { return rating_; }
  TextView* textView() const { return textView_; }
  PopRadioButton* sameButton() const { return same_; }
  PopActionButton* cancelButton() const { return cancel_; }
  PopActionButton* confirmButton() const { return confirm_; }
  void confirm();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void keyboardWillShow(const QRectF& endFrame);
  void keyboardWillHide();
  // Moves the card's centre to `centreY`, its x kept.
  void moveCardTo(double centreY);
  void limitComment();

  int32_t rate_ = 0;
  bool isSame_ = false;
  RatingBar* rating_;
  TextView* textView_;
  PopRadioButton* same_;
  PopActionButton* cancel_;
  PopActionButton* confirm_;
  ConfirmHandler confirmHandler_;
  bool limiting_ = false;
  bool delivering_ = false;
  // The last edit of the comment: where, and how many units it inserted.
  int editPosition_ = 0;
  int editAdded_ = 0;
  QPointer<QPropertyAnimation> moving_;
};

// The refusal popup: one radio button per offered reason, the first chosen at first, exactly one
// chosen while there are any; without reasons "确定拒绝" stays disabled, since a refusal names
// its reason.
class QKLHomeworkCheckingRefuseController : public ReviewPopup {
  Q_OBJECT

 public:
  explicit QKLHomeworkCheckingRefuseController(std::vector<std::string> reasons);
  void setConfirmHandler(std::function<void(const std::string& reason)> handler) { confirmHandler_ = std::move(handler); }

  const std::optional<std::string>& refuseReason() const { return refuseReason_; }
  const std::vector<PopRadioButton*>& radioButtons() const { return buttons_; }
  PopActionButton* cancelButton() const { return cancel_; }
  PopActionButton* confirmButton() const { return confirm_; }

 private:
  const std::vector<std::string> reasons_;
  std::optional<std::string> refuseReason_;
  std::vector<PopRadioButton*> buttons_;
  PopActionButton* cancel_;
  PopActionButton* confirm_;
  std::function<void(const std::string&)> confirmHandler_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_REVIEWPOPUPS_H_
