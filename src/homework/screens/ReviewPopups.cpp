/*
 * Puts modal cards over a window to collect one decision about a tutor's work: adopt with a
 * rating, or refuse with a reason. A popup's constructor stacks its views into contents_;
 * presenting it applies the theme, measures the stack, centres the card and shows it. Taps change
 * the popup's own state, and the confirming button hands that state to the caller's handler, then
 * starts the dismissal that ends in the popup's deletion. The handler must therefore be set before
 * the user confirms, and a dismissed popup cannot be presented again. The adoption card also
 * follows the keyboard and the edits of its comment.
 */
#include "homework/screens/ReviewPopups.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "common/screens/Keyboard.h"
#include "common/screens/ProgressOverlay.h"
#include "foundation/Utf16.h"
#include "homework/screens/PopRadioButton.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextView.h"

namespace qkl {

namespace {

// The grey draws the dividers and also titles a disabled bar button.
const QColor kRule(0xdd, 0xdd, 0xdd);
const QColor kGreen(0x39, 0xb5, 0x4a);
const QColor kPaleGreen(0x9c, 0xda, 0xa4);
constexpr int kKeyboardMilliseconds = 250;

View* rule(QWidget* parent, const QRect& frame) {
  auto* line = new View(parent);
  line->setBackgroundColor(kRule);
  line->setGeometry(frame);
  return line;
}

PopActionButton* barButton(QWidget* parent, const char* title, const QRect& frame) {
  auto* button = new PopActionButton(parent);
  button->setTitle(title);
  button->setAccessibleName(QString::fromUtf8(title));
  button->setTitleFont(systemFont(15));
  button->setTitleColor(kGreen);
  button->setTitleColor(kPaleGreen, ControlState::kHighlighted);
  button->setTitleColor(kRule, ControlState::kDisabled);
  button->setBackgroundColor(Qt::transparent);
  button->setGeometry(frame);
  return button;
}

}  // namespace

// The handler is looked up at tap time, so it may be set or replaced after construction; without
// one a tap does nothing.
PopActionButton::PopActionButton(QWidget* parent) : Button(parent) {
  setTapAction([this] {
    if (selectionHandler_) selectionHandler_(this);
  });
}

// Both layers hold stars at the same frames, so the lit ones cover the unlit ones exactly. Only
// the width of topView_ decides how many show, as a child widget is clipped to its parent; it
// starts at 0, with none lit.
RatingBar::RatingBar(const QSizeF& size, QWidget* parent) : View(parent), starWidth_(size.width() / 5) {
  resize(size.toSize());
  setBackgroundColor(Qt::white);
  setAccessibleName(QStringLiteral("评价"));
  bottomView_ = new View(this);
  bottomView_->setGeometry(rect());
  topView_ = new View(this);
  topView_->setGeometry(0, 0, 0, 0);
  const double side = starWidth_ * 0.8;
  for (int i = 0; i < 5; ++i) {
    // A star takes 0.8 of its fifth, centred in it: for a bar of 125 x 25 the fifth is 25 and the
    // side 20, so the first star runs from 2.5 to 22.5.
    const QRectF frame(starWidth_ * (i + 0.5) - side / 2, size.height() / 2 - side / 2, side, side);
    auto* unlit = new ImageView(Image::named("star_rate_a"), bottomView_);
    unlit->setGeometry(frame.toRect());
    auto* lit = new ImageView(Image::named("star_rate_b"), topView_);
    lit->setGeometry(frame.toRect());
  }
  // The layers let the mouse through, so that presses and releases reach the bar itself.
  for (QWidget* layer : {static_cast<QWidget*>(bottomView_), static_cast<QWidget*>(topView_)}) {
    layer->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

// At a star width of 25, x = 60 gives k = 2: the lit layer becomes 75 wide, starNumber_ is 2 and
// the handler gets 3. At x = 125, k is 5 and the handler still gets 5. A negative x counts as 0
// and lights the first star.
void RatingBar::tapAt(double x) {
  if (starWidth_ <= 0) return;
  const int k = static_cast<int>(std::trunc(std::max(0.0, x) / starWidth_));
  topView_->setGeometry(QRectF(0, 0, (k + 1) * starWidth_, height()).toRect());
  starNumber_ = std::min(k, 5);
  if (ratingHandler_) ratingHandler_(starNumber_ == 5 ? 5 : starNumber_ + 1);
}

// Accepting the press makes this widget receive the matching release.
void RatingBar::mousePressEvent(QMouseEvent* event) { event->accept(); }

// The release arrives here even when the pointer has left the bar, so a tap that ends outside is
// dropped.
void RatingBar::mouseReleaseEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint())) tapAt(event->position().x());
}

