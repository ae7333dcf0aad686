#include "ui/TabBarItem.h"

namespace qkl {

void TabBarItem::setTitle(std::string title) {
  title_ = std::move(title);
  emit changed();
}

void TabBarItem::setImageName(std::string name) {
  imageName_ = std::move(name);
  emit changed();
}

void TabBarItem::setSelectedImageName(std::string name) {
  selectedImageName_ = std::move(name);
  emit changed();
}

void TabBarItem::setBadgeValue(std::string value) {
  badgeValue_ = std::move(value);
  emit changed();
}

void TabBarItem::setShowsRedDot(bool shows) {
  showsRedDot_ = shows;
  emit changed();
}

}  // namespace qkl
