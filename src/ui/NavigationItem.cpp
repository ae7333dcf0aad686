#include "ui/NavigationItem.h"

#include <QWidget>

namespace qkl {

void NavigationItem::setTitle(std::string title) {
  title_ = std::move(title);
  Q_EMIT changed();
}

NavigationItem::~NavigationItem() { delete titleView_.data(); }

void NavigationItem::setTitleView(QWidget* view) {
  // The bar shows the view only while this item is on top and gives it back when another is:
  // the item keeps it. Later, since it may be replaced from its own tap.
  if (titleView_ && titleView_ != view) titleView_->deleteLater();
  titleView_ = view;
  Q_EMIT changed();
}

void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
  left_ = std::move(items);
  Q_EMIT changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  setLeftBarButtonItems(item ? std::vector{std::move(item)} : std::vector<std::shared_ptr<BarButtonItem>>{});
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
  right_ = std::move(items);
  Q_EMIT changed();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  setRightBarButtonItems(item ? std::vector{std::move(item)} : std::vector<std::shared_ptr<BarButtonItem>>{});
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  back_ = std::move(item);
  Q_EMIT changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
  hidesBackButton_ = hides;
  Q_EMIT changed();
}

void NavigationItem::setLeftItemsSupplementBackButton(bool supplement) {
  supplementBack_ = supplement;
  Q_EMIT changed();
}

}  // namespace qkl
