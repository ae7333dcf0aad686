#include "ui/Fonts.h"

#include <QStringList>
#include <cmath>
#include <map>
#include <utility>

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

namespace {

// The system fonts made so far on this thread: QFont copies share their data, so each label of a
// list shares one font instead of resolving its own.
const QFont& cachedSystemFont(double pointSize, bool bold) {
  thread_local std::map<std::pair<long, bool>, QFont> fonts;
  const auto key = std::make_pair(std::lround(pointSize * 100), bold);
  auto found = fonts.find(key);
  if (found == fonts.end()) found = fonts.emplace(key, qtFont(Font{{}, pointSize, bold})).first;
  return found->second;
}

}  // namespace

QFont systemFont(double pointSize) { return cachedSystemFont(pointSize, false); }

QFont boldSystemFont(double pointSize) { return cachedSystemFont(pointSize, true); }

}  // namespace qkl
