#ifndef QKL_NEWS_SCREENS_NEWSCOMMENTBAR_H_
#define QKL_NEWS_SCREENS_NEWSCOMMENTBAR_H_

#include <functional>
#include <string>

#include <QMetaObject>
#include <QPointer>
#include <QRect>

#include "common/screens/GrowingTextView.h"
#include "ui/Button.h"
#include "ui/View.h"
#include "common/screens/InputBar.h"

class QWidget;

namespace qkl {


// The comment bar of the article and of its comments: a growing text view whose send key posts,
// an emotion switch, and above the keyboard a toggle that asks to share the comment. The text
// leaves the field when it is sent and comes back when the post fails (unless something new was
// typed meanwhile). Visitors get no bar. The bar rides on the keyboard while it is open.
// Main thread only.
class NewsCommentBar : private GrowingTextViewDelegate {
 public:
  static constexpr const char* kPlaceholder = "发表我的观点...";
  static constexpr const char* kShareTitle = "同时分享到班级圈";

  // Posts `text`; the handler answers with whether the post went through.
  using Send = std::function<void(const std::string& text, bool share, std::function<void(bool ok)> done)>;

  // The bar and its share toggle are made in `root`, which the screen lays out with layout().
  NewsCommentBar(QWidget* root, bool visitor, Send send);
  ~NewsCommentBar() override;

  // Places the bar at the bottom of `root` and returns the room above it.
  QRect layout();
  // The keyboard's frames move the bar while it is tracked (from appearing to disappearing).
  void startKeyboardTracking();
  void stopKeyboardTracking();
  // The emotion switch's action.
  void switchEmoji();
  // Gives up the keyboard.
  void resign();
  // What the send key does.
  void send();

  InputBar* inputBar() const { return inputBar_; }
  GrowingTextView* textView() const { return inputBar_ ? inputBar_->textView() : nullptr; }
  View* syncBar() const { return syncBar_; }
  Button* sync() const { return sync_; }
  bool hidden() const { return visitor_; }
  double bottomHeight() const { return bottomHeight_; }
  double inputBarHeight() const { return inputBarHeight_; }

 private:
  bool shouldChangeText(GrowingTextView& view, int location, int length, const QString& replacement) override;
  void willChangeHeight(GrowingTextView& view, double height) override;

  QPointer<QWidget> root_;
  const bool visitor_;
  Send send_;
  QPointer<InputBar> inputBar_;
  QPointer<View> syncBar_;
  QPointer<Button> sync_;
  double bottomHeight_ = 0;
  double inputBarHeight_ = 50;
  bool keyboardOpen_ = false;
  QMetaObject::Connection keyboardShow_;
  QMetaObject::Connection keyboardHide_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_NEWSCOMMENTBAR_H_
