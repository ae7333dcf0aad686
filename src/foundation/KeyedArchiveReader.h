#ifndef QKL_FOUNDATION_KEYEDARCHIVEREADER_H_
#define QKL_FOUNDATION_KEYEDARCHIVEREADER_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/KeyedArchiveRegistry.h"
#include "foundation/KeyedArchiveWriter.h"

namespace qkl {

class Archivable;
class ArchiveValue;

// Nesting deeper than this is refused: no archive of the client comes near it.
inline constexpr int kMaxArchiveDepth = 200;

// Reads keyed-archive bytes (the format of KeyedArchiveBytes.cpp), either straight into typed
// values or into a value tree. Every read answers false for bytes that are not what was asked for
// (another kind, damaged, truncated); the reader is then spent and the whole read has failed.
//
// What a read allocates is bounded by its input: counts are checked against the bytes left, and
// every allocation (room for a declared count included, before it is made) is charged to a budget
// of kBudgetPerInputByte bytes per input byte plus kBudgetBase; a read that would go over it
// fails. Nesting stops at kMaxArchiveDepth.
//
// Containers: beginList(count), then count items, then endList(); the same for sets, maps, int
// maps (whose entries start with intMapKey()) and objects (readObject() reads a whole one).
// Not thread-safe; one reader per read.
class ArchiveReader {
 public:
  static constexpr size_t kBudgetPerInputByte = 256;
  static constexpr size_t kBudgetBase = 64 * 1024;

  explicit ArchiveReader(std::string_view bytes);

  // The frame ["qkl-archive", 1, root]: true when the bytes start with it; the root follows.
  bool readFrame();
  bool atEnd() const { return p_ == end_; }

  // True (and the null consumed) when the next value is null.
  bool takeNull() {
    if (p_ != end_ && *p_ == archive_format::kNull && depth_ <= kMaxArchiveDepth) {
      ++p_;
      return true;
    }
    return false;
  }
  bool readBool(bool& out);
  bool readInteger(int64_t& out) {
    Head h;
    return depth_ <= kMaxArchiveDepth && head(h) && integerOf(h, out);
  }
  // A float of any width (not a date, not an integer).
  bool readDouble(double& out);
  bool readString(std::string& out) { return readText(archive_format::kTextString, out); }
  bool readBytes(std::string& out) { return readText(archive_format::kByteString, out); }
  // A map key or object field name; the view points into the input.
  bool key(std::string_view& out) { return textString(out); }

  bool beginList(uint64_t& count);
  void endList() { depth_ -= 1; }
  bool beginSet(uint64_t& count);
  void endSet() { depth_ -= 2; }
  bool beginMap(uint64_t& count);
  void endMap() { depth_ -= 1; }
  bool beginIntMap(uint64_t& count);
  bool intMapKey(int64_t& key);
  void endIntMap() { depth_ -= 1; }

  // A whole archived object, restored by its registered class (straight from the bytes when the
  // class registered a direct decoder, else through its fields as a value tree); nullptr when it
  // is no object, its class is unknown, or it does not decode.
  std::shared_ptr<Archivable> readObject();

  // The next value as a tree.
  bool readValue(ArchiveValue& out);
  // Steps over the next value, checking it as readValue() does.
  bool skipValue();

  // Charges `bytes` of allocation to the budget; false once it is spent.
  bool charge(size_t bytes) {
    if (bytes > budget_) {
      budget_ = 0;
      return false;
    }
    budget_ -= bytes;
    return true;
  }
  // Reserves room for `count` items in `c` (count checked against the input already), charged.
  template <class C>
  bool reserve(C& c, uint64_t count) {
    if (!charge(static_cast<size_t>(count) * sizeof(typename C::value_type))) return false;
    c.reserve(static_cast<size_t>(count));
    return true;
  }

  // A head: its major type, the low five bits of its first byte, and its argument.
  struct Head {
    archive_format::Major major;
    uint8_t info;
    uint64_t arg;
  };
  static bool integerOf(const Head& h, int64_t& out) {
    using namespace archive_format;
    if (h.major != kUnsigned && h.major != kNegative) return false;
    if (h.arg > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    const auto n = static_cast<int64_t>(h.arg);
    out = h.major == kUnsigned ? n : -1 - n;
    return true;
  }
  // Equal texts; keys and class names are short, so a plain loop beats a call.
  static bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  bool fits(uint64_t count, size_t minSize) const { return count <= left() / minSize; }
  bool head(Head& h) {
    if (p_ == end_) return false;
    const uint8_t first = *p_++;
    h.major = static_cast<archive_format::Major>(first >> 5);
    h.info = first & 0x1F;
    if (h.info < 24) {
      h.arg = h.info;
      return true;
    }
    if (h.info > 27) return false;  // reserved, or an indefinite length
    const size_t width = size_t{1} << (h.info - 24);
    if (left() < width) return false;
    h.arg = 0;
    for (size_t i = 0; i < width; ++i) h.arg = (h.arg << 8) | *p_++;
    return true;
  }
  // The bytes of a string whose head `h` was just read; all of them must be there.
  bool body(const Head& h, std::string_view& out) {
    if (h.arg > left()) return false;
    out = std::string_view(reinterpret_cast<const char*>(p_), static_cast<size_t>(h.arg));
    p_ += h.arg;
    return true;
  }
  bool textString(std::string_view& out) {
    Head h;
    return head(h) && h.major == archive_format::kTextString && body(h, out);
  }
  bool readText(archive_format::Major major, std::string& out) {
    Head h;
    std::string_view s;
    if (depth_ > kMaxArchiveDepth || !head(h) || h.major != major || !body(h, s) || !charge(s.size())) return false;
    out.assign(s);
    return true;
  }
  // The key of a one-entry map naming a kind, after its head.
  bool kindTag(std::string_view expected);
  bool number(double& out);

  // Tree reading at an explicit depth.
  bool value(ArchiveValue& out, int depth);
  bool items(const Head& h, std::vector<ArchiveValue>& out, int depth);
  template <class Map>
  bool entries(Map& out, uint64_t count, int depth);
  bool tagged(const Head& h, ArchiveValue& out, int depth);
  bool intEntries(ArchiveValue& out, int depth);

  const ArchiveRegistry::Entry& classNamed(std::string_view className);

  const uint8_t* p_;
  const uint8_t* end_;
  size_t budget_;
  int depth_ = 0;
  // Classes looked up during this read: one registry lookup per class, not per object.
  std::vector<std::pair<std::string, ArchiveRegistry::Entry>> classes_;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_KEYEDARCHIVEREADER_H_
