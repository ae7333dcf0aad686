#ifndef QKL_UI_SCROLLVIEW_H_
#define QKL_UI_SCROLLVIEW_H_

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointF>
#include <QSizeF>

#include "ui/Geometry.h"

class QTimer;

namespace qkl {

class View;

// A view that shows a part of larger content and scrolls it (wheel, keys, drag of the thin
// indicator). contentOffset() is the content point at the top-left of the view; the content
// inset adds scrollable room around the content, so the offset runs from -inset.top to
// contentHeight + inset.bottom - viewHeight.
// Free content goes into contentView(), which is moved as the view scrolls; lists (TableView,
// CollectionView) place their visible rows themselves in layoutContent().
// Main thread only.
class ScrollView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit ScrollView(QWidget* parent = nullptr);

  // Holds free content; sized to contentSize().
  View* contentView() const { return contentView_; }

  void setContentSize(const QSizeF& size);
  QSizeF contentSize() const { return contentSize_; }
  void setContentInset(EdgeInsets insets);
  EdgeInsets contentInset() const { return inset_; }
  QPointF contentOffset() const;
  // Clamped to the scrollable range. `animated` is accepted; the move is immediate.
  void setContentOffset(const QPointF& offset, bool animated = false);
  // Scrolls the least distance that shows `rect` (content coordinates).
  void scrollRectToVisible(const QRectF& rect, bool animated = false);
  // The size of the visible area.
  QSizeF boundsSize() const;

  void setBackgroundColor(const QColor& color);
  // Default: true.
  void setScrollEnabled(bool enabled);
  bool isScrollEnabled() const { return scrollEnabled_; }
  // True while the user drags the indicator.
  bool isDragging() const { return dragging_; }

 Q_SIGNALS:
  // After every change of the content offset.
  void didScroll();
  void didEndDragging();

 protected:
  // Places what is visible for the current offset and size. The default moves contentView().
  virtual void layoutContent();

  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void updateRanges();
  void flashIndicator();

  View* contentView_;
  QWidget* indicator_;
  QTimer* indicatorTimer_;
  QSizeF contentSize_;
  EdgeInsets inset_;
  bool scrollEnabled_ = true;
  bool dragging_ = false;
  bool adjusting_ = false;
};

}  // namespace qkl

#endif  // QKL_UI_SCROLLVIEW_H_
