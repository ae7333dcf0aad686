#ifndef QKL_UI_NAVIGATIONBAR_H_
#define QKL_UI_NAVIGATIONBAR_H_

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <vector>

#include "ui/NavigationItem.h"
#include "ui/View.h"

namespace qkl {

// The bar at the top of a navigation controller: the status-bar strip, then a 44-point row with
// the back button (or the left items), the title in the middle and the right items. It shows the
// top screen's navigation item, with the back title taken from the screen below.
// Main thread only.
class NavigationBar : public View {
  Q_OBJECT

 public:
  static constexpr int kStatusBarHeight = 20;
  static constexpr int kBarHeight = 44;
  static constexpr int kHeight = kStatusBarHeight + kBarHeight;

  explicit NavigationBar(QWidget* parent = nullptr);

  // Shows `top`; `below` (nullptr for the root) supplies the back button. The bar follows later
  // changes of `top` when the owner calls this again.
  void setItems(NavigationItem* top, NavigationItem* below);
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

  // Appearance. Defaults: bar #f8f8f8, tint (buttons) #42739a, title #000000.
  void setBarTintColor(const QColor& color);
  void setTintColor(const QColor& color);
  void setTitleTextColor(const QColor& color);
  QColor tintColor() const { return tint_; }

  // What is shown (for tests and the tour).
  QString titleText() const;
  QAbstractButton* backButton() const { return back_; }
  const std::vector<QAbstractButton*>& leftButtons() const { return leftButtons_; }
  const std::vector<QAbstractButton*>& rightButtons() const { return rightButtons_; }

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  QAbstractButton* makeButton(const BarButtonItem& item, bool isBack);

  QPointer<NavigationItem> top_;
  QPointer<NavigationItem> below_;
  std::function<void()> backAction_;
  QColor barTint_{0xf8, 0xf8, 0xf8};
  QColor tint_{0x42, 0x73, 0x9a};
  QColor titleColor_{Qt::black};
  QLabel* title_ = nullptr;
  QPointer<QWidget> titleView_;
  QAbstractButton* back_ = nullptr;
  std::vector<QAbstractButton*> leftButtons_;
  std::vector<QAbstractButton*> rightButtons_;
};

}  // namespace qkl

#endif  // QKL_UI_NAVIGATIONBAR_H_
