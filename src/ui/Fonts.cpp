#include "ui/Fonts.h"

#include <QStringList>
#include <cmath>

namespace qkl {
namespace {

const QStringList& systemFamilies() {
  static const QStringList families = {"Noto Sans CJK SC", "Noto Sans", "Noto Color Emoji"};
  return families;
}

}  // namespace

QFont qtFont(const Font& font) {
  QFont result;
  if (font.family.empty()) {
    result.setFamilies(systemFamilies());
  } else {
    QStringList families = systemFamilies();
    families.prepend(QString::fromStdString(font.family));
    result.setFamilies(families);
  }
  // Points of the screen layer are device-independent pixels; Qt's pixel sizes are whole.
  result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSize))));
  result.setBold(font.bold);
  return result;
}

QFont systemFont(double pointSize) { return qtFont(Font{{}, pointSize, false}); }

QFont boldSystemFont(double pointSize) { return qtFont(Font{{}, pointSize, true}); }

}  // namespace qkl
