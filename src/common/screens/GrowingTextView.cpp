/*
 * Wraps a text view so that its height follows the text, its edits are put to a delegate, and its
 * focus is announced as a keyboard showing or hiding. A text change leads to a new fitting height,
 * which the delegate hears of before the resize. Focus can arrive through a call or through an
 * event seen by the filter; both share one first-responder flag, so that a change is posted once.
 * A custom input view is placed at the bottom of the window and its frame is posted as the
 * keyboard's.
 */
#include "common/screens/GrowingTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>

#include "common/screens/Keyboard.h"

namespace qkl {
namespace {
constexpr double kVerticalPadding = 12;
}  // namespace

GrowingTextView::GrowingTextView(QWidget* parent) : View(parent), textView_(new TextView(this)) {
  textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textView_->installEventFilter(this);
  textView_->setShouldChangeText([this](int location, int length, const QString& replacement) {
    // While `asked_` is set, the delegate has already allowed this very change and must not be
    // asked a second time.
    if (asked_ || !delegate_) return true;
    return delegate_->shouldChangeText(*this, location, length, replacement);
  });
  textView_->setShouldReturn([this](TextView&) {
    const QTextCursor cursor = textView_->textCursor();
    const int location = cursor.selectionStart();
    const int length = cursor.selectionEnd() - location;
    if (delegate_ && !delegate_->shouldChangeText(*this, location, length, QStringLiteral("\n"))) return false;
    asked_ = true;
    textView_->textCursor().insertText(QStringLiteral("\n"));
    asked_ = false;
    // False in either case: the line break was refused, or it has been inserted above and a second
    // one must not follow.
    return false;
  });
  connect(textView_, &QPlainTextEdit::textChanged, this, [this] { refreshHeight(); });
  resize(width(), static_cast<int>(minHeight_));
}

// The input view may have been reparented to the window, so it would not go with this view's
// children. If the window has deleted it already, the QPointer is null and the delete does
// nothing.
GrowingTextView::~GrowingTextView() {
  textView_->removeEventFilter(this);
  delete inputView_.data();
}

void GrowingTextView::setText(const std::string& text) {
  textView_->setTextString(text);
  refreshHeight();
}

void GrowingTextView::setMinHeight(double height) {
  minHeight_ = height;
  refreshHeight();
}

void GrowingTextView::setMaxNumberOfLines(int lines) {
  // At least 1, as the clamp in fittingHeight() needs its upper limit not below its lower one.
  maxLines_ = std::max(lines, 1);
  refreshHeight();
}

// Counts the wrapped lines by laying out each paragraph anew at the present width. With a line
// spacing of 17, a minimum of 34 and 5 lines at most, one line needs 29 and gets 34, three get 63,
// and eight are held to five and get 97.
double GrowingTextView::fittingHeight() const {
  const double lineHeight = QFontMetricsF(textView_->font()).lineSpacing();
  const double textWidth = std::max(1.0, static_cast<double>(width()) - 2 * textView_->document()->documentMargin());
  int lines = 0;
  for (QTextBlock block = textView_->document()->begin(); block.isValid(); block = block.next()) {
    QTextLayout layout(block.text(), textView_->font());
    layout.beginLayout();
    int blockLines = 0;
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      // The width decides where this line breaks, so it must be set before the next line is
      // created.
      line.setLineWidth(textWidth);
      ++blockLines;
    }
    layout.endLayout();
    // An empty paragraph still takes up a line.
    lines += std::max(blockLines, 1);
  }
  lines = std::clamp(lines, 1, maxLines_);
  return std::max(minHeight_, lines * lineHeight + kVerticalPadding);
}

void GrowingTextView::refreshHeight() {
  const double height = fittingHeight();
  // Widget heights are whole numbers, so a fitting height of 63.4 counts as unchanged at 63, and
  // the delegate isn't told.
  if (static_cast<int>(height) == this->height()) return;
  if (delegate_) delegate_->willChangeHeight(*this, height);
  resize(width(), static_cast<int>(height));
}

void GrowingTextView::layoutSubviews() { textView_->setGeometry(rect()); }

void GrowingTextView::setInputView(QWidget* view) {
  if (inputView_ == view) return;
  if (inputView_) inputView_->deleteLater();
  inputView_ = view;
  if (view) view->hide();
}

void GrowingTextView::reloadInputViews() {
  // A view that is still the current one stays visible, which avoids a flicker; postKeyboardShow()
  // then records it as shown again.
  if (shownInputView_ && shownInputView_ != inputView_) shownInputView_->hide();
  shownInputView_ = nullptr;
  if (firstResponder_) postKeyboardShow();
}

bool GrowingTextView::becomeFirstResponder() {
  textView_->setFocus(Qt::OtherFocusReason);
  // setFocus() may already have brought a FocusIn to eventFilter(), which sets the flag and posts.
  // Without that event, the flag is set and the notification posted here.
  if (!firstResponder_) {
    firstResponder_ = true;
    postKeyboardShow();
  }
  return true;
}

void GrowingTextView::resignFirstResponder() {
  if (!firstResponder_) return;
  // Cleared before the focus is given up, so that the FocusOut this causes finds nothing left to
  // resign.
  firstResponder_ = false;
  if (shownInputView_) shownInputView_->hide();
  shownInputView_ = nullptr;
  if (textView_->hasFocus()) textView_->clearFocus();
  Keyboard::shared().postWillHide();
}

bool GrowingTextView::insertTextAtCursor(const QString& text) {
  if (!delegate_) return false;
  const QTextCursor cursor = textView_->textCursor();
  const int location = cursor.selectionStart();
  if (!delegate_->shouldChangeText(*this, location, cursor.selectionEnd() - location, text)) return false;
  asked_ = true;
  textView_->textCursor().insertText(text);
  asked_ = false;
  return true;
}

void GrowingTextView::placeInputView() {
  QWidget* host = window();
  if (!inputView_ || !host) return;
  inputView_->setParent(host);
  // The input view keeps its own height and takes the window's width: 216 high in a window of 600,
  // it starts at 384.
  const int h = inputView_->height();
  inputView_->setGeometry(0, host->height() - h, host->width(), h);
  // setParent() hides a widget, so it has to be shown again each time.
  inputView_->show();
  inputView_->raise();
  shownInputView_ = inputView_;
}

void GrowingTextView::postKeyboardShow() {
  QWidget* host = window();
  if (inputView_) {
    placeInputView();
    Keyboard::shared().postWillShow(QRectF(inputView_->geometry()));
  } else if (host) {
    // Without an input view the posted frame has no height and lies at the window's bottom edge,
    // so it covers nothing.
    Keyboard::shared().postWillShow(QRectF(0, host->height(), host->width(), 0));
  }
}

bool GrowingTextView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == textView_) {
    // Focus that came without becomeFirstResponder(), such as by a click into the text, is
    // announced here.
    if (event->type() == QEvent::FocusIn && !firstResponder_) {
      firstResponder_ = true;
      postKeyboardShow();
    } else if (event->type() == QEvent::FocusOut && firstResponder_) {
      // Focus that moves to a window of its own (an alert) or to the input view keeps the
      // keyboard; a click elsewhere in the screen puts it away.
      auto* focus = static_cast<QFocusEvent*>(event);
      if (focus->reason() == Qt::MouseFocusReason) resignFirstResponder();
    }
  }
  return View::eventFilter(watched, event);
}

}  // namespace qkl
