#include "ui/Fonts.h"

#include <QStringList>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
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

const QFont& cachedQtFont(const Font& font) {
  // QFont copies share their data, so each label of a list shares one font, and a kept font keeps
  // the engines it resolved instead of looking them up again.
  using Key = std::tuple<std::string, int, bool>;
  thread_local std::map<Key, QFont> fonts;
  Key key{font.family, std::max(1, static_cast<int>(std::lround(font.pointSize))), font.bold};
  auto found = fonts.find(key);
  if (found == fonts.end()) found = fonts.emplace(std::move(key), qtFont(font)).first;
  return found->second;
}

QFont systemFont(double pointSize) { return cachedQtFont(Font{{}, pointSize, false}); }

QFont boldSystemFont(double pointSize) { return cachedQtFont(Font{{}, pointSize, true}); }

}  // namespace qkl
