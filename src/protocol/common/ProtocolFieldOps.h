#ifndef QKL_PROTOCOL_COMMON_PROTOCOLFIELDOPS_H_
#define QKL_PROTOCOL_COMMON_PROTOCOLFIELDOPS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "foundation/KeyedArchive.h"
#include "protocol/common/ProtocolShapes.h"

namespace qkl::shape {

// The same operations on a struct field, where string and binary values are optional and every
// object value may be nil.
template <class S>
struct FieldOps {
  using Field = typename S::Field;
  static constexpr bool kOptionalText = std::is_same_v<Field, std::optional<std::string>>;

  static bool isNil(const Field& f) {
    if constexpr (S::kObject) {
      return !f;
    } else {
      return false;
    }
  }
  template <class P>
  static uint32_t write(P* out, const Field& f) {
    if constexpr (kOptionalText) {
      return S::write(out, *f);
    } else {
      return S::write(out, f);
    }
  }
  template <class P>
  static uint32_t read(P* in, Field& f) {
    if constexpr (kOptionalText) {
      // Straight into the field: a short text moved out of a temporary would be copied twice.
      // The reader changes a text only once all of it is there, so a failure leaves the old value.
      const bool had = f.has_value();
      if (!had) f.emplace();
      try {
        return S::read(in, *f);
      } catch (...) {
        if (!had) f.reset();
        throw;
      }
    } else {
      typename S::Elem e{};
      uint32_t n = S::read(in, e);
      f = std::move(e);
      return n;
    }
  }
  static bool equal(const Field& a, const Field& b) {
    if constexpr (kOptionalText) {
      if (!a || !b) return !a && !b;
      return *a == *b;
    } else {
      return S::equal(a, b);
    }
  }
  static uint64_t hash(const Field& f) {
    if constexpr (kOptionalText) {
      return f ? S::hash(*f) : 0;
    } else {
      return S::hash(f);
    }
  }
  static void describe(std::string& out, const Field& f) {
    if constexpr (kOptionalText) {
      if (f) {
        S::describe(out, *f);
      } else {
        out += "\"(null)\"";
      }
    } else {
      S::describe(out, f);
    }
  }
  // A field that holds a secret: whether it is there, never what it is.
  static void describeSecret(std::string& out, const Field& f) {
    static_assert(kOptionalText, "only string and binary fields hold secrets");
    out += f ? "\"<redacted>\"" : "\"(null)\"";
  }
  static ArchiveValue archive(const Field& f) {
    if constexpr (kOptionalText) {
      return f ? S::archive(*f) : ArchiveValue();
    } else {
      return S::archive(f);
    }
  }
  static bool unarchive(const ArchiveValue& a, Field& f) {
    if constexpr (kOptionalText) {
      if (a.isNull()) {
        f.reset();
        return true;
      }
      std::string s;
      if (!S::unarchive(a, s)) return false;
      f = std::move(s);
      return true;
    } else {
      return S::unarchive(a, f);
    }
  }
};

}  // namespace qkl::shape

#endif  // QKL_PROTOCOL_COMMON_PROTOCOLFIELDOPS_H_
