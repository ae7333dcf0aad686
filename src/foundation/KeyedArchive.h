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

#include "foundation/KeyedArchiveValue.h"

namespace qkl {

// An object that can be kept in a keyed archive: it writes its fields under its own keys, and its
// class is registered (ArchiveRegistry) with a function that restores it from those fields.
class Archivable {
 public:
  virtual ~Archivable() = default;
  // The name the object is archived and registered under ("QKLUserInfo").
  virtual const char* archiveClassName() const = 0;
  // Writes the object's fields into `coder`, an object value of archiveClassName().
  virtual void encodeWithCoder(ArchiveValue& coder) const = 0;
};

// Class name -> restore function. Decoding accepts only classes registered here.
// Thread-safe; classes register during static initialisation or at any later time.
class ArchiveRegistry {
 public:
  // Restores an object from its archived fields; returns nullptr when a field has the wrong type.
  using Decoder = std::function<std::shared_ptr<Archivable>(const ArchiveValue& coder)>;

  // A later registration of the same name replaces the earlier one.
  static void registerClass(const std::string& className, Decoder decoder);
  static bool isRegistered(const std::string& className);
  // The restored object, or nullptr when `coder` is no object, its class is unknown or it does
  // not decode.
  static std::shared_ptr<Archivable> decode(const ArchiveValue& coder);
};

// Byte form of an archive (CBOR, versioned). unarchiveValue() gives none for bytes that are not an
// archive of this format, truncated, or nested deeper than kMaxArchiveDepth; it never throws.
inline constexpr int kMaxArchiveDepth = 200;
std::string archivedData(const ArchiveValue& root);
std::optional<ArchiveValue> unarchiveValue(std::string_view bytes);

// Typed conversion between C++ values and archive values. Supported: bool, the integer types,
// double, std::string, ArchiveValue, std::shared_ptr<T> of an Archivable T (nullptr <-> null),
// std::optional<T> (nullopt <-> null), std::vector, std::set, std::map with std::string or
// integer keys, and std::shared_ptr of those containers (nullptr <-> null).
// decode() answers none when the value is not of the expected kind, out of range, or (for
// objects) of an unregistered class or one that is not a T.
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
// unarchive<std::vector<std::shared_ptr<QKLUserInfo>>>(bytes).
template <class T>
std::string archivedDataOf(const T& value) {
  return archivedData(archiveEncode(value));
}
template <class T>
std::optional<T> unarchive(std::string_view bytes) {
  std::optional<ArchiveValue> root = unarchiveValue(bytes);
  if (!root) return std::nullopt;
  return archiveDecode<T>(*root);
}

// ---- codecs ----

template <>
struct ArchiveCodec<ArchiveValue> {
  static ArchiveValue encode(const ArchiveValue& v) { return v; }
  static std::optional<ArchiveValue> decode(const ArchiveValue& v) { return v; }
};

template <>
struct ArchiveCodec<bool> {
  static ArchiveValue encode(bool v) { return ArchiveValue::boolean(v); }
  static std::optional<bool> decode(const ArchiveValue& v) {
    if (v.kind() != ArchiveValue::Kind::kBool) return std::nullopt;
    return v.asBool();
  }
};

template <class T>
struct ArchiveCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static ArchiveValue encode(T v) { return ArchiveValue::integer(static_cast<int64_t>(v)); }
  static std::optional<T> decode(const ArchiveValue& v) {
    if (v.kind() != ArchiveValue::Kind::kInteger) return std::nullopt;
    int64_t n = v.asInteger();
    if constexpr (std::is_unsigned_v<T>) {
      if (n < 0 || static_cast<uint64_t>(n) > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    } else {
      if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return std::nullopt;
    }
    return static_cast<T>(n);
  }
};

template <>
struct ArchiveCodec<double> {
  static ArchiveValue encode(double v) { return ArchiveValue::real(v); }
  static std::optional<double> decode(const ArchiveValue& v) {
    if (v.kind() != ArchiveValue::Kind::kDouble) return std::nullopt;
    return v.asDouble();
  }
};

template <>
struct ArchiveCodec<std::string> {
  static ArchiveValue encode(const std::string& v) { return ArchiveValue::string(v); }
  static std::optional<std::string> decode(const ArchiveValue& v) {
    if (v.kind() != ArchiveValue::Kind::kString) return std::nullopt;
    return v.asString();
  }
};

template <class T>
struct ArchiveCodec<std::optional<T>> {
  static ArchiveValue encode(const std::optional<T>& v) { return v ? ArchiveCodec<T>::encode(*v) : ArchiveValue(); }
  static std::optional<std::optional<T>> decode(const ArchiveValue& v) {
    if (v.isNull()) return std::optional<T>();
    std::optional<T> inner = ArchiveCodec<T>::decode(v);
    if (!inner) return std::nullopt;
    return inner;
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
    if (!object) return std::nullopt;
    return object;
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
      if (!e) return std::nullopt;
      out.push_back(std::move(*e));
    }
    return out;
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
      out.insert(std::move(*e));
    }
    return out;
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
      std::optional<K> key = ArchiveCodec<K>::decode(ArchiveValue::integer(k));
      std::optional<V> e = ArchiveCodec<V>::decode(item);
      if (!key || !e) return std::nullopt;
      out.emplace(*key, std::move(*e));
    }
    return out;
  }
};

// Shared containers (the form generated structs hold them in).
template <class C>
struct ArchiveCodec<std::shared_ptr<C>, std::enable_if_t<!std::is_base_of_v<Archivable, C>>> {
  static ArchiveValue encode(const std::shared_ptr<C>& v) { return v ? ArchiveCodec<C>::encode(*v) : ArchiveValue(); }
  static std::optional<std::shared_ptr<C>> decode(const ArchiveValue& v) {
    if (v.isNull()) return std::shared_ptr<C>();
    std::optional<C> inner = ArchiveCodec<C>::decode(v);
    if (!inner) return std::nullopt;
    return std::make_shared<C>(std::move(*inner));
  }
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_KEYEDARCHIVE_H_
