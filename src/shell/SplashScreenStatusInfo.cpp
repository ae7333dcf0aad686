/*
 * Converts a splash status, and lists of them, to archive values and back. Reading insists on the
 * class name and an integer id but falls back to defaults for the other fields. The names used by
 * both directions have to stay equal, and renaming one cuts off what is already stored.
 */
#include "shell/SplashScreenStatusInfo.h"

namespace qkl {

ArchiveValue SplashScreenStatusInfo::archived() const {
  ArchiveValue object = ArchiveValue::object(kClassName);
  object.setField("SplashId", ArchiveValue::integer(splashId));
  object.setField("ImgReady", ArchiveValue::boolean(imgReady));
  object.setField("LatestShowTime", latestShowTime ? ArchiveValue::date(*latestShowTime) : ArchiveValue());
  return object;
}

std::optional<SplashScreenStatusInfo> SplashScreenStatusInfo::fromArchive(const ArchiveValue& value) {
  if (value.kind() != ArchiveValue::Kind::kObject || value.className() != kClassName) return std::nullopt;
  SplashScreenStatusInfo info;
  const ArchiveValue* id = value.field("SplashId");
  // Statuses are found by id, so an entry without one is rejected instead of being read as splash
  // 0.
  if (!id || id->kind() != ArchiveValue::Kind::kInteger) return std::nullopt;
  info.splashId = id->asInteger();
  if (const ArchiveValue* ready = value.field("ImgReady"); ready && ready->kind() == ArchiveValue::Kind::kBool) {
    info.imgReady = ready->asBool();
  }
  // Either kind is read as seconds; anything else leaves the time empty, which counts as never
  // shown.
  if (const ArchiveValue* shown = value.field("LatestShowTime");
      shown && (shown->kind() == ArchiveValue::Kind::kDate || shown->kind() == ArchiveValue::Kind::kDouble)) {
    info.latestShowTime = shown->asDouble();
  }
  return info;
}

ArchiveValue SplashScreenStatusInfo::archivedList(const std::vector<SplashScreenStatusInfo>& list) {
  ArchiveValue::List items;
  items.reserve(list.size());
  for (const auto& info : list) items.push_back(info.archived());
  return ArchiveValue::list(std::move(items));
}

std::vector<SplashScreenStatusInfo> SplashScreenStatusInfo::listFromArchive(const ArchiveValue& value) {
  std::vector<SplashScreenStatusInfo> list;
  // A value of another kind yields an empty list, just as if no statuses were stored.
  if (value.kind() != ArchiveValue::Kind::kList) return list;
  for (const auto& item : value.items()) {
    if (auto info = fromArchive(item)) list.push_back(*info);
  }
  return list;
}

}  // namespace qkl
