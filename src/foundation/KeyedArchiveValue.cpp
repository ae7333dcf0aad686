/*
 * Builds, copies and compares the nodes of an archive tree. Each factory starts from a null value,
 * sets the kind and fills the one member that kind uses. Lists, sets and maps live in a separately
 * allocated block that a value owns alone and that appears only on first mutable access. Const
 * reads of a value without the block are answered from one shared empty instance, so reading never
 * allocates a block for the value.
 */
#include "foundation/KeyedArchiveValue.h"

namespace qkl {

const ArchiveValue::Containers& ArchiveValue::noContainers() {
  static const Containers* none = new Containers();  // never destroyed: values may be read during exit
  return *none;
}

// The block has a single owner, so it is cloned, and with it the whole subtree. A value without a
// block yields a copy without one.
ArchiveValue::ArchiveValue(const ArchiveValue& other)
    : kind_(other.kind_),
      bool_(other.bool_),
      integer_(other.integer_),
      real_(other.real_),
      text_(other.text_),
      containers_(other.containers_ ? std::make_unique<Containers>(*other.containers_) : nullptr) {}

// The copy is complete before the old contents are released, so assigning a value one of its own
// descendants works, as in v = v.items()[0].
ArchiveValue& ArchiveValue::operator=(const ArchiveValue& other) {
  if (this != &other) *this = ArchiveValue(other);
  return *this;
}

// Reached through the non-const accessors, so even looking at items() on a mutable plain value
// allocates the block.
ArchiveValue::Containers& ArchiveValue::containers() {
  if (!containers_) containers_ = std::make_unique<Containers>();
  return *containers_;
}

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

// Shares real_ with kDouble; only the kind tells a date from a plain number.
ArchiveValue ArchiveValue::date(double secondsSince1970) {
  ArchiveValue a;
  a.kind_ = Kind::kDate;
  a.real_ = secondsSince1970;
  return a;
}

ArchiveValue ArchiveValue::list(List items) {
  ArchiveValue a;
  a.kind_ = Kind::kList;
  a.containers().items = std::move(items);
  return a;
}

ArchiveValue ArchiveValue::set(List items) {
  ArchiveValue a;
  a.kind_ = Kind::kSet;
  a.containers().items = std::move(items);
  return a;
}

ArchiveValue ArchiveValue::map(Map entries) {
  ArchiveValue a;
  a.kind_ = Kind::kMap;
  a.containers().entries = std::move(entries);
  return a;
}

ArchiveValue ArchiveValue::intMap(IntMap entries) {
  ArchiveValue a;
  a.kind_ = Kind::kIntMap;
  a.containers().intEntries = std::move(entries);
  return a;
}

// Makes no block yet; the first setField() or mutable entries() does.
ArchiveValue ArchiveValue::object(std::string className) {
  ArchiveValue a;
  a.kind_ = Kind::kObject;
  a.text_ = std::move(className);
  return a;
}

// Replaces an existing field in place. Otherwise `it` is the end of the map, a hint that makes
// adding keys in ascending order cheap.
void ArchiveValue::setField(std::string_view key, ArchiveValue value) {
  Map& fields = entries();
  auto it = fields.find(key);
  if (it != fields.end()) {
    it->second = std::move(value);
  } else {
    fields.emplace_hint(it, key, std::move(value));
  }
}

// The pointer stays valid while other fields are added, since map nodes don't move. Setting the
// same key again changes the value it points to.
const ArchiveValue* ArchiveValue::field(std::string_view key) const {
  const Map& fields = entries();
  auto it = fields.find(key);
  return it == fields.end() ? nullptr : &it->second;
}

// Kinds must match first, so integer(1) differs from real(1.0). A NaN is unequal to itself, which
// makes a tree holding one unequal to its own copy.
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
      // Sets compare in stored order too: {1, 2} and {2, 1} are unequal.
      return items() == other.items();
    case Kind::kMap:
      return entries() == other.entries();
    case Kind::kIntMap:
      return intEntries() == other.intEntries();
    case Kind::kObject:
      // Const access treats a missing block as empty, so an object never given fields equals one
      // whose map was created but left empty.
      return text_ == other.text_ && entries() == other.entries();
  }
  return false;
}

}  // namespace qkl
