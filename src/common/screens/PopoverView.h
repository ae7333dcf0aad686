#ifndef QKL_COMMON_SCREENS_POPOVERVIEW_H_
#define QKL_COMMON_SCREENS_POPOVERVIEW_H_

#include <QPointer>
#include <functional>
#include <vector>

#include "common/PopoverLayout.h"
#include "common/screens/PopoverItem.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/View.h"

namespace qkl {

class TableView;

// A dark menu bubble with an arrow pointing up at a view, listing items. Shown, it sits in a
// clear mask over the whole window; a tap outside the bubble's body (the arrow included) or on
// an item dismisses it. The mask owns the popover, so a shown popover needs no other owner: the
// caller makes it with new and lets go.
// Main thread only.
class PopoverView : public View, public TableViewDataSource, public TableViewDelegate {
  Q_OBJECT

 public:
  explicit PopoverView(QWidget* parent = nullptr);
  ~PopoverView() override;

  void addTitle(const std::string& title, Image image, std::function<void()> handler);
  void showFromView(QWidget* anchor, bool animated, std::function<void()> willDismiss);
  // Nothing appears when the anchor is not in a window.
  void showFromView(QWidget* anchor, bool animated);
  void dismiss();

  const std::vector<PopoverItem>& popoverItems() const { return popoverItems_; }
  TableView* contentView() const { return contentView_; }
  QWidget* maskView() const { return maskView_; }
  const PopoverLayout& layout() const { return layout_; }
  // Taps in the mask at `point` (mask coordinates) dismiss unless they land in the body.
  bool tapDismisses(QPointF point) const;

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void layoutSubviews() override;

 private:
  std::vector<PopoverItem> popoverItems_;
  TableView* contentView_;
  QPointer<QWidget> maskView_;
  std::function<void()> dismissHandler_;
  PopoverLayout layout_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_POPOVERVIEW_H_
