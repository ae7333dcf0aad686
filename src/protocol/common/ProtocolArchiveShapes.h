/*
 * Archives a value by recursion over its shape: a container's Archive calls the Archive of its
 * element shape, until a leaf ends in a writer or reader call or in ArchiveCodec. FieldArchive is
 * the entry for a struct field and adds the nil case of text, while archiveKeyIndex turns an
 * archived key into its position in a key table. A failed read returns false, which each level
 * passes straight up. The reader then stands in the middle of a value, so the caller must give up
 * the whole decode rather than go on.
 */
#ifndef QKL_PROTOCOL_COMMON_PROTOCOLARCHIVESHAPES_H_
#define QKL_PROTOCOL_COMMON_PROTOCOLARCHIVESHAPES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/KeyedArchive.h"
#include "protocol/common/ProtocolShapes.h"

// The generated structs' keyed archiving straight to and from bytes: for each shape, the same
// bytes and the same answers as its archive() / unarchive() through a value tree (ProtocolShapes.h),
// without building the tree. Stateless.
namespace qkl::shape {

// Declared but not defined, so a shape without a specialization below fails to compile instead of
// being archived in some default form.
template <class S>
struct Archive;

template <class T, TType kTypeCode, uint32_t kMin>
struct Archive<Integral<T, kTypeCode, kMin>> {
  static void write(ArchiveWriter& out, T v) { ArchiveCodec<T>::write(out, v); }
  static bool read(ArchiveReader& in, T& v) { return ArchiveCodec<T>::read(in, v); }
};

template <>
struct Archive<Double> {
  static void write(ArchiveWriter& out, double v) { out.real(v); }
  static bool read(ArchiveReader& in, double& v) { return in.readDouble(v); }
};

template <bool kIsBinary>
struct Archive<Text<kIsBinary>> {
  static void write(ArchiveWriter& out, const std::string& v) {
    if constexpr (kIsBinary) {
      out.bytes(v);
    } else {
      out.string(v);
    }
  }
  static bool read(ArchiveReader& in, std::string& v) {
    if constexpr (kIsBinary) {
      return in.readBytes(v);
    } else {
      return in.readString(v);
    }
  }
};

// The pointer is handed on without being dereferenced, which leaves nil to ArchiveCodec.
template <class T>
struct Archive<Struct<T>> {
  static void write(ArchiveWriter& out, const std::shared_ptr<T>& v) { ArchiveCodec<std::shared_ptr<T>>::write(out, v); }
  static bool read(ArchiveReader& in, std::shared_ptr<T>& v) { return ArchiveCodec<std::shared_ptr<T>>::read(in, v); }
};

template <class E>
struct Archive<List<E>> {
  using Elem = typename List<E>::Elem;
  // Nil and empty stay distinct: nil writes null, an empty list writes a count of 0. The count
  // goes out first and nothing closes the list, so exactly that many elements must follow.
  static void write(ArchiveWriter& out, const Elem& v) {
    if (!v) {
      out.null();
      return;
    }
    out.beginList(v->size());
    for (const auto& e : *v) Archive<E>::write(out, e);
  }
  // Builds the list on the side and assigns `v` last, so a failure halfway leaves the old value in
  // place.
  static bool read(ArchiveReader& in, Elem& v) {
    if (in.takeNull()) {
      v = nullptr;
      return true;
    }
    uint64_t count;
    if (!in.beginList(count)) return false;
    auto list = std::make_shared<typename List<E>::Container>();
    if (!in.reserve(*list, count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      typename E::Elem e{};
      if (!Archive<E>::read(in, e)) return false;
      list->push_back(std::move(e));
    }
    in.endList();
    v = std::move(list);
    return true;
  }
};

template <class E>
struct Archive<Set<E>> {
  using Elem = typename Set<E>::Elem;
  static void write(ArchiveWriter& out, const Elem& v) {
    if (!v) {
      out.null();
      return;
    }
    out.beginSet(v->size());
    for (const auto& e : *v) Archive<E>::write(out, e);
  }
  static bool read(ArchiveReader& in, Elem& v) {
    if (in.takeNull()) {
      v = nullptr;
      return true;
    }
    uint64_t count;
    if (!in.beginSet(count)) return false;
    auto set = std::make_shared<typename Set<E>::Container>();
    for (uint64_t i = 0; i < count; ++i) {
      typename E::Elem e{};
      // Charged before each element is read, so a refusal stops the loop early whatever `count`
      // claims. A set of I32 charges 4 + 32 = 36 per element, and a duplicate is charged too
      // although insert() then drops it.
      if (!in.charge(sizeof(e) + 32) || !Archive<E>::read(in, e)) return false;
      set->insert(std::move(e));
    }
    in.endSet();
    v = std::move(set);
    return true;
  }
};

template <class K, class V>
struct Archive<Map<K, V>> {
  using Elem = typename Map<K, V>::Elem;
  static void write(ArchiveWriter& out, const Elem& v) {
    if (!v) {
      out.null();
      return;
    }
    if constexpr (Map<K, V>::kTextKeys) {
      out.beginMap(v->size());
      for (const auto& [key, value] : *v) {
        out.key(key);
        Archive<V>::write(out, value);
      }
    } else {
      out.beginIntMap(v->size());
      for (const auto& [key, value] : *v) {
        out.intMapEntry(static_cast<int64_t>(key));
        Archive<V>::write(out, value);
      }
    }
  }
  static bool read(ArchiveReader& in, Elem& v) {
    if (in.takeNull()) {
      v = nullptr;
      return true;
    }
    auto map = std::make_shared<typename Map<K, V>::Container>();
    uint64_t count;
    if constexpr (Map<K, V>::kTextKeys) {
      if (!in.beginMap(count)) return false;
      for (uint64_t i = 0; i < count; ++i) {
        std::string_view key;
        typename V::Elem value{};
        // The key comes first because its length is part of the charge: a 5-byte key with an I32
        // value charges 4 + 5 + 64 = 73. `key` is only a view until the insert below copies it, so
        // it must stay valid while the value is read.
        if (!in.key(key) || !in.charge(sizeof(value) + key.size() + 64) || !Archive<V>::read(in, value)) return false;
        map->insert_or_assign(std::string(key), std::move(value));  // a repeated key keeps its last value
      }
      in.endMap();
    } else {
      if (!in.beginIntMap(count)) return false;
      for (uint64_t i = 0; i < count; ++i) {
        int64_t raw;
        typename K::Elem key{};
        typename V::Elem value{};
        // inRange() is what fills `key` from the 64-bit `raw`; a number it refuses fails the whole
        // map.
        if (!in.intMapKey(raw) || !ArchiveCodec<typename K::Elem>::inRange(raw, key)) return false;
        if (!in.charge(sizeof(value) + 64) || !Archive<V>::read(in, value)) return false;
        map->insert_or_assign(key, std::move(value));
      }
      in.endIntMap();
    }
    v = std::move(map);
    return true;
  }
};

// The same on a struct field, where a string or binary value may be nil. REQUIRES for read(): the
// record is dropped when it fails.
template <class S>
struct FieldArchive {
  using Field = typename S::Field;
  // True for String and Binary, the shapes whose Field is an optional string. The other shapes
  // deal with nil in their own Archive or codec.
  static constexpr bool kOptionalText = std::is_same_v<Field, std::optional<std::string>>;

