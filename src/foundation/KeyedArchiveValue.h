#ifndef QKL_FOUNDATION_KEYEDARCHIVEVALUE_H_
#define QKL_FOUNDATION_KEYEDARCHIVEVALUE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qkl {

// One node of a keyed archive: a plain value, a container, or an archived object (a class name and
// its fields by key). The stores keep whole trees of these, turned into bytes by KeyedArchive.h.
//
// Integers are one kind (64 bits); typed readers check the range they need (an int32 field refuses
// a value that does not fit). Sets keep their elements in the order they were given.
// Values are plain data: copy freely, no thread rule beyond that of std containers. A plain value
// holds no containers: they are made the first time a container accessor asks for them.
class ArchiveValue {
 public:
  enum class Kind { kNull, kBool, kInteger, kDouble, kString, kBytes, kDate, kList, kSet, kMap, kIntMap, kObject };

  using List = std::vector<ArchiveValue>;
  using Map = std::map<std::string, ArchiveValue, std::less<>>;
  using IntMap = std::map<int64_t, ArchiveValue>;

  ArchiveValue() = default;
  ArchiveValue(const ArchiveValue& other);
  ArchiveValue(ArchiveValue&& other) noexcept = default;
  ArchiveValue& operator=(const ArchiveValue& other);
  ArchiveValue& operator=(ArchiveValue&& other) noexcept = default;
  ~ArchiveValue() = default;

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
  const List& items() const { return containers_ ? containers_->items : noContainers().items; }  // kList, kSet
  List& items() { return containers().items; }
  const Map& entries() const { return containers_ ? containers_->entries : noContainers().entries; }  // kMap; kObject
  Map& entries() { return containers().entries; }
  const IntMap& intEntries() const { return containers_ ? containers_->intEntries : noContainers().intEntries; }
  IntMap& intEntries() { return containers().intEntries; }

  // Objects.
  const std::string& className() const { return text_; }
  void setField(std::string_view key, ArchiveValue value);
  // The field stored under `key`, or nullptr when the object has none.
  const ArchiveValue* field(std::string_view key) const;

  bool operator==(const ArchiveValue& other) const;

 private:
  Kind kind_ = Kind::kNull;
  bool bool_ = false;
  int64_t integer_ = 0;
  double real_ = 0;
  std::string text_;

  struct Containers {
    List items;
    Map entries;
    IntMap intEntries;
  };
  static const Containers& noContainers();
  Containers& containers();
  std::unique_ptr<Containers> containers_;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_KEYEDARCHIVEVALUE_H_
