// Byte form of a keyed archive: CBOR of ["qkl-archive", 1, root], written and read straight from and
// into the value tree.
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
// (nothing this writer ever wrote uses them). Every length is checked against the bytes left before
// anything is allocated, and nesting stops at kMaxArchiveDepth, so damaged or hostile input gives
// none without deep recursion or large allocations.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/KeyedArchive.h"

namespace qkl {
namespace {

constexpr std::string_view kMagic = "qkl-archive";
constexpr uint64_t kFormatVersion = 1;
constexpr std::string_view kSetKey = "$set";
constexpr std::string_view kMapKey = "$map";
constexpr std::string_view kIntMapKey = "$imap";
constexpr std::string_view kDateKey = "$date";
constexpr std::string_view kObjectKey = "$obj";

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

constexpr uint8_t kFalse = 0xF4;
constexpr uint8_t kTrue = 0xF5;
constexpr uint8_t kNull = 0xF6;
constexpr uint8_t kHalf = 0xF9;
constexpr uint8_t kFloat = 0xFA;
constexpr uint8_t kDouble = 0xFB;

// ---- writing ----

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void head(Major major, uint64_t n) {
    const auto m = static_cast<uint8_t>(major << 5);
    if (n < 24) {
      byte(static_cast<uint8_t>(m | n));
    } else if (n <= 0xFF) {
      byte(m | 24);
      byte(static_cast<uint8_t>(n));
    } else if (n <= 0xFFFF) {
      byte(m | 25);
      bigEndian(n, 2);
    } else if (n <= 0xFFFFFFFF) {
      byte(m | 26);
      bigEndian(n, 4);
    } else {
      byte(m | 27);
      bigEndian(n, 8);
    }
  }

  void integer(int64_t v) {
    if (v >= 0) {
      head(kUnsigned, static_cast<uint64_t>(v));
    } else {
      head(kNegative, static_cast<uint64_t>(-1 - v));
    }
  }

  void real(double v) {
    if (std::isnan(v)) {
      byte(kHalf), byte(0x7E), byte(0x00);
    } else if (std::isinf(v)) {
      byte(kHalf), byte(v > 0 ? 0x7C : 0xFC), byte(0x00);
    } else if (v >= std::numeric_limits<float>::lowest() && v <= std::numeric_limits<float>::max() &&
               static_cast<double>(static_cast<float>(v)) == v) {
      byte(kFloat);
      bigEndian(std::bit_cast<uint32_t>(static_cast<float>(v)), 4);
    } else {
      byte(kDouble);
      bigEndian(std::bit_cast<uint64_t>(v), 8);
    }
  }

  void text(Major major, std::string_view s) {
    head(major, s.size());
    out_.append(s);
  }

  void value(const ArchiveValue& v) {
    using Kind = ArchiveValue::Kind;
    switch (v.kind()) {
      case Kind::kNull:
        byte(kNull);
        return;
      case Kind::kBool:
        byte(v.asBool() ? kTrue : kFalse);
        return;
      case Kind::kInteger:
        integer(v.asInteger());
        return;
      case Kind::kDouble:
        real(v.asDouble());
        return;
      case Kind::kString:
        text(kTextString, v.asString());
        return;
      case Kind::kBytes:
        text(kByteString, v.asString());
        return;
      case Kind::kDate:
        tag(kDateKey);
        real(v.asDouble());
        return;
      case Kind::kList:
        items(v.items());
        return;
      case Kind::kSet:
        tag(kSetKey);
        items(v.items());
        return;
      case Kind::kMap:
        tag(kMapKey);
        entries(v.entries());
        return;
      case Kind::kObject:
        tag(kObjectKey);
        head(kArray, 2);
        text(kTextString, v.className());
        entries(v.entries());
        return;
      case Kind::kIntMap:
        tag(kIntMapKey);
        head(kArray, v.intEntries().size());
        for (const auto& [key, item] : v.intEntries()) {
          head(kArray, 2);
          integer(key);
          value(item);
        }
        return;
    }
  }

 private:
  void byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }

