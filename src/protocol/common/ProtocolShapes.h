/*
 * Gives each Thrift type a set of static functions that nest the way the types do: a container
 * shape calls the same function of its element, key or value shape. Wire reads and writes are
 * templates over the protocol, so one body serves both the WireReader/WireWriter pair and Thrift's
 * TProtocol, and they return the sum of the byte counts the protocol reports. Bad wire input
 * surfaces as an exception, whereas unarchive() returns false. The constants steer the callers:
 * kMinSize feeds the count check, kRecord selects block reading in List, and kObject tells
 * FieldOps whether a value can be nil. Container and struct readers fill a new object and assign
 * it last, so a failure leaves the target as it was.
 */
#ifndef QKL_PROTOCOL_COMMON_PROTOCOLSHAPES_H_
#define QKL_PROTOCOL_COMMON_PROTOCOLSHAPES_H_

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <thrift/protocol/TProtocol.h>

#include "foundation/KeyedArchive.h"
#include "foundation/Redact.h"
#include "protocol/common/BinaryProtocol.h"
#include "protocol/common/DecodeArena.h"
#include "protocol/common/ProtocolStruct.h"

// What the generated structs do with one value of each Thrift type: write and read it, compare,
// hash, describe and archive it. A shape names the C++ form of the value (`Elem`, its form inside
// containers, and `Field`, its form as a struct field) and does the work; the generated code only
// lists fields and shapes. Everything here is stateless.
namespace qkl::shape {

using apache::thrift::protocol::TProtocol;
using apache::thrift::protocol::TType;

// Bytes still unread, or none when the protocol does not read from a memory buffer.
inline std::optional<uint32_t> remainingBytes(WireReader* in) { return in->remaining(); }
// Only a TMemoryBuffer directly under the protocol can tell its remaining size; with another
// transport the cast gives null and the caller has to do without the check.
inline std::optional<uint32_t> remainingBytes(TProtocol* in) {
  auto* buffer = dynamic_cast<apache::thrift::transport::TMemoryBuffer*>(in->getTransport().get());
  if (!buffer) return std::nullopt;
  return buffer->available_read();
}

// A container count from the wire must fit in what remains before anything is allocated: each
// element takes at least `minSize` bytes. Returns the capacity to reserve.
template <class P>
size_t checkedCapacity(P* in, uint32_t count, uint32_t minSize) {
  // With 100 bytes left, a count of 1000 at 4 bytes each needs 4000 and throws. The product is
  // taken in 64 bits because in 32 bits a count of 2^30 times 4 would wrap to 0 and pass.
  std::optional<uint32_t> remaining = remainingBytes(in);
  // With the size unknown, the count can't be judged, so only the reservation is capped. A longer
  // list still reads in full and grows as it goes.
  if (!remaining) return std::min<uint32_t>(count, 4096);
  if (static_cast<uint64_t>(count) * minSize > *remaining) {
    throw apache::thrift::protocol::TProtocolException(apache::thrift::protocol::TProtocolException::INVALID_DATA,
                                                       "Container size exceeds the remaining input");
  }
  return count;
}

// Skips a value of a type the reader does not expect; kept out of line so that the readers, which
// inline everything else, stay small.
template <class P>
[[gnu::noinline]] uint32_t skipValue(P* in, TType type) {
  return apache::thrift::protocol::skip(*in, type);
}
// For a WireReader* this plain overload wins over the template above, so the reader's own skip()
// is used.
inline uint32_t skipValue(WireReader* in, TType type) { return in->skip(type); }

// Counts a struct's nesting on the reader for as long as it reads the struct; too deep a nesting
// throws TProtocolException (DEPTH_LIMIT).
template <class P>
class ReadDepth {
 public:
  // The destructor undoes the count on an early return or an exception as well, so one reader can
  // go on to sibling structs at the right depth.
  explicit ReadDepth(P& in) : in_(in) { in_.incrementInputRecursionDepth(); }
  ~ReadDepth() { in_.decrementInputRecursionDepth(); }
  // A copy would decrement a second time for a single increment.
  ReadDepth(const ReadDepth&) = delete;
  ReadDepth& operator=(const ReadDepth&) = delete;

