#ifndef QKL_FOUNDATION_KEYEDARCHIVEVALUE_H_
#define QKL_FOUNDATION_KEYEDARCHIVEVALUE_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qkl {

// One node of a keyed archive: a plain value, a container, or an archived object (a class name and
// its fields by key). The stores keep whole trees of these, turned into bytes by KeyedArchive.h.
//
// Integers are one kind (64 bits); typed readers check the range they need (an int32 field refuses
// a value that does not fit). Sets keep their elements in the order they were given.
// Values are plain data: copy freely, no thread rule beyond that of std containers.
class ArchiveValue {
 public:
  enum class Kind { kNull, kBool, kInteger, kDouble, kString, kBytes, kDate, kList, kSet, kMap, kIntMap, kObject };

  using List = std::vector<ArchiveValue>;
  using Map = std::map<std::string, ArchiveValue>;
  using IntMap = std::map<int64_t, ArchiveValue>;

  ArchiveValue() = default;

  static ArchiveValue null() { return ArchiveValue(); }
  static ArchiveValue boolean(bool v);
  static ArchiveValue integer(int64_t v);
  static ArchiveValue real(double v);
  static ArchiveValue string(std::string v);
  static ArchiveValue bytes(std::string v);
  // Seconds since 1970, fractions kept.
  static ArchiveValue date(double secondsSince1970);
  static ArchiveValue list(List items = {});
  static ArchiveValue set(List items = {});
  static ArchiveValue map(Map entries = {});
  static ArchiveValue intMap(IntMap entries = {});
  // An archived object of the named class; add its fields with setField().
  static ArchiveValue object(std::string className);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::kNull; }

  // Accessors; each REQUIRES the matching kind (asDouble also answers for kDate).
  bool asBool() const { return bool_; }
  int64_t asInteger() const { return integer_; }
  double asDouble() const { return real_; }
  const std::string& asString() const { return text_; }  // kString, kBytes; class name of kObject
  const List& items() const { return items_; }            // kList, kSet
  List& items() { return items_; }
  const Map& entries() const { return entries_; }         // kMap; fields of kObject
  Map& entries() { return entries_; }
  const IntMap& intEntries() const { return intEntries_; }
  IntMap& intEntries() { return intEntries_; }

  // Objects.
  const std::string& className() const { return text_; }
  void setField(const std::string& key, ArchiveValue value) { entries_[key] = std::move(value); }
  // The field stored under `key`, or nullptr when the object has none.
  const ArchiveValue* field(const std::string& key) const;

  bool operator==(const ArchiveValue& other) const;

 private:
  Kind kind_ = Kind::kNull;
  bool bool_ = false;
  int64_t integer_ = 0;
  double real_ = 0;
  std::string text_;
  List items_;
  Map entries_;
  IntMap intEntries_;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_KEYEDARCHIVEVALUE_H_
