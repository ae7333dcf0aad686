#ifndef QKL_FOUNDATION_KEYEDARCHIVEREGISTRY_H_
#define QKL_FOUNDATION_KEYEDARCHIVEREGISTRY_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/KeyedArchiveValue.h"
#include "foundation/KeyedArchiveWriter.h"

namespace qkl {

class ArchiveReader;

// An object that can be kept in a keyed archive: it writes its fields under its own keys, and its
// class is registered (ArchiveRegistry) with a function that restores it from those fields.
class Archivable {
 public:
  virtual ~Archivable() = default;
  // The name the object is archived and registered under ("QKLUserInfo").
  virtual const char* archiveClassName() const = 0;
  // Writes the object's fields into `coder`, an object value of archiveClassName().
  virtual void encodeWithCoder(ArchiveValue& coder) const = 0;
  // Writes the whole object (class name and fields) as bytes. The default writes the fields that
  // encodeWithCoder() gives; a class may write the same bytes straight from its fields instead.
  virtual void writeArchive(ArchiveWriter& out) const;
};

// Class name -> restore function. Decoding accepts only classes registered here.
// Thread-safe; classes register during static initialisation or at any later time.
class ArchiveRegistry {
 public:
  // Restores an object from its archived fields; returns nullptr when a field has the wrong type.
  using Decoder = std::function<std::shared_ptr<Archivable>(const ArchiveValue& coder)>;
  // Restores an object straight from the bytes of its `fieldCount` fields (key, value, ...), at the
  // reader's position; nullptr when a field has the wrong type or the bytes are damaged.
  using DirectDecoder = std::shared_ptr<Archivable> (*)(ArchiveReader& in, uint64_t fieldCount);

  struct Entry {
    Decoder decoder;
    DirectDecoder direct = nullptr;
    explicit operator bool() const { return static_cast<bool>(decoder) || direct != nullptr; }
  };

  // A later registration of the same name replaces the earlier one (its direct decoder too).
  static void registerClass(const std::string& className, Decoder decoder, DirectDecoder direct = nullptr);
  static bool isRegistered(const std::string& className);
  // What restores `className`; empty when nothing is registered under it.
  static Entry lookup(std::string_view className);
  // The restored object, or nullptr when `coder` is no object, its class is unknown or it does
  // not decode.
  static std::shared_ptr<Archivable> decode(const ArchiveValue& coder);
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_KEYEDARCHIVEREGISTRY_H_