 private:
  P& in_;
};

// The bytes are taken as unsigned char: a signed 0xFF would widen to -1 and flip all 64 bits of
// the hash instead of the low 8. Empty text hashes to the starting value, which keeps it apart
// from a nil field, hashed as 0 by FieldOps.
inline uint64_t hashBytes(std::string_view s) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Sign extension makes the hash independent of width: -1 gives 2^64 - 1 whether it was an I16 or
// an I64.
inline uint64_t hashInteger(int64_t v) { return static_cast<uint64_t>(v); }

// T is the C++ type, kTypeCode picks the protocol call and kMin is the encoded size in bytes. The
// last branch of write() and read() takes any code not named before it, so a new type code needs
// its own branch or it travels as an I64.
template <class T, TType kTypeCode, uint32_t kMin>
struct Integral {
  using Elem = T;
  using Field = T;
  static constexpr TType kType = kTypeCode;
  static constexpr uint32_t kMinSize = kMin;
  static constexpr bool kRecord = false;
  static constexpr bool kObject = false;

  template <class P>
  static uint32_t write(P* out, T v) {
    if constexpr (kTypeCode == apache::thrift::protocol::T_BOOL) {
      return out->writeBool(v);
    } else if constexpr (kTypeCode == apache::thrift::protocol::T_BYTE) {
      // Thrift bytes are signed while Elem is uint8_t. 200 goes out as -56, and the cast in read()
      // turns it back into 200.
      return out->writeByte(static_cast<int8_t>(v));
    } else if constexpr (kTypeCode == apache::thrift::protocol::T_I16) {
      return out->writeI16(v);
    } else if constexpr (kTypeCode == apache::thrift::protocol::T_I32) {
      return out->writeI32(v);
    } else {
      return out->writeI64(v);
    }
  }
  template <class P>
  static uint32_t read(P* in, T& v) {
    if constexpr (kTypeCode == apache::thrift::protocol::T_BOOL) {
      return in->readBool(v);
    } else if constexpr (kTypeCode == apache::thrift::protocol::T_BYTE) {
      int8_t b = 0;
      uint32_t n = in->readByte(b);
      v = static_cast<uint8_t>(b);
      return n;
    } else if constexpr (kTypeCode == apache::thrift::protocol::T_I16) {
      return in->readI16(v);
    } else if constexpr (kTypeCode == apache::thrift::protocol::T_I32) {
      return in->readI32(v);
    } else {
      return in->readI64(v);
    }
  }
  static bool equal(T a, T b) { return a == b; }
  static uint64_t hash(T v) { return hashInteger(static_cast<int64_t>(v)); }
  static void describe(std::string& out, T v) {
    if constexpr (std::is_same_v<T, bool>) {
      out += v ? '1' : '0';
    } else {
      out += std::to_string(static_cast<int64_t>(v));
    }
  }
  static ArchiveValue archive(T v) { return ArchiveCodec<T>::encode(v); }
  static bool unarchive(const ArchiveValue& a, T& v) {
    // Decodes into an optional first, so `v` keeps its value when the codec refuses.
    std::optional<T> d = ArchiveCodec<T>::decode(a);
    if (!d) return false;
    v = *d;
    return true;
  }
};

using Bool = Integral<bool, apache::thrift::protocol::T_BOOL, 1>;
using Byte = Integral<uint8_t, apache::thrift::protocol::T_BYTE, 1>;
using I16 = Integral<int16_t, apache::thrift::protocol::T_I16, 2>;
using I32 = Integral<int32_t, apache::thrift::protocol::T_I32, 4>;
using I64 = Integral<int64_t, apache::thrift::protocol::T_I64, 8>;

struct Double {
  using Elem = double;
  using Field = double;
  static constexpr TType kType = apache::thrift::protocol::T_DOUBLE;
  static constexpr uint32_t kMinSize = 8;
  static constexpr bool kRecord = false;
  static constexpr bool kObject = false;

  template <class P>
  static uint32_t write(P* out, double v) { return out->writeDouble(v); }
  template <class P>
  static uint32_t read(P* in, double& v) { return in->readDouble(v); }
  // Plain comparison: NaN differs from itself, so a list holding one never equals a copy of that
  // list.
  static bool equal(double a, double b) { return a == b; }
  static uint64_t hash(double v) { return v == 0 ? 0 : std::bit_cast<uint64_t>(v); }  // -0 == 0
  static void describe(std::string& out, double v) {
    // "%f" writes out every digit before the point. The largest double needs 309 of them, plus a
    // sign, the point and 6 decimals, 317 characters in all, so nothing is cut off.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    out += buffer;
  }
  static ArchiveValue archive(double v) { return ArchiveValue::real(v); }
  static bool unarchive(const ArchiveValue& a, double& v) {
    // Only a value archived as a double is accepted; an integer is refused, not converted.
    if (a.kind() != ArchiveValue::Kind::kDouble) return false;
    v = a.asDouble();
    return true;
  }
};

// Text and byte buffers; a field holds std::optional<std::string> (nullopt is nil).
template <bool kIsBinary>
struct Text {
  using Elem = std::string;
  using Field = std::optional<std::string>;
  static constexpr TType kType = apache::thrift::protocol::T_STRING;
  // The 4-byte length in front of the text, which is there even when the text is empty.
  static constexpr uint32_t kMinSize = 4;
  static constexpr bool kRecord = false;
  static constexpr bool kObject = true;

