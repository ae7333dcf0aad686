#include "foundation/KeyedArchiveValue.h"

namespace qkl {

ArchiveValue ArchiveValue::boolean(bool v) {
  ArchiveValue a;
  a.kind_ = Kind::kBool;
  a.bool_ = v;
  return a;
}

ArchiveValue ArchiveValue::integer(int64_t v) {
  ArchiveValue a;
  a.kind_ = Kind::kInteger;
  a.integer_ = v;
  return a;
}

ArchiveValue ArchiveValue::real(double v) {
  ArchiveValue a;
  a.kind_ = Kind::kDouble;
  a.real_ = v;
  return a;
}

ArchiveValue ArchiveValue::string(std::string v) {
  ArchiveValue a;
  a.kind_ = Kind::kString;
  a.text_ = std::move(v);
  return a;
}

ArchiveValue ArchiveValue::bytes(std::string v) {
  ArchiveValue a;
  a.kind_ = Kind::kBytes;
  a.text_ = std::move(v);
  return a;
}

ArchiveValue ArchiveValue::date(double secondsSince1970) {
  ArchiveValue a;
  a.kind_ = Kind::kDate;
  a.real_ = secondsSince1970;
  return a;
}

ArchiveValue ArchiveValue::list(List items) {
  ArchiveValue a;
  a.kind_ = Kind::kList;
  a.items_ = std::move(items);
  return a;
}

ArchiveValue ArchiveValue::set(List items) {
  ArchiveValue a;
  a.kind_ = Kind::kSet;
  a.items_ = std::move(items);
  return a;
}

ArchiveValue ArchiveValue::map(Map entries) {
  ArchiveValue a;
  a.kind_ = Kind::kMap;
  a.entries_ = std::move(entries);
  return a;
}

ArchiveValue ArchiveValue::intMap(IntMap entries) {
  ArchiveValue a;
  a.kind_ = Kind::kIntMap;
  a.intEntries_ = std::move(entries);
  return a;
}

ArchiveValue ArchiveValue::object(std::string className) {
  ArchiveValue a;
  a.kind_ = Kind::kObject;
  a.text_ = std::move(className);
  return a;
}

const ArchiveValue* ArchiveValue::field(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

bool ArchiveValue::operator==(const ArchiveValue& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::kNull:
      return true;
    case Kind::kBool:
      return bool_ == other.bool_;
    case Kind::kInteger:
      return integer_ == other.integer_;
    case Kind::kDouble:
    case Kind::kDate:
      return real_ == other.real_;
    case Kind::kString:
    case Kind::kBytes:
      return text_ == other.text_;
    case Kind::kList:
    case Kind::kSet:
      return items_ == other.items_;
    case Kind::kMap:
      return entries_ == other.entries_;
    case Kind::kIntMap:
      return intEntries_ == other.intEntries_;
    case Kind::kObject:
      return text_ == other.text_ && entries_ == other.entries_;
  }
  return false;
}

}  // namespace qkl
