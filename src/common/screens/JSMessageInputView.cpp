#include "common/screens/JSMessageInputView.h"

#include <QMouseEvent>
#include <QPainter>

#include "common/screens/EmotionsView.h"
#include "common/screens/Keyboard.h"
#include "common/screens/MainScreen.h"
#include "foundation/TextLimit.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/Window.h"

namespace qkl {
namespace {

QColor grey(double level) { return QColor::fromRgbF(level, level, level); }

// The bar outlives the screens it visits: when the view it was attached to goes away with the
// bar inside, the next call makes a new bar. Its state stays in the static below.
QPointer<JSMessageInputView>& sharedBar() {
  static QPointer<JSMessageInputView> bar;
  return bar;
}

// The outermost screen of the window's top layer. A screen may be presented by one inside a
// navigation stack or a tab, not by the root itself: following the root's presented screens
// alone would put the bar under that layer, out of sight.
ViewController* topController() {
  Window* window = Window::keyWindow();
  if (!window) return nullptr;
  ViewController* controller = window->topViewController();
  if (!controller) return nullptr;
  while (controller->parentViewController()) controller = controller->parentViewController();
  return controller;
}

}  // namespace

JSMessageInputView& JSMessageInputView::sharedInstance() {
  QPointer<JSMessageInputView>& bar = sharedBar();
  if (!bar) bar = new JSMessageInputView();
  return *bar;
}

JSMessageInputView::JSMessageInputView(QWidget* parent)
    : View(parent), textView_(new GrowingTextView(this)), showEmotionBtn_(new Button(this)) {
  const double w = MainScreen::size().width();
  setBackgroundColor(grey(0.965));
  setAttribute(Qt::WA_OpaquePaintEvent);
  textView_->setGeometry(QRectF(10, 6, w - 60, 32).toAlignedRect());
  textView_->setBackgroundColor(Qt::white);
  textView_->internalTextView()->setFont(systemFont(15));
  textView_->setMinHeight(34);
  textView_->setPlaceholder("评论");
  textView_->setMaxNumberOfLines(5);
  textView_->setDelegate(this);
  textView_->setBorder(0.5, grey(0.7372549));
  textView_->setCornerRadius(2);
  textView_->internalTextView()->setReturnKeyType(ReturnKeyType::kSend);

  showEmotionBtn_->setGeometry(QRectF(w - 38, 11, 25, 25).toAlignedRect());
  showEmotionBtn_->setHitEdgeInsets({-10, -10, -10, -10});
  showEmotionBtn_->setBackgroundImage(Image::named("icon_keyboard_mood"));
  showEmotionBtn_->setBackgroundImage(Image::named("icon_keyboard_type"), ControlState::kSelected);
  showEmotionBtn_->setAccessibleName(QStringLiteral("表情"));
  showEmotionBtn_->setFocusPolicy(Qt::NoFocus);
  showEmotionBtn_->setTapAction([this] { showUtility(); });
  hide();
}

void JSMessageInputView::setPlaceholderString(const std::string& placeholder) { textView_->setPlaceholder(placeholder); }

QWidget* JSMessageInputView::findTopSuperView() {
  ViewController* controller = topController();
  return controller ? controller->view() : nullptr;
}

void JSMessageInputView::showInputBarWithCompleteHandler(TextBlock complete, TextBlock dismiss) {
  if (textView_->isFirstResponder()) {
    if (text().empty()) textView_->refreshHeight();
  } else {
    QWidget* top = findTopSuperView();
    inputSuperView_ = top;
    if (top) {
      setParent(top);
      setGeometry(0, static_cast<int>(MainScreen::size().height()), top->width(), 44);
      show();
      raise();
      startObserving();
      textView_->becomeFirstResponder();
    }
  }
  receiveBlock_ = std::move(complete);
  dismissBlock_ = std::move(dismiss);
}

void JSMessageInputView::startObserving() {
  if (isAddKeyboardObserver_) return;
  showConnection_ = connect(&Keyboard::shared(), &Keyboard::willShow, this, [this](QRectF f) { keyboardWillShow(f); });
  hideConnection_ = connect(&Keyboard::shared(), &Keyboard::willHide, this, [this] { keyboardWillHide(); });
  isAddKeyboardObserver_ = true;
}

void JSMessageInputView::stopObserving() {
  if (!isAddKeyboardObserver_) return;
  disconnect(showConnection_);
  disconnect(hideConnection_);
  isAddKeyboardObserver_ = false;
}

void JSMessageInputView::keyboardWillShow(QRectF endFrame) {
  if (!inputSuperView_) return;
  QWidget* host = inputSuperView_->window();
  const QPointF top = inputSuperView_->mapFrom(host, endFrame.topLeft().toPoint());
  const int h = textView_->height() + 12;
  setGeometry(0, static_cast<int>(top.y()) - h, inputSuperView_->width(), h);
  raise();
}

void JSMessageInputView::keyboardWillHide() {
  if (!textView_->inputView() && showEmotionBtn_->isSelected()) return;
  if (!inputSuperView_) return;
  setGeometry(0, inputSuperView_->height(), inputSuperView_->width(), 44);
  // Out of sight, and out of the focus chain: focus that a hidden or removed widget leaves
  // behind must not land in the text view and bring the bar back up.
  hide();
}

void JSMessageInputView::willChangeHeight(GrowingTextView& view, double height) {
  const int bottom = y() + this->height();
  const int h = static_cast<int>(height) + (text().empty() ? 13 : 10);
  setGeometry(x(), bottom - h, width(), h);
}

void JSMessageInputView::resignFirstResponder() {
  textView_->resignFirstResponder();
  clearFocus();
}

void JSMessageInputView::showUtility() {
  if (textView_->inputView()) {
    showEmotionBtn_->setSelected(false);
    showEmotionBtn_->setAccessibleName(QStringLiteral("表情"));
    textView_->setInputView(nullptr);
    textView_->reloadInputViews();
  } else {
    showEmotionBtn_->setSelected(true);
    showEmotionBtn_->setAccessibleName(QStringLiteral("键盘"));
    textView_->resignFirstResponder();
    auto* emotions = new EmotionsView();
    emotions->setDelegate(this);
    emotions->setBackgroundColor(grey(0.98));
    textView_->setInputView(emotions);
    textView_->reloadInputViews();
    textView_->becomeFirstResponder();
  }
}

bool JSMessageInputView::shouldChangeText(GrowingTextView&, int location, int length, const QString& replacement) {
  const QString current = QString::fromStdString(text());
  if (replacement == QStringLiteral("\n")) {
    if (maxTextLength_ > 0 && current.size() > maxTextLength_) {
      showLimitAlert();
      return false;
    }
    send();
    return false;
  }
  const QString after = QString(current).replace(location, length, replacement);
  if (maxTextLength_ > 0 && after.size() > maxTextLength_ && after.size() > current.size()) {
    // A deletion that leaves the text still too long (after emoji went past the limit) is taken.
    showLimitAlert();
    return false;
  }
  return true;
}

void JSMessageInputView::send() {
  const std::string current = text();
  if (receiveBlock_) receiveBlock_(current);
  resignFirstResponder();
  setText("");
  if (dismissBlock_) dismissBlock_(text());
}

void JSMessageInputView::showLimitAlert() {
  ViewController* controller = topController();
  if (!controller) return;
  auto alert = AlertController::alertController("提示", "您输入的字数过多", AlertControllerStyle::kAlert);
  alert->addAction({"知道了", AlertActionStyle::kCancel, {}});
  controller->presentViewController(alert, true);
}

void JSMessageInputView::insertEmojiFace(const std::string& emoji) { setText(text() + emoji); }

void JSMessageInputView::deleteEmojiFace() {
  // The last whole character goes, an emoji off the keyboard included: never half of one.
  const std::string current = text();
  if (current.empty()) return;
  setText(deletingLastCharacter(current));
}

void JSMessageInputView::emotionViewClickSendButton() {
  // Emoji may have taken the text past the limit; the send key of either keyboard then sends
  // nothing.
  if (exceedsUtf16Limit(text(), maxTextLength_)) {
    showLimitAlert();
    return;
  }
  send();
}

void JSMessageInputView::dismissInputBar() {
  if (isAddKeyboardObserver_) {
    resignFirstResponder();
    stopObserving();
  }
  if (dismissBlock_) {
    dismissBlock_(text());
    setText("");
  }
}

void JSMessageInputView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(rect(), backgroundColor());
  Image::named("input-bar").resizableImage({19, 3, 19, 3}).draw(painter, QRectF(rect()));
}

void JSMessageInputView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void JSMessageInputView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace qkl