  template <class P>
  static uint32_t write(P* out, const std::string& v) {
    if constexpr (kIsBinary) {
      return out->writeBinary(v);
    } else {
      return out->writeString(v);
    }
  }
  template <class P>
  static uint32_t read(P* in, std::string& v) {
    if constexpr (kIsBinary) {
      return in->readBinary(v);
    } else {
      return in->readString(v);
    }
  }
  static bool equal(const std::string& a, const std::string& b) { return a == b; }
  static uint64_t hash(const std::string& v) { return hashBytes(v); }
  // Text in quotes; bytes by their length only ("<200 bytes>"): a body or key has no place in a log.
  static void describe(std::string& out, const std::string& v) {
    if constexpr (kIsBinary) {
      out += '<';
      out += std::to_string(v.size());
      out += " bytes>";
    } else {
      out += '"';
      out += v;
      out += '"';
    }
  }
  static ArchiveValue archive(const std::string& v) {
    return kIsBinary ? ArchiveValue::bytes(v) : ArchiveValue::string(v);
  }
  static bool unarchive(const ArchiveValue& a, std::string& v) {
    // The two kinds don't mix: a string is refused by Binary and bytes are refused by String,
    // although asString() reads the content of both.
    if (a.kind() != (kIsBinary ? ArchiveValue::Kind::kBytes : ArchiveValue::Kind::kString)) return false;
    v = a.asString();
    return true;
  }
};

using String = Text<false>;
using Binary = Text<true>;

// These overloads pick the struct's method by protocol type, so that Struct can call one name from
// its templates.
inline uint32_t writeStruct(WireWriter* out, const ProtocolStruct& s) { return s.writeWire(out); }
inline uint32_t writeStruct(TProtocol* out, const ProtocolStruct& s) { return s.write(out); }
inline uint32_t readStruct(WireReader* in, ProtocolStruct& s) { return s.readWire(in); }
inline uint32_t readStruct(TProtocol* in, ProtocolStruct& s) { return s.read(in); }

template <class T>
struct Struct {
  using Elem = std::shared_ptr<T>;
  using Field = std::shared_ptr<T>;
  static constexpr TType kType = apache::thrift::protocol::T_STRUCT;
  // A struct without fields is just its stop byte.
  static constexpr uint32_t kMinSize = 1;
  static constexpr bool kObject = true;

