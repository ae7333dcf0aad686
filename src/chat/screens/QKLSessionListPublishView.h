#ifndef QKL_CHAT_SCREENS_QKLSESSIONLISTPUBLISHVIEW_H_
#define QKL_CHAT_SCREENS_QKLSESSIONLISTPUBLISHVIEW_H_

#include <functional>

#include <QPointer>

#include "ui/View.h"

class QVariantAnimation;

namespace qkl {

class Button;

// The menu that the messages tab's "+" opens for teachers (type 0) and school staff (type 1): a
// backdrop over the whole window and a panel of actions that slides down from the top. It knows
// nothing of what its actions do: each runs the block the screen gave it, after the menu starts
// to go.
// Main thread only.
class QKLSessionListPublishView : public View {
  Q_OBJECT

 public:
  static constexpr double kPanelHeight = 104;
  static constexpr int kAnimationMs = 250;

  static QKLSessionListPublishView* instantiateWithType(int type);

  void setViewType(int type);
  int viewType() const { return type_; }

  // Shows the menu over `host` (none: the root screen of the key window). A block that is not
  // set keeps the one given before.
  void showWithWillAppearBlock(std::function<void()> willAppear, std::function<void()> willDismiss,
                               QWidget* host = nullptr);
  // Slides the panel away; the menu leaves its host when that has finished.
  void dismiss();

  // Ends a slide under way at once, as if its time had passed.
  void finishAnimations();

  void actionHomework();
  void actionNotice();
  void actionPerformance();
  void actionContact();
  void actionDismiss() { dismiss(); }

  std::function<void()> publishHomework;
  std::function<void()> publishNotice;
  std::function<void()> recordPerformance;
  std::function<void()> callAction;

  View* backgroundView() const { return backgroundView_; }
  View* operationView() const { return operationView_; }
  View* actionVIew1() const { return actionView1_; }
  View* actionVIew2() const { return actionView2_; }
  // 0 when shown, -kPanelHeight when dismissed.
  double actionVIewTopConstraint() const { return top_; }
  bool isDismissing() const { return dismissing_; }

 protected:
  void layoutSubviews() override;

 private:
  explicit QKLSessionListPublishView(QWidget* parent = nullptr);
  View* makePanel(const std::vector<std::pair<const char*, const char*>>& actions);
  void animate(double alpha, double top, std::function<void()> finished);
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::function<void()> willAppearBlock_;
  std::function<void()> willDismissBlock_;
  View* backgroundView_;
  View* operationView_;
  View* actionView1_;
  View* actionView2_;
  int type_ = 0;
  double top_ = -kPanelHeight;
  double alpha_ = 0;
  bool dismissing_ = false;
  QPointer<QVariantAnimation> animation_;
};

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_QKLSESSIONLISTPUBLISHVIEW_H_
