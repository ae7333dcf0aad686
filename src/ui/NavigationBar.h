#ifndef QKL_UI_NAVIGATIONBAR_H_
#define QKL_UI_NAVIGATIONBAR_H_

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <string>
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

  // The look every bar made afterwards starts with; the application sets it once at start.
  struct Appearance {
    QColor barTint{0xf8, 0xf8, 0xf8};
    QColor tint{0x42, 0x73, 0x9a};  // the buttons' titles and images
    QColor titleColor{Qt::black};
    QColor shadowColor{0xdd, 0xdd, 0xdd};  // the hairline under the bar
    double buttonFontSize = 16;
    QColor disabledButtonColor{0xbb, 0xbb, 0xbb};
    // Drawn in place of the back button's arrow, left of its title; empty: the arrow in the tint.
    std::string backImageName;
  };
  static Appearance& appearance();

  // This bar's look. Defaults: appearance() when the bar was made.
  void setBarTintColor(const QColor& color);
  void setTintColor(const QColor& color);
  void setTitleTextColor(const QColor& color);
  // The hairline under the bar; a transparent colour shows none (the shadow image emptied).
  void setShadowColor(const QColor& color);
  QColor shadowColor() const { return look_.shadowColor; }
  QColor tintColor() const { return look_.tint; }
  QColor titleTextColor() const { return look_.titleColor; }

  // The 44-point row with the title and the buttons, below the status-bar strip, in the bar's own
  // coordinates.
  QRect barRect() const { return QRect(0, kStatusBarHeight, width(), kBarHeight); }

  // What is shown (for tests and the tour).
  QString titleText() const;
  QAbstractButton* backButton() const { return back_; }
  const std::vector<QAbstractButton*>& leftButtons() const { return leftButtons_; }
  const std::vector<QAbstractButton*>& rightButtons() const { return rightButtons_; }

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  QAbstractButton* makeButton(const BarButtonItem& item, bool isBack);
  // Lays out one side's buttons from `start` inwards (after the margin when `start` is the bar's
  // edge); `step` is -1 on the right, +1 on the left. Returns where the next button would go.
  void fitTitle();
  int layoutSide(const std::vector<QAbstractButton*>& buttons, const std::vector<double>& spaces,
                 const std::vector<bool>& custom, int y, int start, bool atBarEdge, int step);

  QPointer<NavigationItem> top_;
  QPointer<NavigationItem> below_;
  std::function<void()> backAction_;
  Appearance look_ = appearance();
  QLabel* title_ = nullptr;
  QString titleFull_;  // the item's title; the label shows it cut to its width
  QString fittedTitle_;  // the title and room the label's text was last cut for
  int fittedRoom_ = -1;
  QPointer<QWidget> titleView_;
  QAbstractButton* back_ = nullptr;
  std::vector<QAbstractButton*> leftButtons_;
  std::vector<QAbstractButton*> rightButtons_;
  // Per button: the fixed spaces just outside it, and whether it is a view of the screen's own.
  std::vector<double> leftSpaces_;
  std::vector<double> rightSpaces_;
  std::vector<bool> leftCustom_;
  std::vector<bool> rightCustom_;
};

}  // namespace qkl

#endif  // QKL_UI_NAVIGATIONBAR_H_