  template <class P>
  static uint32_t write(P* out, const Elem& v) {
    if (!v) {
      // A container may hold no object in a slot; it goes out as a struct with no fields so that
      // the element count stays right.
      uint32_t n = out->writeStructBegin("");
      n += out->writeFieldStop();
      return n + out->writeStructEnd();
    }
    return writeStruct(out, *v);
  }
  template <class P>
  static uint32_t read(P* in, Elem& v) {
    // A new object is made each time, so reading never yields nil. An empty slot written as a
    // struct with no fields therefore comes back as an object, not as nil.
    auto s = DecodeSession::makeShared<T>();
    uint32_t n = readStruct(in, *s);
    v = std::move(s);
    return n;
  }
  // `count` records appended to `out`. Records are made in blocks (16, then twice the last, at most
  // kMaxBlock) that share one allocation each: a list of a thousand records costs a handful of
  // allocations instead of a thousand, and a count larger than the records that follow costs no
  // more than the records read. A record kept after its list is gone keeps its block alive.
  static constexpr bool kRecord = true;
  static constexpr uint32_t kMaxBlock = 1024;
  template <class P>
  static uint32_t readRecords(P* in, uint32_t count, std::vector<Elem>& out) {
    uint32_t n = 0;
    uint32_t block = 16;
    while (count > 0) {
      // A count of 1000 gives blocks of 16, 32, 64, 128, 256 and then the 504 left over, six
      // allocations in all. Each block is filled before the next is made, so when the input runs
      // out the exception comes before any larger block is allocated.
      const uint32_t size = std::min(count, block);
      std::shared_ptr<T[]> records = std::make_shared<T[]>(size);
      for (uint32_t i = 0; i < size; ++i) {
        n += readStruct(in, records[i]);
        // The aliasing constructor: the pointer leads to one record but shares ownership of the
        // whole block.
        out.emplace_back(records, &records[i]);
      }
      count -= size;
      block = std::min(block * 2, kMaxBlock);
    }
    return n;
  }
  static bool equal(const Elem& a, const Elem& b) {
    // Two nils are equal, and nil differs from an object even if all its fields are unset. The
    // pointer test below saves a field-by-field comparison when both sides share one object.
    if (!a || !b) return !a && !b;
    return a == b || a->isEqual(*b);
  }
  static uint64_t hash(const Elem& v) { return v ? v->hash() : 0; }
  static void describe(std::string& out, const Elem& v) { out += v ? v->description() : "(null)"; }
  static ArchiveValue archive(const Elem& v) { return ArchiveCodec<Elem>::encode(v); }
  static bool unarchive(const ArchiveValue& a, Elem& v) {
    std::optional<Elem> d = ArchiveCodec<Elem>::decode(a);
    if (!d) return false;
    v = std::move(*d);
    return true;
  }
};

template <class E>
struct List {
  using Container = std::vector<typename E::Elem>;
  using Elem = std::shared_ptr<Container>;
  using Field = Elem;
  static constexpr TType kType = apache::thrift::protocol::T_LIST;
  // One byte for the element type and four for the count, which is all an empty list takes.
  static constexpr uint32_t kMinSize = 5;
  static constexpr bool kRecord = false;
  static constexpr bool kObject = true;

  template <class P>
  static uint32_t write(P* out, const Elem& v) {
    uint32_t n = out->writeListBegin(E::kType, static_cast<uint32_t>(v->size()));
    for (const auto& e : *v) n += E::write(out, e);
    return n + out->writeListEnd();
  }
  template <class P>
  static uint32_t read(P* in, Elem& v) {
    TType type;
    uint32_t count = 0;
    uint32_t n = in->readListBegin(type, count);
    auto list = DecodeSession::makeShared<Container>();
    // The check has to come before the reserve, since `count` is whatever the input says. For
    // structs, at 1 byte each, 50 remaining bytes allow a count of 50 at most.
    list->reserve(checkedCapacity(in, count, E::kMinSize));
    if constexpr (E::kRecord) {
      n += E::readRecords(in, count, *list);
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        typename E::Elem e{};
        n += E::read(in, e);
        list->push_back(std::move(e));
      }
    }
    n += in->readListEnd();
    v = std::move(list);
    return n;
  }
  static bool equal(const Elem& a, const Elem& b) {
    if (!a || !b) return !a && !b;
    // The form with both end iterators also compares lengths, so a list isn't equal to a longer
    // one that begins with it.
    return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                      [](const auto& x, const auto& y) { return E::equal(x, y); });
  }
  static uint64_t hash(const Elem& v) {
    if (!v) return 0;
    // Starting at 1 sets an empty list apart from nil, which is 0. Set starts at 2 and Map at 3,
    // so empty containers of different kinds differ too. For the I32 list [2, 3]: 1 * 31 + 2 = 33,
    // then 33 * 31 + 3 = 1026. Overflow simply wraps, and the order of the elements matters.
    uint64_t h = 1;
    for (const auto& e : *v) h = h * 31 + E::hash(e);
    return h;
  }
  static void describe(std::string& out, const Elem& v) {
    if (!v) {
      out += "(null)";
      return;
    }
    out += '[';
    for (size_t i = 0; i < v->size(); ++i) {
      if (i) out += ',';
      E::describe(out, (*v)[i]);
    }
    out += ']';
  }
  static ArchiveValue archive(const Elem& v) {
    // Nil becomes a default ArchiveValue and an empty list becomes a list with no items, so
    // unarchive() can tell them apart again.
    if (!v) return ArchiveValue();
    ArchiveValue::List items;
    items.reserve(v->size());
    for (const auto& e : *v) items.push_back(E::archive(e));
    return ArchiveValue::list(std::move(items));
  }
  static bool unarchive(const ArchiveValue& a, Elem& v) {
    if (a.isNull()) {
      v = nullptr;
      return true;
    }
    // An archived set is refused here even if its items would fit. One bad item also fails the
    // whole list, and `v` is then left untouched.
    if (a.kind() != ArchiveValue::Kind::kList) return false;
    auto list = std::make_shared<Container>();
    list->reserve(a.items().size());
    for (const ArchiveValue& item : a.items()) {
      typename E::Elem e{};
      if (!E::unarchive(item, e)) return false;
      list->push_back(std::move(e));
    }
    v = std::move(list);
    return true;
  }
};

