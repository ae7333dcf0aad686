/*
 * Converts typed C++ values to and from archive bytes, either directly or through an ArchiveValue
 * tree. The free functions pick an ArchiveCodec by type, and the codecs of containers, optionals
 * and shared containers call the codec of what they hold, so a nested type works once its parts
 * do. A change to how a codec writes needs the matching change in its read, encode and decode. One
 * ArchiveReader passes through all the nested reads in the order of writing, and a refusal at any
 * depth makes the whole result none.
 */
#ifndef QKL_FOUNDATION_KEYEDARCHIVE_H_
#define QKL_FOUNDATION_KEYEDARCHIVE_H_

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/KeyedArchiveReader.h"
#include "foundation/KeyedArchiveRegistry.h"
#include "foundation/KeyedArchiveValue.h"
#include "foundation/KeyedArchiveWriter.h"

namespace qkl {

// Byte form of an archive (CBOR, versioned). unarchiveValue() gives none for bytes that are not an
// archive of this format, truncated, nested deeper than kMaxArchiveDepth, or that would allocate
// more than ArchiveReader's budget; it never throws.
std::string archivedData(const ArchiveValue& root);
std::optional<ArchiveValue> unarchiveValue(std::string_view bytes);

// Typed conversion between C++ values and archive values. Supported: bool, the integer types,
// double, std::string, ArchiveValue, std::shared_ptr<T> of an Archivable T (nullptr <-> null),
// std::optional<T> (nullopt <-> null), std::vector, std::set, std::map with std::string or
// integer keys, and std::shared_ptr of those containers (nullptr <-> null).
// encode() and decode() convert to and from a value tree; write() and read() do the same straight
// to and from bytes, with the same bytes and the same answers. decode() and read() refuse a value
// that is not of the expected kind, out of range, or (for objects) of an unregistered class or
// one that is not a T.
template <class T, class Enable = void>
struct ArchiveCodec;

template <class T>
ArchiveValue archiveEncode(const T& value) {
  return ArchiveCodec<T>::encode(value);
}
template <class T>
std::optional<T> archiveDecode(const ArchiveValue& value) {
  return ArchiveCodec<T>::decode(value);
}

// Bytes of a whole value, and the value back: archivedDataOf(users) and
// unarchive<std::vector<std::shared_ptr<QKLUserInfo>>>(bytes). Neither builds a value tree.
template <class T>
std::string archivedDataOf(const T& value) {
  std::string out;
  ArchiveWriter writer(out);
  // Must come before the value, because unarchive() reads the frame first.
  writer.frame();
  ArchiveCodec<T>::write(writer, value);
  return out;
}
template <class T>
std::optional<T> unarchive(std::string_view bytes) {
  ArchiveReader reader(bytes);
  T value{};
  // The order matters: frame, value, then end of input, so bytes left over after a good value also
  // give none. The value starts out default-constructed and is filled in place, which is why T
  // needs a default constructor.
  if (!reader.readFrame() || !ArchiveCodec<T>::read(reader, value) || !reader.atEnd()) return std::nullopt;
  return value;
}

// ---- codecs ----

template <>
struct ArchiveCodec<ArchiveValue> {
  // A tree is already in archive form, so decode() accepts every kind. This lets a container hold
  // mixed kinds, as in std::vector<ArchiveValue>.
  static ArchiveValue encode(const ArchiveValue& v) { return v; }
  static std::optional<ArchiveValue> decode(const ArchiveValue& v) { return v; }
  static void write(ArchiveWriter& out, const ArchiveValue& v) { out.value(v); }
  static bool read(ArchiveReader& in, ArchiveValue& v) { return in.readValue(v); }
};

template <>
struct ArchiveCodec<bool> {
  static ArchiveValue encode(bool v) { return ArchiveValue::boolean(v); }
  static std::optional<bool> decode(const ArchiveValue& v) {
    // Kinds must match exactly: an integer 1 is not taken for true.
    if (v.kind() != ArchiveValue::Kind::kBool) return std::nullopt;
    return v.asBool();
  }
  static void write(ArchiveWriter& out, bool v) { out.boolean(v); }
  static bool read(ArchiveReader& in, bool& v) { return in.readBool(v); }
};

template <class T>
struct ArchiveCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  // Integers of every width are stored as int64_t; the width of T matters only on the way back, in
  // inRange().
  static ArchiveValue encode(T v) { return ArchiveValue::integer(static_cast<int64_t>(v)); }
  static std::optional<T> decode(const ArchiveValue& v) {
    if (v.kind() != ArchiveValue::Kind::kInteger) return std::nullopt;
    T out;
    if (!inRange(v.asInteger(), out)) return std::nullopt;
    return out;
  }
  static void write(ArchiveWriter& out, T v) { out.integer(static_cast<int64_t>(v)); }
  static bool read(ArchiveReader& in, T& v) {
    int64_t n;
    return in.readInteger(n) && inRange(n, v);
  }
  // Narrows n to T and leaves out untouched when it does not fit. For uint8_t, 255 passes while
  // 256 and -1 fail; for int8_t, -128 passes and 128 fails.
  static bool inRange(int64_t n, T& out) {
    if constexpr (std::is_unsigned_v<T>) {
      // The sign is tested first: cast to uint64_t, -1 becomes the largest value there is and
      // would pass the second test when T is uint64_t.
      if (n < 0 || static_cast<uint64_t>(n) > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
    } else {
      if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return false;
    }
    out = static_cast<T>(n);
    return true;
  }
};

template <>
struct ArchiveCodec<double> {
  static ArchiveValue encode(double v) { return ArchiveValue::real(v); }
  static std::optional<double> decode(const ArchiveValue& v) {
    // A number held as an integer is refused here, not converted.
    if (v.kind() != ArchiveValue::Kind::kDouble) return std::nullopt;
    return v.asDouble();
  }
  static void write(ArchiveWriter& out, double v) { out.real(v); }
  static bool read(ArchiveReader& in, double& v) { return in.readDouble(v); }
};

template <>
struct ArchiveCodec<std::string> {
  static ArchiveValue encode(const std::string& v) { return ArchiveValue::string(v); }
  static std::optional<std::string> decode(const ArchiveValue& v) {
    // Byte strings also give their content through asString(), so only this test keeps them from
    // being taken for text.
    if (v.kind() != ArchiveValue::Kind::kString) return std::nullopt;
    return v.asString();
  }
  static void write(ArchiveWriter& out, const std::string& v) { out.string(v); }
  static bool read(ArchiveReader& in, std::string& v) { return in.readString(v); }
};

template <class T>
struct ArchiveCodec<std::optional<T>> {
  // An optional that holds an empty optional or a null pointer gives the same null as an empty
  // one, so it comes back as empty.
  static ArchiveValue encode(const std::optional<T>& v) { return v ? ArchiveCodec<T>::encode(*v) : ArchiveValue(); }
  // The result has two layers: an outer nullopt means the value was refused, an empty inner
  // optional means the archive held null.
  static std::optional<std::optional<T>> decode(const ArchiveValue& v) {
    // An empty inner value built in place: GCC 12 at -O3 takes a moved empty optional<bool> for
    // one read before it is set.
    if (v.isNull()) return std::optional<std::optional<T>>(std::in_place);
    std::optional<T> inner = ArchiveCodec<T>::decode(v);
    if (!inner) return std::nullopt;
    return inner;
  }
  static void write(ArchiveWriter& out, const std::optional<T>& v) {
    if (v) {
      ArchiveCodec<T>::write(out, *v);
    } else {
      out.null();
    }
  }
  static bool read(ArchiveReader& in, std::optional<T>& v) {
    // Takes the null only if one is next; otherwise the input is still in place for T's codec.
    if (in.takeNull()) {
      v.reset();
      return true;
    }
    // Read into a separate value, so v keeps its old content when the read fails.
    T inner{};
    if (!ArchiveCodec<T>::read(in, inner)) return false;
    v = std::move(inner);
    return true;
  }
};

template <class T>
struct ArchiveCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Archivable, T>>> {
  static ArchiveValue encode(const std::shared_ptr<T>& v) {
    if (!v) return ArchiveValue();
    ArchiveValue coder = ArchiveValue::object(v->archiveClassName());
    v->encodeWithCoder(coder);
    return coder;
  }
  static std::optional<std::shared_ptr<T>> decode(const ArchiveValue& v) {
    if (v.isNull()) return std::shared_ptr<T>();
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(ArchiveRegistry::decode(v));
    // Null comes from an unregistered class as well as from a failed cast. Both are refused, so a
    // null pointer in the result always stands for an archived null.
    if (!object) return std::nullopt;
    return object;
  }
  static void write(ArchiveWriter& out, const std::shared_ptr<T>& v) {
    if (v) {
      v->writeArchive(out);
    } else {
      out.null();
    }
  }
  static bool read(ArchiveReader& in, std::shared_ptr<T>& v) {
    if (in.takeNull()) {
      v = nullptr;
      return true;
    }
    if constexpr (std::is_same_v<T, Archivable>) {
      v = in.readObject();
    } else {
      v = std::dynamic_pointer_cast<T>(in.readObject());
    }
    // An archived null was already taken above, so a null here means no object could be read or it
    // is not a T.
    return v != nullptr;
  }
};

template <class E>
struct ArchiveCodec<std::vector<E>> {
  static ArchiveValue encode(const std::vector<E>& v) {
    ArchiveValue::List items;
    items.reserve(v.size());
    for (const E& e : v) items.push_back(ArchiveCodec<E>::encode(e));
    return ArchiveValue::list(std::move(items));
  }
  static std::optional<std::vector<E>> decode(const ArchiveValue& v) {
    if (v.kind() != ArchiveValue::Kind::kList) return std::nullopt;
    std::vector<E> out;
    out.reserve(v.items().size());
    for (const ArchiveValue& item : v.items()) {
      std::optional<E> e = ArchiveCodec<E>::decode(item);
      // One refused item refuses the whole list, so a caller never gets a shortened one.
      if (!e) return std::nullopt;
      out.push_back(std::move(*e));
    }
    return out;
  }
  static void write(ArchiveWriter& out, const std::vector<E>& v) {
    out.beginList(v.size());
    for (const E& e : v) ArchiveCodec<E>::write(out, e);
  }
  static bool read(ArchiveReader& in, std::vector<E>& v) {
    uint64_t count;
    // The count comes from the input, so the reader makes the reservation and can refuse it before
    // any item is read. Items are appended below, so v must come in empty.
    if (!in.beginList(count) || !in.reserve(v, count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      // A new element each round, because container codecs add to what they are given and default
      // values must not carry over from the item before.
      E e{};
      if (!ArchiveCodec<E>::read(in, e)) return false;
      v.push_back(std::move(e));
    }
    in.endList();
    return true;
  }
};

template <class E>
struct ArchiveCodec<std::set<E>> {
  static ArchiveValue encode(const std::set<E>& v) {
    ArchiveValue::List items;
    for (const E& e : v) items.push_back(ArchiveCodec<E>::encode(e));
    return ArchiveValue::set(std::move(items));
  }
  static std::optional<std::set<E>> decode(const ArchiveValue& v) {
    if (v.kind() != ArchiveValue::Kind::kSet) return std::nullopt;
    std::set<E> out;
    for (const ArchiveValue& item : v.items()) {
      std::optional<E> e = ArchiveCodec<E>::decode(item);
      if (!e) return std::nullopt;
      // Repeated items are merged, not refused: 1, 1, 2 gives {1, 2}.
      out.insert(std::move(*e));
    }
    return out;
  }
  static void write(ArchiveWriter& out, const std::set<E>& v) {
    out.beginSet(v.size());
    // Items go out in the set's own order, so a std::set<int> filled with 3, 1, 2 is stored as 1,
    // 2, 3.
    for (const E& e : v) ArchiveCodec<E>::write(out, e);
  }
  static bool read(ArchiveReader& in, std::set<E>& v) {
    uint64_t count;
    if (!in.beginSet(count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      E e{};
      // Nothing is reserved from the count; each item is charged to the reader's budget before it
      // is read, 8 + 32 = 40 bytes for an int64_t. A huge count with few items behind it thus
      // costs little before the read fails.
      if (!in.charge(sizeof(E) + 32) || !ArchiveCodec<E>::read(in, e)) return false;
      v.insert(std::move(e));
    }
    in.endSet();
    return true;
  }
};

template <class V>
struct ArchiveCodec<std::map<std::string, V>> {
  static ArchiveValue encode(const std::map<std::string, V>& v) {
    ArchiveValue::Map entries;
    for (const auto& [k, e] : v) entries.emplace(k, ArchiveCodec<V>::encode(e));
    return ArchiveValue::map(std::move(entries));
  }
  static std::optional<std::map<std::string, V>> decode(const ArchiveValue& v) {
    if (v.kind() != ArchiveValue::Kind::kMap) return std::nullopt;
    std::map<std::string, V> out;
    for (const auto& [k, item] : v.entries()) {
      std::optional<V> e = ArchiveCodec<V>::decode(item);
      if (!e) return std::nullopt;
      out.emplace(k, std::move(*e));
    }
    return out;
  }
  static void write(ArchiveWriter& out, const std::map<std::string, V>& v) {
    out.beginMap(v.size());
    for (const auto& [k, e] : v) {
      // The key goes directly before its value, the order in which read() takes them.
      out.key(k);
      ArchiveCodec<V>::write(out, e);
    }
  }
  static bool read(ArchiveReader& in, std::map<std::string, V>& v) {
    uint64_t count;
    if (!in.beginMap(count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      std::string_view k;
      V e{};
      // The charge includes the key's length and comes before the key is copied: key "name" with
      // an int64_t value costs 8 + 4 + 64 = 76 bytes. The view k must stay valid while the value
      // is read, since the copy is made only afterwards.
      if (!in.key(k) || !in.charge(sizeof(V) + k.size() + 64) || !ArchiveCodec<V>::read(in, e)) return false;
      v.insert_or_assign(std::string(k), std::move(e));  // a repeated key keeps its last value
    }
    in.endMap();
    return true;
  }
};

template <class K, class V>
struct ArchiveCodec<std::map<K, V>, std::enable_if_t<std::is_integral_v<K> && !std::is_same_v<K, bool>>> {
  static ArchiveValue encode(const std::map<K, V>& v) {
    ArchiveValue::IntMap entries;
    for (const auto& [k, e] : v) entries.emplace(static_cast<int64_t>(k), ArchiveCodec<V>::encode(e));
    return ArchiveValue::intMap(std::move(entries));
  }
  static std::optional<std::map<K, V>> decode(const ArchiveValue& v) {
    if (v.kind() != ArchiveValue::Kind::kIntMap) return std::nullopt;
    std::map<K, V> out;
    for (const auto& [k, item] : v.intEntries()) {
      // Sent through the key's codec for its range check: a std::map<uint8_t, V> refuses the whole
      // map when it meets key 300.
      std::optional<K> key = ArchiveCodec<K>::decode(ArchiveValue::integer(k));
      std::optional<V> e = ArchiveCodec<V>::decode(item);
      if (!key || !e) return std::nullopt;
      out.emplace(*key, std::move(*e));
    }
    return out;
  }
  static void write(ArchiveWriter& out, const std::map<K, V>& v) {
    out.beginIntMap(v.size());
    for (const auto& [k, e] : v) {
      // Keys are widened to int64_t whatever K is, so the stored form does not depend on the key's
      // width.
      out.intMapEntry(static_cast<int64_t>(k));
      ArchiveCodec<V>::write(out, e);
    }
  }
  static bool read(ArchiveReader& in, std::map<K, V>& v) {
    uint64_t count;
    if (!in.beginIntMap(count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      int64_t raw;
      K k{};
      V e{};
      if (!in.intMapKey(raw) || !in.charge(sizeof(V) + 64) || !ArchiveCodec<V>::read(in, e)) return false;
      // Without this check a key could wrap onto another one: 300 cut down to uint8_t is 44 and
      // would replace the entry of the real 44.
      if (!ArchiveCodec<K>::inRange(raw, k)) return false;
      v.insert_or_assign(k, std::move(e));  // a repeated key keeps its last value
    }
    in.endIntMap();
    return true;
  }
};

// Shared containers (the form generated structs hold them in).
template <class C>
struct ArchiveCodec<std::shared_ptr<C>, std::enable_if_t<!std::is_base_of_v<Archivable, C>>> {
  // A null pointer and a pointer to an empty container stay distinct: the first is stored as null,
  // the second as a container with no items.
  static ArchiveValue encode(const std::shared_ptr<C>& v) { return v ? ArchiveCodec<C>::encode(*v) : ArchiveValue(); }
  static std::optional<std::shared_ptr<C>> decode(const ArchiveValue& v) {
    if (v.isNull()) return std::shared_ptr<C>();
    std::optional<C> inner = ArchiveCodec<C>::decode(v);
    if (!inner) return std::nullopt;
    return std::make_shared<C>(std::move(*inner));
  }
  static void write(ArchiveWriter& out, const std::shared_ptr<C>& v) {
    if (v) {
      ArchiveCodec<C>::write(out, *v);
    } else {
      out.null();
    }
  }
  static bool read(ArchiveReader& in, std::shared_ptr<C>& v) {
    if (in.takeNull()) {
      v = nullptr;
      return true;
    }
    // Each pointer read gets a container of its own, so two pointers that shared one when written
    // come back separate. v is set only after the whole container was read.
    auto inner = std::make_shared<C>();
    if (!ArchiveCodec<C>::read(in, *inner)) return false;
    v = std::move(inner);
    return true;
  }
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_KEYEDARCHIVE_H_
