#ifndef QKL_COMMON_SCREENS_JSMESSAGEINPUTVIEW_H_
#define QKL_COMMON_SCREENS_JSMESSAGEINPUTVIEW_H_

#include <QPointer>
#include <functional>
#include <string>

#include "common/screens/DDEmotionsViewDelegate.h"
#include "common/screens/GrowingTextView.h"
#include "ui/View.h"

namespace qkl {

class Button;

// The shared comment bar: one for the process. A screen calls it up for a comment or a reply;
// it attaches itself to the top screen's view, rides on the keyboard, grows with the text up to
// five lines, swaps the keyboard for the emotion keyboard, keeps the text within maxTextLength
// UTF-16 units, and hands the text to the screen's handler on send.
// Its handlers, placeholder, limit and text stay from one use to the next.
// Main thread only.
class JSMessageInputView : public View, public GrowingTextViewDelegate, public DDEmotionsViewDelegate {
  Q_OBJECT

 public:
  using TextBlock = std::function<void(const std::string& text)>;

  static JSMessageInputView& sharedInstance();

  // Brings the bar up and focuses it; the handlers replace the previous ones.
  void showInputBarWithCompleteHandler(TextBlock complete, TextBlock dismiss);
  // Puts the bar away and hands the text to the dismiss handler, which empties it.
  void dismissInputBar();

  std::string text() const { return textView_->text(); }
  void setText(const std::string& text) { textView_->setText(text); }
  void setPlaceholderString(const std::string& placeholder);
  // 0 or less: no limit.
  int64_t maxTextLength() const { return maxTextLength_; }
  void setMaxTextLength(int64_t length) { maxTextLength_ = length; }
  GrowingTextView* textView() const { return textView_; }
  Button* showEmotionBtn() const { return showEmotionBtn_; }
  QWidget* inputSuperView() const { return inputSuperView_; }
  bool isAddKeyboardObserver() const { return isAddKeyboardObserver_; }

  bool becomeFirstResponder() { return textView_->becomeFirstResponder(); }
  void resignFirstResponder();

  // The switch button's action: emotion keyboard <-> keyboard.
  void showUtility();

  bool shouldChangeText(GrowingTextView& view, int location, int length, const QString& replacement) override;
  void willChangeHeight(GrowingTextView& view, double height) override;
  void insertEmojiFace(const std::string& emoji) override;
  void deleteEmojiFace() override;
  void emotionViewClickSendButton() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  explicit JSMessageInputView(QWidget* parent = nullptr);

  static QWidget* findTopSuperView();
  void keyboardWillShow(QRectF endFrame);
  void keyboardWillHide();
  void send();
  void showLimitAlert();
  void startObserving();
  void stopObserving();

  bool isAddKeyboardObserver_ = false;
  GrowingTextView* textView_;
  Button* showEmotionBtn_;
  QPointer<QWidget> inputSuperView_;
  TextBlock receiveBlock_;
  TextBlock dismissBlock_;
  int64_t maxTextLength_ = 0;
  QMetaObject::Connection showConnection_;
  QMetaObject::Connection hideConnection_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_JSMESSAGEINPUTVIEW_H_