template <class E>
struct Set {
  using Container = std::set<typename E::Elem>;
  using Elem = std::shared_ptr<Container>;
  using Field = Elem;
  static constexpr TType kType = apache::thrift::protocol::T_SET;
  static constexpr uint32_t kMinSize = 5;
  static constexpr bool kRecord = false;
  static constexpr bool kObject = true;

  template <class P>
  static uint32_t write(P* out, const Elem& v) {
    uint32_t n = out->writeSetBegin(E::kType, static_cast<uint32_t>(v->size()));
    for (const auto& e : *v) n += E::write(out, e);
    return n + out->writeSetEnd();
  }
  template <class P>
  static uint32_t read(P* in, Elem& v) {
    TType type;
    uint32_t count = 0;
    uint32_t n = in->readSetBegin(type, count);
    // Called only for its exception: a std::set has nothing to reserve, so the returned capacity
    // is dropped.
    checkedCapacity(in, count, E::kMinSize);
    auto set = DecodeSession::makeShared<Container>();
    for (uint32_t i = 0; i < count; ++i) {
      typename E::Elem e{};
      n += E::read(in, e);
      // A repeated element is read but not kept, so the set can end up smaller than `count`. The
      // loop still runs `count` times, because each element has to be consumed to reach what
      // follows.
      set->insert(std::move(e));
    }
    n += in->readSetEnd();
    v = std::move(set);
    return n;
  }
  static bool equal(const Elem& a, const Elem& b) {
    if (!a || !b) return !a && !b;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                      [](const auto& x, const auto& y) { return E::equal(x, y); });
  }
  static uint64_t hash(const Elem& v) {
    if (!v) return 0;
    uint64_t h = 2;
    // Walks the set in its sorted order, so the order in which numbers or texts were inserted has
    // no effect. For the I32 set {2, 3}: 2 * 31 + 2 = 64, then 64 * 31 + 3 = 1987.
    for (const auto& e : *v) h = h * 31 + E::hash(e);
    return h;
  }
  static void describe(std::string& out, const Elem& v) {
    if (!v) {
      out += "(null)";
      return;
    }
    out += '{';
    bool first = true;
    for (const auto& e : *v) {
      if (!first) out += ',';
      first = false;
      E::describe(out, e);
    }
    out += '}';
  }
  static ArchiveValue archive(const Elem& v) {
    if (!v) return ArchiveValue();
    ArchiveValue::List items;
    // The items go out in the set's own order; unarchive() inserts them again, so it doesn't
    // depend on that order.
    for (const auto& e : *v) items.push_back(E::archive(e));
    return ArchiveValue::set(std::move(items));
  }
  static bool unarchive(const ArchiveValue& a, Elem& v) {
    if (a.isNull()) {
      v = nullptr;
      return true;
    }
    if (a.kind() != ArchiveValue::Kind::kSet) return false;
    auto set = std::make_shared<Container>();
    for (const ArchiveValue& item : a.items()) {
      typename E::Elem e{};
      if (!E::unarchive(item, e)) return false;
      set->insert(std::move(e));
    }
    v = std::move(set);
    return true;
  }
};

template <class K, class V>
struct Map {
  using Container = std::map<typename K::Elem, typename V::Elem>;
  using Elem = std::shared_ptr<Container>;
  using Field = Elem;
  static constexpr TType kType = apache::thrift::protocol::T_MAP;
  // Two type bytes, for key and value, and the 4-byte count.
  static constexpr uint32_t kMinSize = 6;
  static constexpr bool kRecord = false;
  static constexpr bool kObject = true;
  // Decides between the two archive forms, a map with text keys or one with integer keys. Binary
  // keys count as text here, since their Elem is std::string as well.
  static constexpr bool kTextKeys = std::is_same_v<typename K::Elem, std::string>;

