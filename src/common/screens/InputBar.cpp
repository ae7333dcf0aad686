/*
 * Arranges a growing text view, a switch button and an optional photo button, and swaps the
 * keyboard for an emotion view on request. setShowEmoji() installs an EmotionsView with this bar
 * as its delegate, so emoji, delete and send come back here as edits at the text view's cursor.
 * The bar gives neither button a tap action; that is left to its owner.
 */
#include "common/screens/InputBar.h"

#include <QPalette>
#include <QTextCursor>

#include "common/screens/EmotionsView.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {

InputBar::InputBar(QWidget* parent) : View(parent), textView_(new GrowingTextView(this)), switchButton_(new Button(this)) {
  setBackgroundColor(QColor::fromRgbF(0.965, 0.965, 0.965));
  textView_->internalTextView()->setFont(systemFont(15));
  // The field's rounded white frame shows through the text: a clear base, as a style sheet's
  // "background: transparent" gives, without a style sheet's polish of every part of the editor.
  QPalette clear = textView_->internalTextView()->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  textView_->internalTextView()->setPalette(clear);
  textView_->setBackgroundColor(Qt::white);
  textView_->setBorder(0.5, QColor::fromRgbF(0.737, 0.737, 0.737));
  textView_->setCornerRadius(2);
  switchButton_->setBackgroundImage(Image::named("icon_keyboard_mood"));
  switchButton_->setAccessibleName(QStringLiteral("表情"));
  // A tap must not take focus from the text view, which would put the keyboard away.
  switchButton_->setFocusPolicy(Qt::NoFocus);
  resize(375, 44);
}

Button* InputBar::photoButton() {
  if (!photoButton_) {
    photoButton_ = new Button(this);
    photoButton_->setBackgroundImage(Image::named("icon_chat_photo"));
    photoButton_->setFocusPolicy(Qt::NoFocus);
    photoButton_->setAccessibleName(QStringLiteral("发送图片"));
    // Qt keeps a child added to an already visible parent hidden until it is shown.
    photoButton_->show();
    layoutSubviews();
  }
  return photoButton_;
}

void InputBar::layoutSubviews() {
  const int w = width();
  // At width 375 the text view is 315 wide and the switch starts at 337. With a photo button these
  // become 280 and 302, and the photo button takes 337.
  const int right = photoButton_ ? 35 : 0;
  textView_->setGeometry(10, (height() - textView_->height()) / 2, w - 60 - right, textView_->height());
  switchButton_->setGeometry(w - 38 - right, (height() - 25) / 2, 25, 25);
  if (photoButton_) photoButton_->setGeometry(w - 38, (height() - 25) / 2, 25, 25);
}

void InputBar::setShowEmoji(bool show) {
  // A repeated call returns here, so it neither rebuilds the emotion view nor takes focus.
  if (show == showEmoji_) return;
  showEmoji_ = show;
  switchButton_->setBackgroundImage(Image::named(show ? "icon_keyboard_type" : "icon_keyboard_mood"));
  switchButton_->setAccessibleName(show ? QStringLiteral("键盘") : QStringLiteral("表情"));
  if (show) {
    auto* emotions = new EmotionsView();
    emotions->setDelegate(this);
    emotions->setBackgroundColor(QColor::fromRgbF(0.98, 0.98, 0.98));
    textView_->setInputView(emotions);
  } else {
    textView_->setInputView(nullptr);
  }
  textView_->reloadInputViews();
  if (!textView_->isFirstResponder()) textView_->becomeFirstResponder();
}

void InputBar::insertEmojiFace(const std::string& emoji) { textView_->insertTextAtCursor(QString::fromStdString(emoji)); }

void InputBar::deleteEmojiFace() {
  // As the delete key does: the selection, or the whole character before the cursor.
  QTextCursor cursor = textView_->internalTextView()->textCursor();
  // At the very start of the text the cursor cannot move, so the selection stays empty and nothing
  // is removed.
  if (!cursor.hasSelection()) cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
  // The cursor is a copy, but edits made through it change the text view's document.
  if (cursor.hasSelection()) cursor.removeSelectedText();
}

void InputBar::emotionViewClickSendButton() { insertEmojiFace("\n"); }

}  // namespace qkl