// Stays hidden until presented. The colours set here hold only until applyTheme() runs at
// presentation.
ReviewPopup::ReviewPopup() {
  setBackgroundColor(QColor(0, 0, 0, 178));
  popupView_ = new View(this);
  popupView_->setBackgroundColor(Qt::white);
  hide();
}

Label* ReviewPopup::makeTextLabel(const std::string& text, double fontSize, bool bold, const QColor& color) {
  auto* label = new Label;
  label->setText(text);
  label->setTextFont(bold ? boldSystemFont(fontSize) : systemFont(fontSize));
  label->setTextColor(color);
  label->setTextAlignment(Qt::AlignCenter);
  label->setNumberOfLines(0);
  label->setLineBreakMode(LineBreakMode::kWordWrap);
  return label;
}

// Wires the cancel button to the dismissal but leaves the confirming button's handler to the
// caller. On a card 300 wide, cancel spans 4 to 149, the divider stands at 150 and confirm starts
// at 151.
View* ReviewPopup::makeButtonBar(const char* confirmTitle, PopActionButton** cancel, PopActionButton** confirm) {
  const int w = static_cast<int>(popupWidth());
  auto* bar = new View;
  rule(bar, QRect(0, 0, w, 1));
  *cancel = barButton(bar, "取消", QRect(4, 0, 145, 44));
  rule(bar, QRect(w / 2, 0, 1, 44));
  *confirm = barButton(bar, confirmTitle, QRect(151, 0, 145, 44));
  (*cancel)->setSelectionHandler([this](PopActionButton*) { dismissPopupControllerAnimated(true); });
  return bar;
}

void ReviewPopup::applyTheme() {
  popupView_->setCornerRadius(theme_.cornerRadius);
  popupView_->setBackgroundColor(theme_.backgroundColor);
  setBackgroundColor(theme_.maskType != 0 ? QColor(0, 0, 0, 178) : QColor(Qt::transparent));
}

// Runs y down the stack, adding the padding after each view and taking the last one off at the
// end. Views of 25 and 50 with a padding of 16 end at top + 107, which gives a height of top + 91
// + bottom.
QSizeF ReviewPopup::calculateContentSizeThatFits(const QSizeF& size, bool update) {
  const EdgeInsets& insets = theme_.popupContentInsets;
  const double width = size.width();
  const double contentWidth = width - insets.left - insets.right;
  const QSizeF room(contentWidth, size.height() - insets.top - insets.bottom);
  double y = insets.top;
  double widest = 0;
  for (const Content& content : contents_) {
    QWidget* view = content.view;
    // A view that was destroyed or hidden on its own takes no room and no padding. isVisible()
    // would not do here: it is false for the whole stack while the popup is measured before
    // show().
    if (!view || view->isHidden()) continue;
    QSizeF used;
    if (content.fixed) {
      used = *content.fixed;
      if (update) view->setGeometry(QRectF((width - used.width()) / 2, y, used.width(), used.height()).toRect());
    } else {
      double fitted = 0;
      if (auto* radio = qobject_cast<PopRadioButton*>(view)) {
        fitted = radio->sizeThatFits(room).height();
      } else if (auto* box = dynamic_cast<View*>(view)) {
        fitted = std::ceil(box->sizeThatFits(room).height());
      } else {
        fitted = view->sizeHint().height();
      }
      used = QSizeF(contentWidth, fitted);
      if (update) view->setGeometry(QRectF(insets.left, y, used.width(), used.height()).toRect());
    }
    // The card becomes as wide as its widest view, while views are placed relative to `width`. The
    // button bar, fixed at popupWidth(), is what brings the card to its full width.
    widest = std::max(widest, used.width());
    y += used.height() + theme_.contentVerticalPadding;
  }
  // With no views y is still the top inset, and taking off the padding could go below zero.
  const double height = std::max(0.0, y - theme_.contentVerticalPadding + insets.bottom);
  if (update) popupView_->setGeometry(QRectF(0, 0, widest, height).toRect());
  return QSizeF(widest, height);
}