  template <class P>
  static uint32_t write(P* out, const Elem& v) {
    uint32_t n = out->writeMapBegin(K::kType, V::kType, static_cast<uint32_t>(v->size()));
    for (const auto& [key, value] : *v) {
      n += K::write(out, key);
      n += V::write(out, value);
    }
    return n + out->writeMapEnd();
  }
  template <class P>
  static uint32_t read(P* in, Elem& v) {
    TType keyType;
    TType valueType;
    uint32_t count = 0;
    uint32_t n = in->readMapBegin(keyType, valueType, count);
    // One entry is a key and a value, so the minimum is their sum: a map from String to I32 needs
    // 4 + 4 = 8 bytes per entry, and 80 remaining bytes allow 10 entries.
    checkedCapacity(in, count, K::kMinSize + V::kMinSize);
    auto map = DecodeSession::makeShared<Container>();
    for (uint32_t i = 0; i < count; ++i) {
      typename K::Elem key{};
      typename V::Elem value{};
      n += K::read(in, key);
      n += V::read(in, value);
      map->insert_or_assign(std::move(key), std::move(value));  // a repeated key keeps the later value
    }
    n += in->readMapEnd();
    v = std::move(map);
    return n;
  }
  static bool equal(const Elem& a, const Elem& b) {
    if (!a || !b) return !a && !b;
    // Both maps are sorted by key, so walking them side by side pairs up equal keys; the first
    // differing key or value ends the comparison.
    return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const auto& x, const auto& y) {
      return K::equal(x.first, y.first) && V::equal(x.second, y.second);
    });
  }
  static uint64_t hash(const Elem& v) {
    if (!v) return 0;
    uint64_t h = 3;
    // The value's hash is multiplied before the XOR. Without that, equal key and value would
    // cancel to 0, and {5: 5} would hash like {7: 7}. For {1: 2} in integers: 2 * 16777619 =
    // 33555238, XOR 1 gives 33555239, plus 3 * 31 gives 33555332.
    for (const auto& [key, value] : *v) h = h * 31 + (K::hash(key) ^ (V::hash(value) * 16777619u));
    return h;
  }
  // The key itself is always printed; a secret name only replaces its value, of whatever shape V
  // is. Maps with integer keys have no names to test, and a map nested as a value tests its own
  // keys when its turn comes.
  static void describe(std::string& out, const Elem& v) {
    if (!v) {
      out += "(null)";
      return;
    }
    out += '{';
    bool first = true;
    for (const auto& [key, value] : *v) {
      if (!first) out += ',';
      first = false;
      K::describe(out, key);
      out += ':';
      if constexpr (kTextKeys) {
        // A value under a key that names a secret ("token", "appKey", ...) is not shown.
        if (isSecretName(key)) {
          out += '"';
          out += kRedacted;
          out += '"';
          continue;
        }
      }
      V::describe(out, value);
    }
    out += '}';
  }
  static ArchiveValue archive(const Elem& v) {
    if (!v) return ArchiveValue();
    if constexpr (kTextKeys) {
      ArchiveValue::Map entries;
      for (const auto& [key, value] : *v) entries.emplace(key, V::archive(value));
      return ArchiveValue::map(std::move(entries));
    } else {
      ArchiveValue::IntMap entries;
      // Integer keys of every width are stored as 64 bits, so the archive form doesn't depend on
      // K.
      for (const auto& [key, value] : *v) entries.emplace(static_cast<int64_t>(key), V::archive(value));
      return ArchiveValue::intMap(std::move(entries));
    }
  }
  static bool unarchive(const ArchiveValue& a, Elem& v) {
    if (a.isNull()) {
      v = nullptr;
      return true;
    }
    auto map = std::make_shared<Container>();
    if constexpr (kTextKeys) {
      if (a.kind() != ArchiveValue::Kind::kMap) return false;
      for (const auto& [key, item] : a.entries()) {
        typename V::Elem value{};
        if (!V::unarchive(item, value)) return false;
        map->emplace(key, std::move(value));
      }
    } else {
      if (a.kind() != ArchiveValue::Kind::kIntMap) return false;
      for (const auto& [key, item] : a.intEntries()) {
        typename K::Elem k{};
        typename V::Elem value{};
        // The 64-bit key goes back through K::unarchive(), so the key type's codec decides whether
        // it is acceptable. A refused key or value fails the whole map.
        if (!K::unarchive(ArchiveValue::integer(key), k) || !V::unarchive(item, value)) return false;
        map->emplace(k, std::move(value));
      }
    }
    v = std::move(map);
    return true;
  }
};

}  // namespace qkl::shape

#endif  // QKL_PROTOCOL_COMMON_PROTOCOLSHAPES_H_