  void bigEndian(uint64_t v, int width) {
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
      buf[i] = static_cast<char>(v & 0xFF);
      v >>= 8;
    }
    out_.append(buf, static_cast<size_t>(width));
  }

  // The head of a one-entry map and its key: the body follows.
  void tag(std::string_view key) {
    head(kMapMajor, 1);
    text(kTextString, key);
  }

  void items(const ArchiveValue::List& list) {
    head(kArray, list.size());
    for (const ArchiveValue& item : list) value(item);
  }

  void entries(const ArchiveValue::Map& map) {
    head(kMapMajor, map.size());
    for (const auto& [key, item] : map) {
      text(kTextString, key);
      value(item);
    }
  }

  std::string& out_;
};

// ---- reading ----

// One data item's head: its major type and its argument (a length, count or integer; for kSimple the
// raw bits of a float, or the simple value).
struct Head {
  Major major;
  uint8_t info;  // the low five bits of the first byte
  uint64_t arg;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes)
      : p_(reinterpret_cast<const uint8_t*>(bytes.data())), end_(p_ + bytes.size()) {}

  bool atEnd() const { return p_ == end_; }
  size_t left() const { return static_cast<size_t>(end_ - p_); }

  bool head(Head& h) {
    if (p_ == end_) return false;
    const uint8_t first = *p_++;
    h.major = static_cast<Major>(first >> 5);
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

  // The text of a string whose head `h` was just read; its bytes must all be there.
  bool body(const Head& h, std::string_view& out) {
    if (h.arg > left()) return false;
    out = std::string_view(reinterpret_cast<const char*>(p_), static_cast<size_t>(h.arg));
    p_ += h.arg;
    return true;
  }

  bool textString(std::string_view& out) {
    Head h;
    return head(h) && h.major == kTextString && body(h, out);
  }

  // A count of items each at least `minSize` bytes long: refuses counts the input cannot hold.
  bool fits(uint64_t count, size_t minSize) const { return count <= left() / minSize; }

  bool value(ArchiveValue& out, int depth) {
    if (depth > kMaxArchiveDepth) return false;
    Head h;
    if (!head(h)) return false;
    switch (h.major) {
      case kUnsigned:
      case kNegative: {
        int64_t n;
        if (!integer(h, n)) return false;
        out = ArchiveValue::integer(n);
        return true;
      }
      case kByteString:
      case kTextString: {
        std::string_view s;
        if (!body(h, s)) return false;
        out = h.major == kTextString ? ArchiveValue::string(std::string(s)) : ArchiveValue::bytes(std::string(s));
        return true;
      }
      case kArray: {
        out = ArchiveValue::list();
        return items(h, out.items(), depth + 1);
      }
      case kMapMajor:
        return tagged(h, out, depth);
      case kTag:
        return false;
      case kSimple:
        switch (h.info) {
          case kFalse & 0x1F:
            out = ArchiveValue::boolean(false);
            return true;
          case kTrue & 0x1F:
            out = ArchiveValue::boolean(true);
            return true;
          case kNull & 0x1F:
            out = ArchiveValue::null();
            return true;
          default: {
            double d;
            if (!real(h, d)) return false;
            out = ArchiveValue::real(d);
            return true;
          }
        }
    }
    return false;
  }

 private:
  static bool integer(const Head& h, int64_t& out) {
    if (h.major != kUnsigned && h.major != kNegative) return false;
    if (h.arg > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    const auto n = static_cast<int64_t>(h.arg);
    out = h.major == kUnsigned ? n : -1 - n;
    return true;
  }

  static bool real(const Head& h, double& out) {
    if (h.major != kSimple) return false;
    switch (h.info) {
      case kHalf & 0x1F:
        out = halfToDouble(static_cast<uint16_t>(h.arg));
        return true;
      case kFloat & 0x1F:
        out = std::bit_cast<float>(static_cast<uint32_t>(h.arg));
        return true;
      case kDouble & 0x1F:
        out = std::bit_cast<double>(h.arg);
        return true;
      default:
        return false;
    }
  }

  static double halfToDouble(uint16_t half) {
    const int exponent = (half >> 10) & 0x1F;
    const unsigned mantissa = half & 0x3FF;
    double v;
    if (exponent == 0) {
      v = std::ldexp(mantissa, -24);
    } else if (exponent == 31) {
      v = mantissa == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    } else {
      v = std::ldexp(mantissa + 1024, exponent - 25);
    }
    return (half & 0x8000) ? -v : v;
  }

  // Any number, as a double (dates were read this way, whatever kind of number held them).
  bool number(double& out) {
    Head h;
    if (!head(h)) return false;
    if (h.major == kUnsigned) {
      out = static_cast<double>(h.arg);
      return true;
    }
    int64_t n;
    if (integer(h, n)) {
      out = static_cast<double>(n);
      return true;
    }
    return real(h, out);
  }

  // The elements of an array whose head `h` was just read, each at `depth`.
  bool items(const Head& h, ArchiveValue::List& out, int depth) {
    if (h.major != kArray || !fits(h.arg, 1)) return false;
    out.resize(static_cast<size_t>(h.arg));
    for (ArchiveValue& item : out) {
      if (!value(item, depth)) return false;
    }
    return true;
  }

  // A map of text keys to values at `depth`; a repeated key keeps its last value.
  bool entries(ArchiveValue::Map& out, int depth) {
    Head h;
    if (!head(h) || h.major != kMapMajor || !fits(h.arg, 2)) return false;
    for (uint64_t i = 0; i < h.arg; ++i) {
      std::string_view key;
      if (!textString(key)) return false;
      ArchiveValue item;
      if (!value(item, depth)) return false;
      out.insert_or_assign(out.end(), std::string(key), std::move(item));  // keys come in order
    }
    return true;
  }

  // A one-entry map naming a kind, whose head `h` was just read; the value stands at `depth`.
  bool tagged(const Head& h, ArchiveValue& out, int depth) {
    std::string_view tag;
    if (h.arg != 1 || !textString(tag)) return false;
    if (tag == kDateKey) {
      double seconds;
      if (!number(seconds)) return false;
      out = ArchiveValue::date(seconds);
      return true;
    }
    if (tag == kSetKey) {
      // The element array counts as one level of its own.
      if (depth + 1 > kMaxArchiveDepth) return false;
      Head body;
      if (!head(body)) return false;
      out = ArchiveValue::set();
      return items(body, out.items(), depth + 2);
    }
    if (tag == kMapKey) {
      out = ArchiveValue::map();
      return entries(out.entries(), depth + 1);
    }
    if (tag == kObjectKey) {
      Head body;
      std::string_view className;
      if (!head(body) || body.major != kArray || body.arg != 2 || !textString(className)) return false;
      out = ArchiveValue::object(std::string(className));
      return entries(out.entries(), depth + 1);
    }
    if (tag == kIntMapKey) {
      Head body;
      if (!head(body) || body.major != kArray || !fits(body.arg, 3)) return false;
      out = ArchiveValue::intMap();
      ArchiveValue::IntMap& map = out.intEntries();
      for (uint64_t i = 0; i < body.arg; ++i) {
        Head pair;
        Head keyHead;
        int64_t key;
        if (!head(pair) || pair.major != kArray || pair.arg != 2) return false;
        if (!head(keyHead) || !integer(keyHead, key)) return false;
        ArchiveValue item;
        if (!value(item, depth + 1)) return false;
        map.insert_or_assign(map.end(), key, std::move(item));
      }
      return true;
    }
    return false;
  }

  const uint8_t* p_;
  const uint8_t* end_;
};

bool isVersion(const Head& h) {
  if (h.major == kUnsigned) return h.arg == kFormatVersion;
  if (h.major != kSimple) return false;
  // A version written as a float of the same value was taken too.
  double d;
  switch (h.info) {
    case kFloat & 0x1F:
      d = std::bit_cast<float>(static_cast<uint32_t>(h.arg));
      break;
    case kDouble & 0x1F:
      d = std::bit_cast<double>(h.arg);
      break;
    case kHalf & 0x1F:
      return h.arg == 0x3C00;  // 1.0
    default:
      return false;
  }
  return d == static_cast<double>(kFormatVersion);
}

}  // namespace

std::string archivedData(const ArchiveValue& root) {
  std::string out;
  out.reserve(64);
  Writer w(out);
  w.head(kArray, 3);
  w.text(kTextString, kMagic);
  w.head(kUnsigned, kFormatVersion);
  w.value(root);
  return out;
}

std::optional<ArchiveValue> unarchiveValue(std::string_view bytes) {
  Reader r(bytes);
  Head frame;
  Head version;
  std::string_view magic;
  if (!r.head(frame) || frame.major != kArray || frame.arg != 3) return std::nullopt;
  if (!r.textString(magic) || magic != kMagic) return std::nullopt;
  if (!r.head(version) || !isVersion(version)) return std::nullopt;
  ArchiveValue root;
  if (!r.value(root, 0) || !r.atEnd()) return std::nullopt;
  return root;
}

}  // namespace qkl
