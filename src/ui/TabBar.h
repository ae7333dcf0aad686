#ifndef QKL_UI_TABBAR_H_
#define QKL_UI_TABBAR_H_

#include <QColor>
#include <QPointer>
#include <functional>
#include <vector>

#include "ui/TabBarItem.h"
#include "ui/View.h"

namespace qkl {

// The bar of tabs at the bottom of a tab controller: one cell per item with its icon, title,
// badge or red dot; the selected one in the tint colour. Follows changes of its items.
// Main thread only.
class TabBar : public View {
  Q_OBJECT

 public:
  static constexpr int kHeight = 49;

  explicit TabBar(QWidget* parent = nullptr);

  void setItems(std::vector<TabBarItem*> items);
  void setSelectedIndex(int index);
  int selectedIndex() const { return selected_; }
  const std::vector<QPointer<TabBarItem>>& items() const { return items_; }
  // Called with the index of every tap, also on the selected tab.
  void setTapAction(std::function<void(int)> action) { tapAction_ = std::move(action); }

  // The look every tab bar made afterwards starts with; the application sets it once at start.
  struct Appearance {
    QColor barTint{0xf8, 0xf8, 0xf8};
    QColor tint{0x42, 0x73, 0x9a};  // the selected item
  };
  static Appearance& appearance();

  // Defaults: appearance() when the bar was made (tint #42739a), others #929292.
  void setBarTintColor(const QColor& color);
  void setTintColor(const QColor& color);
  void setUnselectedItemTintColor(const QColor& color);

  // The area of tab `index` (for tests and taps).
  QRect rectForItem(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void itemsChanged();

  std::vector<QPointer<TabBarItem>> items_;
  std::vector<QMetaObject::Connection> connections_;
  int selected_ = -1;
  std::function<void(int)> tapAction_;
  QColor barTint_ = appearance().barTint;
  QColor tint_ = appearance().tint;
  QColor unselectedTint_{0x92, 0x92, 0x92};
};

}  // namespace qkl

#endif  // QKL_UI_TABBAR_H_
