// Byte form of a keyed archive: CBOR of ["qkl-archive", 1, root], written by ArchiveWriter and read
// by ArchiveReader, from and into value trees or typed values alike.
//
// Plain values map to CBOR's own kinds (null, bool, integer, float, text, byte string, array for
// lists); every other kind is a one-entry map whose key names the kind, so no user map can be taken
// for one of them:
//   date    {"$date": seconds}            set     {"$set": [items]}
//   map     {"$map": {key: value}}        object  {"$obj": [className, {field: value}]}
//   int map {"$imap": [[key, value], ...]}
// Heads are always the shortest form, floats the shortest exact one (NaN and the infinities as half
// floats), map entries in key order: the same bytes a general CBOR writer gives for that document,
// so archives written before this writer and after it read the same.
//
// The reader takes definite lengths only, no tags and no simple values but false, true and null
// (nothing this writer ever wrote uses them). Every length is checked against the bytes left,
// containers grow only as their items arrive, what a read allocates is bounded by a budget
// relative to its input, and nesting stops at kMaxArchiveDepth, so damaged or hostile input gives
// none without deep recursion or large allocations.
#include <bit>
#include <cmath>
#include <limits>

#include "foundation/KeyedArchive.h"

namespace qkl {

using namespace archive_format;

void ArchiveWriter::longHead(Major major, uint64_t n) {
  const auto m = static_cast<uint8_t>(major << 5);
  if (n <= 0xFF) {
    const char two[2] = {static_cast<char>(m | 24), static_cast<char>(n)};
    out_.append(two, 2);
  } else if (n <= 0xFFFF) {
    bigEndian(m | 25, n, 2);
  } else if (n <= 0xFFFFFFFF) {
    bigEndian(m | 26, n, 4);
  } else {
    bigEndian(m | 27, n, 8);
  }
}

void ArchiveWriter::real(double v) {
  if (std::isnan(v)) {
    out_.append("\xF9\x7E\x00", 3);
  } else if (std::isinf(v)) {
    out_.append(v > 0 ? "\xF9\x7C\x00" : "\xF9\xFC\x00", 3);
  } else if (v >= std::numeric_limits<float>::lowest() && v <= std::numeric_limits<float>::max() &&
             static_cast<double>(static_cast<float>(v)) == v) {
    bigEndian(kFloat, std::bit_cast<uint32_t>(static_cast<float>(v)), 4);
  } else {
    bigEndian(kDouble, std::bit_cast<uint64_t>(v), 8);
  }
}

void ArchiveWriter::value(const ArchiveValue& v) {
  using Kind = ArchiveValue::Kind;
  switch (v.kind()) {
    case Kind::kNull:
      null();
      return;
    case Kind::kBool:
      boolean(v.asBool());
      return;
    case Kind::kInteger:
      integer(v.asInteger());
      return;
    case Kind::kDouble:
      real(v.asDouble());
      return;
    case Kind::kString:
      string(v.asString());
      return;
    case Kind::kBytes:
      bytes(v.asString());
      return;
    case Kind::kDate:
      date(v.asDouble());
      return;
    case Kind::kList:
      beginList(v.items().size());
      for (const ArchiveValue& item : v.items()) value(item);
      return;
    case Kind::kSet:
      beginSet(v.items().size());
      for (const ArchiveValue& item : v.items()) value(item);
      return;
    case Kind::kMap:
      beginMap(v.entries().size());
      for (const auto& [k, item] : v.entries()) {
        key(k);
        value(item);
      }
      return;
    case Kind::kObject:
      beginObject(v.className(), v.entries().size());
      for (const auto& [k, item] : v.entries()) {
        key(k);
        value(item);
      }
      return;
    case Kind::kIntMap:
      beginIntMap(v.intEntries().size());
      for (const auto& [k, item] : v.intEntries()) {
        intMapEntry(k);
        value(item);
      }
      return;
  }
}

std::string archivedData(const ArchiveValue& root) {
  std::string out;
  out.reserve(64);
  ArchiveWriter w(out);
  w.frame();
  w.value(root);
  return out;
}

std::optional<ArchiveValue> unarchiveValue(std::string_view bytes) {
  ArchiveReader r(bytes);
  ArchiveValue root;
  if (!r.readFrame() || !r.readValue(root) || !r.atEnd()) return std::nullopt;
  return root;
}

}  // namespace qkl
