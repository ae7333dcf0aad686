#ifndef QKL_UI_VIEW_H_
#define QKL_UI_VIEW_H_

#include <QColor>
#include <QSizeF>
#include <QWidget>
#include <functional>

class QPainter;

namespace qkl {

// A plain view: a widget with a background colour, an optional rounded border, and a layout
// pass (layoutSubviews) that runs when its size changes or after setNeedsLayout(). Screens and
// common views derive from it or put their subviews in one. Any QWidget may be used as a view;
// this class only adds what views of the client expect.
// Main thread only.
class View : public QWidget {
  Q_OBJECT

 public:
  explicit View(QWidget* parent = nullptr);
  ~View() override;

  // Default: no colour (transparent).
  void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const { return backgroundColor_; }

  // A rounded, optionally bordered background. Default: 0, no border. The hairline width 0.5 is
  // drawn one physical pixel wide on a 2x screen.
  void setCornerRadius(double radius);
  double cornerRadius() const { return cornerRadius_; }
  void setBorder(double width, const QColor& color);

  // Runs in every layout pass, after layoutSubviews(): for views built in code without a
  // subclass.
  void setLayoutBlock(std::function<void(View&)> block);

  // Asks for a layout pass on the next turn of the event loop (several requests make one pass).
  // The passes asked for by every view run together, in the order they were asked for, from one
  // queued call; those the passes ask for in turn run in the same call.
  void setNeedsLayout();
  // Runs a pending layout pass now.
  void layoutIfNeeded();
  // Runs every pending layout pass now (what the queued call does).
  static void layoutPendingViews();

  // The size this view would like within `size`; the default keeps the current size.
  virtual QSizeF sizeThatFits(const QSizeF& size) const;
  void sizeToFit();

  // For a view whose painting always begins with its background (paintEvent(), or a subclass's
  // that calls drawBackground() first): while that background is an opaque colour filling the
  // whole view, Qt is told the view paints every pixel, so what lies under it is not painted
  // first. Default: off.
  void setOpaqueWhenFilled(bool opaque);

 protected:
  // Positions the subviews in the current bounds. The default does nothing.
  virtual void layoutSubviews() {}

  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // What paintEvent() draws (background, corners and border) with a painter the caller has
  // already begun on this view: a subclass drawing more needs no second painter.
  void drawBackground(QPainter& painter) const;

 private:
  void runLayout();
  void updateOpaque();

  QColor backgroundColor_;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  QColor borderColor_;
  bool opaqueWhenFilled_ = false;
  bool layoutPending_ = false;
  bool queued_ = false;  // in the list of views the queued call lays out
  std::function<void(View&)> layoutBlock_;
};

}  // namespace qkl

#endif  // QKL_UI_VIEW_H_
