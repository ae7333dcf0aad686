/*
 * Runs the comment input at the bottom of a screen: it places the bar, follows the keyboard and
 * hands typed text to the send callback. Keyboard frames and text growth change bottomHeight_ and
 * inputBarHeight_, and layout() turns these into positions. A newline typed in the field leads to
 * send(), which empties the field and refills it if the post fails. The widgets belong to the root
 * view and may outlive this object, so the destructor unhooks them.
 */
#include "news/screens/NewsCommentBar.h"

#include <algorithm>

#include "common/screens/Keyboard.h"
#include "common/screens/UIColorHexColors.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/TextView.h"
#include "ui/View.h"

namespace qkl {
namespace {

constexpr int kSyncBarHeight = 36;

}  // namespace

NewsCommentBar::NewsCommentBar(QWidget* root, bool visitor, Send send) : root_(root), visitor_(visitor), send_(std::move(send)) {
  inputBar_ = new InputBar(root);
  inputBar_->setBackgroundColor(colorWithRGB(0xF7F7F7));
  GrowingTextView* text = inputBar_->textView();
  text->setPlaceholder(kPlaceholder);
  text->setDelegate(this);
  text->internalTextView()->setAccessibleName(QString::fromUtf8(kPlaceholder));
  // The button can outlive the bar, so its handler holds a weak alive_ and checks it before
  // touching the bar.
  QObject::connect(inputBar_->switchButton(), &QAbstractButton::clicked, inputBar_, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired()) switchEmoji();
  });
  syncBar_ = new View(root);
  syncBar_->setBackgroundColor(Qt::white);
  sync_ = new Button(syncBar_);
  sync_->setTitle(std::string("○ ") + kShareTitle);
  sync_->setTitle(std::string("● ") + kShareTitle, ControlState::kSelected);
  sync_->setTitleFont(systemFont(13));
  sync_->setTitleColor(colorWithRGB(0x666666));
  sync_->setTitleColor(colorWithRGB(0x337FA6), ControlState::kSelected);
  sync_->setAccessibleName(QString::fromUtf8(kShareTitle));
  sync_->setTapAction([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired() && sync_) sync_->setSelected(!sync_->isSelected());
  });
  syncBar_->hide();
  inputBar_->setVisible(!visitor_);
}

NewsCommentBar::~NewsCommentBar() {
  *alive_ = false;
  // The keyboard handlers capture a bare this and are tied to root_, so they must be disconnected
  // before the bar goes.
  stopKeyboardTracking();
  if (textView()) textView()->setDelegate(nullptr);
}

QRect NewsCommentBar::layout() {
  if (!root_) return {};
  const int width = root_->width();
  const int height = root_->height();
  if (visitor_) return QRect(0, 0, width, height);
  // With a root 600 high, a keyboard covering 250 and a bar of 50, the bar starts at 300 and the
  // share toggle at 264. The toggle lies over the returned room, which ends at 300, so it is
  // raised.
  const int barTop = static_cast<int>(height - bottomHeight_ - inputBarHeight_);
  inputBar_->setGeometry(0, barTop, width, static_cast<int>(inputBarHeight_));
  // The share toggle rides above the keyboard, so it shows while the keyboard is open.
  syncBar_->setVisible(keyboardOpen_);
  syncBar_->setGeometry(0, barTop - kSyncBarHeight, width, kSyncBarHeight);
  sync_->setGeometry(12, 0, width - 24, kSyncBarHeight);
  syncBar_->raise();
  return QRect(0, 0, width, std::max(0, barTop));
}

void NewsCommentBar::startKeyboardTracking() {
  // Dropping the old connections first keeps a repeated start from handling each keyboard change
  // twice.
  stopKeyboardTracking();
  if (!root_) return;
  keyboardShow_ = QObject::connect(&Keyboard::shared(), &Keyboard::willShow, root_, [this](QRectF endFrame) {
    if (!root_) return;
    keyboardOpen_ = true;
    const double top = root_->mapFrom(root_->window(), endFrame.topLeft().toPoint()).y();
    // Only the part of the keyboard that overlaps root_ counts: with a root 600 high and a
    // keyboard top at 350 this is 250, and a top below the root gives 0.
    bottomHeight_ = std::max(0.0, root_->height() - top);
    layout();
  });
  keyboardHide_ = QObject::connect(&Keyboard::shared(), &Keyboard::willHide, root_, [this] {
    keyboardOpen_ = false;
    bottomHeight_ = 0;
    layout();
  });
}

void NewsCommentBar::stopKeyboardTracking() {
  QObject::disconnect(keyboardShow_);
  QObject::disconnect(keyboardHide_);
}

void NewsCommentBar::switchEmoji() {
  if (!inputBar_) return;
  // With the keyboard closed, the flag is reset first, so the flip below ends on the emotions even
  // if they were showing last time.
  if (!keyboardOpen_) inputBar_->setShowEmoji(false);
  inputBar_->setShowEmoji(!inputBar_->showEmoji());
}

void NewsCommentBar::resign() {
  if (textView()) textView()->resignFirstResponder();
}

void NewsCommentBar::send() {
  GrowingTextView* text = textView();
  if (!text) return;
  const std::string message = text->text();
  // The field empties first, so a failure that comes back at once finds it empty to refill.
  text->setText("");
  text->resignFirstResponder();
  // An empty message posts nothing, though the keyboard has already been given up.
  if (!message.empty() && send_) {
    std::weak_ptr<bool> alive = alive_;
    send_(message, sync_ && sync_->isSelected(), [this, alive, message](bool ok) {
      if (ok || alive.expired()) return;
      // Nothing typed is lost: the text comes back unless the user has typed again meanwhile.
      if (GrowingTextView* field = textView(); field && field->text().empty()) field->setText(message);
    });
  }
}

bool NewsCommentBar::shouldChangeText(GrowingTextView&, int, int, const QString& replacement) {
  // Only a lone newline counts as the send key; a longer replacement that contains one goes in as
  // text.
  if (replacement == QStringLiteral("\n")) {
    send();
    return false;
  }
  return true;
}

void NewsCommentBar::willChangeHeight(GrowingTextView&, double height) {
  // The bar is 10 taller than its text, so a text height of 40 gives the initial 50.
  inputBarHeight_ = height + 10;
  layout();
}

}  // namespace qkl
