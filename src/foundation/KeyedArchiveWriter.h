#ifndef QKL_FOUNDATION_KEYEDARCHIVEWRITER_H_
#define QKL_FOUNDATION_KEYEDARCHIVEWRITER_H_

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace qkl {

class ArchiveValue;

namespace archive_format {

// CBOR major types, the simple values the format uses, and the keys that name kinds (see
// KeyedArchiveBytes.cpp for the whole format).
enum Major : uint8_t {
  kUnsigned = 0,
  kNegative = 1,
  kByteString = 2,
  kTextString = 3,
  kArray = 4,
  kMapMajor = 5,
  kTag = 6,
  kSimple = 7,
};

inline constexpr uint8_t kFalse = 0xF4;
inline constexpr uint8_t kTrue = 0xF5;
inline constexpr uint8_t kNull = 0xF6;
inline constexpr uint8_t kHalf = 0xF9;
inline constexpr uint8_t kFloat = 0xFA;
inline constexpr uint8_t kDouble = 0xFB;

inline constexpr std::string_view kMagic = "qkl-archive";
inline constexpr uint64_t kFormatVersion = 1;
inline constexpr std::string_view kSetKey = "$set";
inline constexpr std::string_view kMapKey = "$map";
inline constexpr std::string_view kIntMapKey = "$imap";
inline constexpr std::string_view kDateKey = "$date";
inline constexpr std::string_view kObjectKey = "$obj";

}  // namespace archive_format

// Appends keyed-archive values in their byte form to a string, straight from typed values or from
// a value tree; the bytes are those archivedData() gives for the same tree.
//
// A container is announced with its count, then its items follow: beginList(2); integer(1);
// null(). Map entries and object fields are key() then the value, in bytewise key order; int map
// entries are intMapEntry(key) then the value, keys ascending. The writer does not check the
// order or the counts: callers that get them wrong write an archive that reads differently.
// Not thread-safe; one writer per string.
class ArchiveWriter {
 public:
  explicit ArchiveWriter(std::string& out) : out_(out) {}

  // The archive's frame; the root value follows.
  void frame() {
    using namespace archive_format;
    head(kArray, 3);
    text(kTextString, kMagic);
    head(kUnsigned, kFormatVersion);
  }

  void null() { byte(archive_format::kNull); }
  void boolean(bool v) { byte(v ? archive_format::kTrue : archive_format::kFalse); }
  void integer(int64_t v) {
    if (v >= 0) {
      head(archive_format::kUnsigned, static_cast<uint64_t>(v));
    } else {
      head(archive_format::kNegative, static_cast<uint64_t>(-1 - v));
    }
  }
  void real(double v);
  void date(double secondsSince1970) {
    tag(archive_format::kDateKey);
    real(secondsSince1970);
  }
  void string(std::string_view s) { text(archive_format::kTextString, s); }
  void bytes(std::string_view s) { text(archive_format::kByteString, s); }
  void key(std::string_view k) { text(archive_format::kTextString, k); }

  void beginList(uint64_t count) { head(archive_format::kArray, count); }
  void beginSet(uint64_t count) {
    tag(archive_format::kSetKey);
    head(archive_format::kArray, count);
  }
  void beginMap(uint64_t count) {
    tag(archive_format::kMapKey);
    head(archive_format::kMapMajor, count);
  }
  void beginIntMap(uint64_t count) {
    tag(archive_format::kIntMapKey);
    head(archive_format::kArray, count);
  }
  void intMapEntry(int64_t key) {
    head(archive_format::kArray, 2);
    integer(key);
  }
  void beginObject(std::string_view className, uint64_t fieldCount) {
    tag(archive_format::kObjectKey);
    head(archive_format::kArray, 2);
    text(archive_format::kTextString, className);
    head(archive_format::kMapMajor, fieldCount);
  }

  // A whole value tree.
  void value(const ArchiveValue& v);

  // A head in its shortest form. The one-byte form, by far the most common, stays inline.
  void head(archive_format::Major major, uint64_t n) {
    if (n < 24) {
      byte(static_cast<uint8_t>((major << 5) | n));
    } else {
      longHead(major, n);
    }
  }

 private:
  void longHead(archive_format::Major major, uint64_t n);
  void byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void bigEndian(int first, uint64_t v, int width) {
    char buf[9];
    buf[0] = static_cast<char>(first);
    for (int i = width; i >= 1; --i) {
      buf[i] = static_cast<char>(v & 0xFF);
      v >>= 8;
    }
    out_.append(buf, static_cast<size_t>(width) + 1);
  }
  void text(archive_format::Major major, std::string_view s) {
    head(major, s.size());
    out_.append(s);
  }
  // The head of a one-entry map and its key: the body follows.
  void tag(std::string_view key) {
    head(archive_format::kMapMajor, 1);
    text(archive_format::kTextString, key);
  }

  std::string& out_;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_KEYEDARCHIVEWRITER_H_
