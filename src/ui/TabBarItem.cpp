/*
 * Stores the new value before emitting changed(), so a directly connected slot reads the new
 * state; nothing compares values first, so setting an equal one announces too.
 */
#include "ui/TabBarItem.h"

namespace qkl {

void TabBarItem::setTitle(std::string title) {
  title_ = std::move(title);
  Q_EMIT changed();
}

void TabBarItem::setImageName(std::string name) {
  imageName_ = std::move(name);
  Q_EMIT changed();
}

void TabBarItem::setSelectedImageName(std::string name) {
  selectedImageName_ = std::move(name);
  Q_EMIT changed();
}

void TabBarItem::setBadgeValue(std::string value) {
  badgeValue_ = std::move(value);
  Q_EMIT changed();
}

void TabBarItem::setShowsRedDot(bool shows) {
  showsRedDot_ = shows;
  Q_EMIT changed();
}

}  // namespace qkl