void ReviewPopup::centrePopup() {
  const double centreY = raisedCentreY_.value_or(height() / 2.0);
  popupView_->move(QPointF((width() - popupView_->width()) / 2.0, centreY - popupView_->height() / 2.0).toPoint());
}

// Repeats the whole placement at each layout pass. A card raised above the keyboard stays raised,
// since centrePopup() reads raisedCentreY_.
void ReviewPopup::layoutSubviews() {
  View::layoutSubviews();
  calculateContentSizeThatFits(QSizeF(popupWidth(), height()), true);
  centrePopup();
}

// The mask takes the window's size before the measuring, which uses height(). Reparenting hides a
// widget, so show() has to come after setParent().
void ReviewPopup::presentPopupControllerAnimated(QWidget* window, bool animated) {
  if (!window || dismissing_) return;
  applyTheme();
  setParent(window);
  setGeometry(window->rect());
  calculateContentSizeThatFits(QSizeF(popupWidth(), height()), true);
  centrePopup();
  raise();
  if (!animated) {
    show();
    return;
  }
  auto* fade = new QGraphicsOpacityEffect(this);
  fade->setOpacity(0);
  setGraphicsEffect(fade);
  show();
  auto* animation = new QPropertyAnimation(fade, "opacity", this);
  animation->setDuration(kFadeMilliseconds);
  animation->setEndValue(1.0);
  // An effect left on the mask would render its text inputs through a pixmap.
  connect(animation, &QPropertyAnimation::finished, this, [this] {
    // A dismissal begun during the fade-in has installed its own effect by now, which must not be
    // removed.
    if (!dismissing_) setGraphicsEffect(nullptr);
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The flag is set first, so further calls during the fade-out return at once and no second removal
// is started.
void ReviewPopup::dismissPopupControllerAnimated(bool animated) {
  if (dismissing_) return;
  dismissing_ = true;
  // This can run inside the handler of one of the popup's own buttons or the signal of its own
  // animation, so deletion waits for the event loop. Holders need a QPointer, as the popup goes
  // away by itself.
  const auto remove = [this] {
    hide();
    setParent(nullptr);
    deleteLater();
  };
  // A popup that is not shown has nothing to fade and is removed at once.
  if (!animated || isHidden()) {
    remove();
    return;
  }
  auto* fade = new QGraphicsOpacityEffect(this);
  fade->setOpacity(1);
  setGraphicsEffect(fade);
  auto* animation = new QPropertyAnimation(fade, "opacity", this);
  animation->setDuration(kFadeMilliseconds);
  animation->setEndValue(0.0);
  connect(animation, &QPropertyAnimation::finished, this, remove);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Taps on the mask do nothing, and do not reach what lies under it.
void ReviewPopup::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

QKLHomeworkCheckingAdoptController::QKLHomeworkCheckingAdoptController() {
  setAccessibleName("采纳并评价");
  const EdgeInsets& insets = theme_.popupContentInsets;
  const double w = popupWidth();
  addContent(makeTextLabel("采纳并评价老师的讲解", 16, true, QColor(0x33, 0x33, 0x33)));

  // The row is as wide as the card, so its label has to add the left inset itself to line up with
  // the other content.
  auto* ratingRow = addContent(new View, QSizeF(w, 25));
  auto* ratingLabel = new Label(std::string("评价:"), ratingRow);
  ratingLabel->setTextFont(systemFont(14));
  ratingLabel->setTextColor(QColor(0x33, 0x33, 0x33));
  ratingLabel->setGeometry(QRectF(insets.left, 0, 42, 25).toRect());
  rating_ = new RatingBar(QSizeF(125, 25), ratingRow);
  // QRect::right() is the last column inside the rectangle, so one more puts the stars directly
  // after the label.
  rating_->move(ratingLabel->geometry().right() + 1, 0);
  rating_->setRatingHandler([this](int stars) { setRating(stars); });

  textView_ = addContent(new TextView, QSizeF(w - insets.left - insets.right, 50));
  textView_->setAccessibleName("评价内容");
  textView_->setStyleSheet("QPlainTextEdit { border: 1px solid #dddddd; border-radius: 4px; background: white; }");
  // The document emits contentsChange before the editor's textChanged, so limitComment() finds the
  // position and length of the edit that triggered it.
  connect(textView_->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
    editPosition_ = position;
    editAdded_ = added;
  });
  connect(textView_, &QPlainTextEdit::textChanged, this, [this] { limitComment(); });
  textView_->installEventFilter(this);

  same_ = addContent(new PopRadioButton);
  same_->setTitle("希望下次还是这位老师讲解");
  same_->setAccessibleName("希望下次还是这位老师讲解");
  // The block flips the button itself and copies the result into isSame_, which confirm() passes
  // on.
  same_->setSelectedBlock([this](PopRadioButton* button) {
    button->setSelected(!button->isSelected());
    isSame_ = button->isSelected();
  });
  addContent(makeTextLabel("采纳之后不可再追问，请先确认您已完全懂了再采纳哦~", 12, false, QColor(0x88, 0x88, 0x88)));
  addContent(makeButtonBar("确定采纳", &cancel_, &confirm_), QSizeF(w, 44));
  confirm_->setSelectionHandler([this](PopActionButton*) { confirm(); });

  // With the popup as context object, these connections to the shared keyboard end when it is
  // destroyed.
  connect(&Keyboard::shared(), &Keyboard::willShow, this, [this](QRectF endFrame) { keyboardWillShow(endFrame); });
  connect(&Keyboard::shared(), &Keyboard::willHide, this, [this] { keyboardWillHide(); });
}

QKLHomeworkCheckingAdoptController::~QKLHomeworkCheckingAdoptController() {
  if (moving_) moving_->stop();
}

// Without a rating the popup stays open and keeps what was entered. The comment may be empty; it
// is read before the dismissal starts.
void QKLHomeworkCheckingAdoptController::confirm() {
  if (rate_ == 0) {
    ProgressOverlay::showWithImage("hud_error", QStringLiteral("请先评价老师的讲解"));
    return;
  }
  if (confirmHandler_) confirmHandler_(rate_, textView_->textString(), isSame_);
  dismissPopupControllerAnimated(true);
}

// While an input method composes, its edit is taken only when the composition starts within the
// limit; the text it commits is cut to the limit like any other edit.
bool QKLHomeworkCheckingAdoptController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == textView_ && event->type() == QEvent::InputMethod && !delivering_) {
    auto* input = static_cast<QInputMethodEvent*>(event);
    const bool composing = !input->preeditString().isEmpty() || !input->commitString().isEmpty();
    // With 30 units in the text, composing at the end is refused, but composing at position 10 is
    // let through and cut afterwards. characterCount() includes the closing paragraph separator,
    // hence the -1.
    if (composing && textView_->textCursor().position() >= kCommentLimit &&
        textView_->document()->characterCount() - 1 >= kCommentLimit) {
      return true;
    }
    // The text view takes the event first; the cut follows once its composition is over.
    delivering_ = true;
    // sendEvent() passes through this filter again; delivering_ lets that inner pass go on to the
    // text view. The outer call then returns true, as the event has already been delivered.
    QCoreApplication::sendEvent(textView_, event);
    delivering_ = false;
    limitComment();
    return true;
  }
  return ReviewPopup::eventFilter(watched, event);
}

// Past the limit, the last edit keeps the whole characters of its inserted text that fit (an
// emoji or a letter with its marks is never split); text already over the limit is cut at the end.
void QKLHomeworkCheckingAdoptController::limitComment() {
  // The cut below changes the text and so fires textChanged again; this stops the recursion.
  if (limiting_) return;
  QTextCursor cursor = textView_->textCursor();
  // Text still being composed is left alone; eventFilter() calls again after each input method
  // event.
  if (!cursor.block().layout()->preeditAreaText().isEmpty()) return;
  const QString text = textView_->toPlainText();
  if (text.size() <= kCommentLimit) return;
  // Example: 5 units pasted at position 10 into 28 make 33, so excess is 3 and at most 2 of the
  // pasted units stay. Units 12 to 15 are removed and the text after them is kept. If the second
  // unit would split a character, kept is 1 and 29 units remain.
  const int excess = static_cast<int>(text.size()) - kCommentLimit;
  limiting_ = true;
  // The edit can absorb the cut only if it inserted at least the excess and its range lies within
  // the text.
  if (editAdded_ >= excess && editPosition_ >= 0 && editPosition_ + editAdded_ <= text.size()) {
    const QString inserted = text.mid(editPosition_, editAdded_);
    // The result is measured again as a QString, because cursor positions count UTF-16 units and
    // not UTF-8 bytes.
    const int kept = static_cast<int>(
        QString::fromStdString(cutToUtf16Limit(inserted.toStdString(), static_cast<size_t>(editAdded_ - excess))).size());
    cursor.setPosition(editPosition_ + kept);
    cursor.setPosition(editPosition_ + editAdded_, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    textView_->setTextCursor(cursor);
  } else {
    textView_->setPlainText(QString::fromStdString(cutToUtf16Limit(text.toStdString(), kCommentLimit)));
    // Replacing the whole text puts the caret at the start, so it is moved back to the end.
    cursor = textView_->textCursor();
    cursor.movePosition(QTextCursor::End);
    textView_->setTextCursor(cursor);
  }
  limiting_ = false;
}

// A keyboard that covers the card raises it to the middle of the mask above the keyboard; a
// desktop's keyboard of height 0 leaves it centred.
void QKLHomeworkCheckingAdoptController::keyboardWillShow(const QRectF& endFrame) {
  if (!theme_.movesAboveKeyboard || isHidden()) return;
  // Brings the keyboard's frame into the mask's coordinates, in which the card's geometry is
  // given.
  const QRectF keyboard = endFrame.translated(-QPointF(pos()));
  const QRectF covered = keyboard.intersected(QRectF(popupView_->geometry()));
  if (covered.height() <= 0) return;
  const double h = keyboard.intersected(QRectF(rect())).height();
  // Example: on a mask 600 high, a keyboard of 250 puts the centre at 175. A card 200 high then
  // moves from top 200 to top 75 and ends at 275, above the keyboard's edge at 350.
  raisedCentreY_ = (height() - h) / 2;
  moveCardTo(*raisedCentreY_);
}

// A card that was not raised is left alone. The value is cleared before the move, so a layout pass
// during the animation also centres the card.
void QKLHomeworkCheckingAdoptController::keyboardWillHide() {
  if (!raisedCentreY_) return;
  raisedCentreY_.reset();
  moveCardTo(height() / 2.0);
}

// Stops a move still running, so that two animations do not both set the position. No start value
// is given, so the card sets off from where it stands.
void QKLHomeworkCheckingAdoptController::moveCardTo(double centreY) {
  if (moving_) moving_->stop();
  auto* animation = new QPropertyAnimation(popupView_, "pos", this);
  animation->setDuration(kKeyboardMilliseconds);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setEndValue(QPointF(popupView_->x(), centreY - popupView_->height() / 2.0).toPoint());
  moving_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Buttons and reasons share their index, and reasons_ is const, so the index captured by a button
// stays valid. The choice goes by button and not by text, so two equal reasons remain separate
// choices.
QKLHomeworkCheckingRefuseController::QKLHomeworkCheckingRefuseController(std::vector<std::string> reasons)
    : reasons_(std::move(reasons)) {
  setAccessibleName("拒绝批改");
  addContent(makeTextLabel("请选择拒绝的理由", 16, true, QColor(0x33, 0x33, 0x33)));
  for (size_t i = 0; i < reasons_.size(); ++i) {
    auto* button = addContent(new PopRadioButton);
    button->setTitle(reasons_[i]);
    button->setAccessibleName(QString::fromStdString(reasons_[i]));
    button->setSelectedBlock([this, i](PopRadioButton* tapped) {
      // Tapping the chosen reason again does not clear it, which keeps one chosen.
      if (tapped->isSelected()) return;
      refuseReason_ = reasons_[i];
      for (PopRadioButton* other : buttons_) other->setSelected(other == tapped);
    });
    buttons_.push_back(button);
  }
  // The first button is selected directly and not through a tap, so its reason has to be stored
  // here too.
  if (!buttons_.empty()) {
    buttons_.front()->setSelected(true);
    refuseReason_ = reasons_.front();
  }
  addContent(makeTextLabel("请确认你对批改结果不满意，恶意拒绝会被记黑名单哦~", 12, false, QColor(0x88, 0x88, 0x88)));
  addContent(makeButtonBar("确定拒绝", &cancel_, &confirm_), QSizeF(popupWidth(), 44));
  // A refusal names its reason: without one offered there is nothing to send.
  confirm_->setEnabled(refuseReason_.has_value());
  confirm_->setSelectionHandler([this](PopActionButton*) {
    if (!refuseReason_) return;
    if (confirmHandler_) confirmHandler_(*refuseReason_);
    dismissPopupControllerAnimated(true);
  });
}

}  // namespace qkl
