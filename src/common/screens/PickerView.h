#ifndef QKL_COMMON_SCREENS_PICKERVIEW_H_
#define QKL_COMMON_SCREENS_PICKERVIEW_H_

#include <functional>
#include <string>
#include <vector>

#include "ui/View.h"

namespace qkl {

// Wheels of text rows side by side, the chosen row of each in the middle between two lines.
// The wheel turns by the mouse wheel, by a drag, or by a tap on a row above or below the middle.
// Main thread only.
class PickerView : public View {
  Q_OBJECT

 public:
  static constexpr double kRowHeight = 36;

  explicit PickerView(QWidget* parent = nullptr);

  // Asked at reloadAllComponents().
  void setNumberOfComponents(std::function<int()> block) { components_ = std::move(block); }
  void setNumberOfRows(std::function<int(int component)> block) { rows_ = std::move(block); }
  void setTitle(std::function<std::string(int row, int component)> block) { title_ = std::move(block); }
  // Runs when the user turns a wheel (not when selectRow() does).
  void setDidSelect(std::function<void(int row, int component)> block) { didSelect_ = std::move(block); }

  void reloadAllComponents();
  int numberOfComponents() const { return static_cast<int>(selected_.size()); }
  int selectedRow(int component) const;
  void selectRow(int row, int component, bool animated);
  // What the user does: turns `component` to `row` and reports it.
  void userSelectRow(int row, int component);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int componentAt(double x) const;

  std::function<int()> components_;
  std::function<int(int)> rows_;
  std::function<std::string(int, int)> title_;
  std::function<void(int, int)> didSelect_;
  std::vector<int> selected_;
  std::vector<int> counts_;
  double pressY_ = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PICKERVIEW_H_