  static void write(ArchiveWriter& out, const Field& f) {
    if constexpr (kOptionalText) {
      if (!f) {
        out.null();
        return;
      }
      Archive<S>::write(out, *f);
    } else {
      Archive<S>::write(out, f);
    }
  }
  static bool read(ArchiveReader& in, Field& f) {
    if constexpr (kOptionalText) {
      if (in.takeNull()) {
        f.reset();
        return true;
      }
      // Straight into the field: on failure the whole record is dropped.
      return Archive<S>::read(in, f.emplace());
    } else {
      return Archive<S>::read(in, f);
    }
  }
};

// The index of `key` in `keys` (sorted as they are archived), or -1. Keys come in the same order,
// so the search starts at `next`, which then moves past the key found.
template <size_t N>
int archiveKeyIndex(const std::string_view (&keys)[N], std::string_view key, size_t& next) {
  // With keys {a, b, c, d} and `next` = 1, looking up "c" tries 1 and 2, returns 2 and sets `next`
  // to 3. Start `next` at 0 for each record.
  for (size_t i = next; i < N; ++i) {
    if (ArchiveReader::sameText(keys[i], key)) {
      next = i + 1;
      return static_cast<int>(i);
    }
  }
  // Wraps round to the keys before `next`, for input in another order. A hit here leaves `next`
  // alone: after the "c" above, "a" returns 0 and `next` stays 3. An unknown key costs a
  // comparison with each entry.
  for (size_t i = 0; i < next && i < N; ++i) {
    if (ArchiveReader::sameText(keys[i], key)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qkl::shape

#endif  // QKL_PROTOCOL_COMMON_PROTOCOLARCHIVESHAPES_H_
