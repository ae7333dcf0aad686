#ifndef QKL_UI_SCROLLVIEW_H_
#define QKL_UI_SCROLLVIEW_H_

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QPointF>
#include <QSizeF>

#include "ui/Geometry.h"

class QTimer;

namespace qkl {

class View;

// A view that shows a part of larger content and scrolls it (dragging the content with the
// finger or the mouse, with a short fling after the release; wheel, keys). The offset stays
// within the scrollable range. contentOffset() is the content point at the top-left of the view; the content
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
  // True while the user drags the content, from the will-begin to the did-end notification.
  bool isDragging() const { return dragging_; }
  // True while the content moves on after a drag ended.
  bool isDecelerating() const { return decelerating_; }

 Q_SIGNALS:
  // When a press on the content has moved far enough to become a drag.
  void willBeginDragging();
  // After every change of the content offset.
  void didScroll();
  // At the release; `willDecelerate` tells whether the content moves on (didEndDecelerating()
  // follows when it stops).
  void didEndDragging(bool willDecelerate);
  void didEndDecelerating();

 protected:
  // Places what is visible for the current offset and size. The default moves contentView().
  virtual void layoutContent();

  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  friend class ScrollDragTracker;

  // Whether the content is larger than the view along `orientation`.
  bool canScroll(Qt::Orientation orientation) const;
  // A drag: `translation` is the finger's move since the press; `velocity` its speed at the
  // release, in points per second.
  void beginDrag();
  void dragBy(const QPointF& translation);
  void endDrag(const QPointF& velocity);
  void stopDecelerating();
  void decelerate();

  void updateRanges();
  void flashIndicator();

  View* contentView_;
  QWidget* indicator_;
  QTimer* indicatorTimer_;
  QSizeF contentSize_;
  EdgeInsets inset_;
  bool scrollEnabled_ = true;
  bool dragging_ = false;
  bool decelerating_ = false;
  QPointF dragStartOffset_;
  QPointF velocity_;      // of the content, points per second
  QPointF flingOffset_;   // unrounded
  QTimer* decelerationTimer_;
  QElapsedTimer decelerationClock_;
  bool adjusting_ = false;
};

}  // namespace qkl

#endif  // QKL_UI_SCROLLVIEW_H_
