#ifndef QKL_UI_SCROLLVIEW_H_
#define QKL_UI_SCROLLVIEW_H_

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointF>
#include <QSizeF>

#include "ui/Geometry.h"

class QScroller;
class QTimer;

namespace qkl {

class View;

// A view that shows a part of larger content and scrolls it: the content follows a finger or the
// mouse dragged on it, flings on after a quick release and bounces at its ends (Qt's kinetic
// scroller, grabbed on the viewport with the left mouse button), and also moves with the wheel and
// the keys. A press on a control in the content reaches the control when it does not turn into a
// drag; a drag takes the press back from it. contentOffset() is the content point at the top-left
// of the view; the content inset adds scrollable room around the content, so at rest the offset
// runs from -inset.top to contentHeight + inset.bottom - viewHeight.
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
  // Clamped to the scrollable range; stops a fling or an animated move first. `animated` is
  // accepted; the move is immediate (animateContentOffset() moves over time).
  void setContentOffset(const QPointF& offset, bool animated = false);
  // Moves the content to `offset` (clamped) over a short animation; didEndScrollingAnimation()
  // follows when it arrives.
  void animateContentOffset(const QPointF& offset);
  // Scrolls the least distance that shows `rect` (content coordinates).
  void scrollRectToVisible(const QRectF& rect, bool animated = false);
  // The size of the visible area.
  QSizeF boundsSize() const;

  void setBackgroundColor(const QColor& color);
  // Default: true. A view that may not scroll leaves drags to the views around it.
  void setScrollEnabled(bool enabled);
  bool isScrollEnabled() const { return scrollEnabled_; }
  // Pages of the view's width (and height): a drag or a fling comes to rest on a page boundary.
  // Default: false.
  void setPagingEnabled(bool enabled);
  bool isPagingEnabled() const { return pagingEnabled_; }
  // True while the user drags the content, from the will-begin to the did-end notification.
  bool isDragging() const { return dragging_; }
  // True while the content moves on after a drag ended.
  bool isDecelerating() const { return decelerating_; }

  // The kinetic scroller that moves this view (tests and views that tune it).
  QScroller* scroller() const;

 Q_SIGNALS:
  // When a press on the content has moved far enough to become a drag.
  void willBeginDragging();
  // After every change of the content offset.
  void didScroll();
  // At the release; `willDecelerate` tells whether the content moves on (didEndDecelerating()
  // follows when it stops).
  void didEndDragging(bool willDecelerate);
  void didEndDecelerating();
  // When a move of animateContentOffset() has arrived (not when it was stopped on the way).
  void didEndScrollingAnimation();

 protected:
  // Places what is visible for the current offset and size. The default moves contentView().
  virtual void layoutContent();

  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void scrollerStateChanged(int state);
  void stopScroller();
  void updateRanges();
  void updateSnapPositions();
  void flashIndicator();

  View* contentView_;
  QWidget* indicator_ = nullptr;
  QTimer* indicatorTimer_ = nullptr;
  QSizeF contentSize_;
  EdgeInsets inset_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool animating_ = false;
  bool stopping_ = false;
  bool adjusting_ = false;
};

}  // namespace qkl

#endif  // QKL_UI_SCROLLVIEW_H_
