#ifndef QKL_COMMON_SCREENS_GROWINGTEXTVIEW_H_
#define QKL_COMMON_SCREENS_GROWINGTEXTVIEW_H_

#include <QPointer>
#include <QString>
#include <string>

#include "ui/TextView.h"
#include "ui/View.h"

namespace qkl {

class GrowingTextView;

// What a growing text view asks and tells its owner. Every method has a default.
class GrowingTextViewDelegate {
 public:
  virtual ~GrowingTextViewDelegate() = default;
  // Whether the UTF-16 range [location, location + length) may become `replacement`. The return
  // key arrives as the replacement "\n".
  virtual bool shouldChangeText(GrowingTextView& view, int location, int length, const QString& replacement) {
    return true;
  }
  // Before the view takes the height `height`.
  virtual void willChangeHeight(GrowingTextView& view, double height) {}
};

// A text view that grows with its text between a minimum height and a number of lines, shows a
// placeholder, and may take a custom input view in place of the keyboard. It is first responder
// while it has the focus; becoming and resigning it post the keyboard notifications.
// Main thread only.
class GrowingTextView : public View {
  Q_OBJECT

 public:
  explicit GrowingTextView(QWidget* parent = nullptr);
  ~GrowingTextView() override;

  TextView* internalTextView() const { return textView_; }
  // Not retained.
  void setDelegate(GrowingTextViewDelegate* delegate) { delegate_ = delegate; }

  std::string text() const { return textView_->textString(); }
  // Not asked of the delegate.
  void setText(const std::string& text);
  void setPlaceholder(const std::string& placeholder) { textView_->setPlaceholder(placeholder); }
  void setMinHeight(double height);
  double minHeight() const { return minHeight_; }
  void setMaxNumberOfLines(int lines);
  // The height the text needs within the limits; refreshHeight() moves to it.
  double fittingHeight() const;
  void refreshHeight();

  // A view shown in place of the keyboard while this view is first responder; owned by this view.
  // nullptr goes back to the keyboard. Takes effect at reloadInputViews().
  void setInputView(QWidget* view);
  QWidget* inputView() const { return inputView_; }
  void reloadInputViews();

  bool becomeFirstResponder();
  void resignFirstResponder();
  bool isFirstResponder() const { return firstResponder_; }

  // Replaces the selection with `text` when the delegate allows it (without a delegate nothing
  // is inserted). Returns whether it was inserted.
  bool insertTextAtCursor(const QString& text);

 protected:
  void layoutSubviews() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void postKeyboardShow();
  void placeInputView();

  TextView* textView_;
  GrowingTextViewDelegate* delegate_ = nullptr;
  double minHeight_ = 34;
  int maxLines_ = 5;
  bool firstResponder_ = false;
  bool asked_ = false;  // the delegate already decided the change being made
  QPointer<QWidget> inputView_;
  QPointer<QWidget> shownInputView_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_GROWINGTEXTVIEW_H_
