#ifndef QKL_COMMON_SCREENS_PAGECONTROL_H_
#define QKL_COMMON_SCREENS_PAGECONTROL_H_

#include <QColor>
#include <functional>

#include "ui/View.h"

namespace qkl {

// A row of dots, one per page, the current one in its own colour; a tap left or right of the
// current dot moves one page and reports the new value.
// Main thread only.
class PageControl : public View {
  Q_OBJECT

 public:
  explicit PageControl(QWidget* parent = nullptr);

  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  // Does not report a change.
  void setCurrentPage(int page);
  void setPageIndicatorTintColor(const QColor& color);
  void setCurrentPageIndicatorTintColor(const QColor& color);
  // Runs when the user changes the page.
  void setValueChanged(std::function<void(int)> block) { valueChanged_ = std::move(block); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int pages_ = 0;
  int current_ = 0;
  QColor tint_{Qt::lightGray};
  QColor currentTint_{Qt::darkGray};
  std::function<void(int)> valueChanged_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PAGECONTROL_H_
