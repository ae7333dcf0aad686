/*
 * Parses keyed-archive bytes in one forward pass, moving a single cursor that is not rewound, so a
 * failed read leaves the reader unusable. Callers either pull typed values with the read and begin
 * calls, which track nesting in depth_, or ask for a whole tree, where value(), items(), entries()
 * and tagged() recurse with the depth passed as an argument. readObject() joins the two: it hands
 * the fields to a direct decoder, or builds a tree for an ordinary one. Both ways draw on the same
 * allocation budget and obey the same depth limit.
 */
#include "foundation/KeyedArchiveReader.h"

#include <bit>
#include <cmath>
#include <limits>

#include "foundation/KeyedArchive.h"

namespace qkl {

using namespace archive_format;

namespace {

// What a tree node costs beyond its bytes: the node itself, and the container block a non-empty
// container keeps.
constexpr size_t kNodeCost = sizeof(ArchiveValue);
constexpr size_t kContainerCost = 128;
// One map entry: its value plus a flat allowance for the rest of the map node. Text keys are
// charged by length on top of this.
constexpr size_t kEntryCost = sizeof(ArchiveValue) + 64;


// Widens a 16-bit float: 1 sign bit, 5 exponent bits, 10 mantissa bits. Exponent 0 has no implied
// leading bit, so the mantissa counts in steps of 2^-24. Otherwise the leading bit is put back as
// 1024: 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^(15-25) = 1.0.
double halfToDouble(uint16_t half) {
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

// For a float, the head's argument holds the raw bits, 2, 4 or 8 bytes wide according to info, so
// the narrowing casts lose nothing. `out` is untouched when the head is no float.
bool realOf(const ArchiveReader::Head& h, double& out) {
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

bool isVersion(const ArchiveReader::Head& h) {
  if (h.major == kUnsigned) return h.arg == kFormatVersion;
  if (h.major != kSimple) return false;
  // A version written as a float of the same value was taken too.
  if (h.info == (kHalf & 0x1F)) return h.arg == 0x3C00;  // 1.0
  double d;
  if (h.info != (kFloat & 0x1F) && h.info != (kDouble & 0x1F)) return false;
  return realOf(h, d) && d == static_cast<double>(kFormatVersion);
}

}  // namespace

// Only points into `bytes`, so the input must outlive the reader and any view key() gave out. An
// input of 1000 bytes gets a budget of 1000 * 256 + 65536 = 321536 bytes.
ArchiveReader::ArchiveReader(std::string_view bytes)
    : p_(reinterpret_cast<const uint8_t*>(bytes.data())),
      end_(p_ + bytes.size()),
      budget_(bytes.size() * kBudgetPerInputByte + kBudgetBase) {}




// Leaves depth_ alone although the frame is itself an array, so the root value is read at depth 0.
bool ArchiveReader::readFrame() {
  Head frame;
  Head version;
  std::string_view magic;
  if (!head(frame) || frame.major != kArray || frame.arg != 3) return false;
  if (!textString(magic) || magic != kMagic) return false;
  return head(version) && isVersion(version);
}

// Looks at the byte before taking it: a mismatch consumes nothing, whereas readDouble() has
// already consumed the head when it fails.
bool ArchiveReader::readBool(bool& out) {
  if (p_ == end_ || depth_ > kMaxArchiveDepth) return false;
  if (*p_ == kTrue || *p_ == kFalse) {
    out = *p_++ == kTrue;
    return true;
  }
  return false;
}


bool ArchiveReader::readDouble(double& out) {
  Head h;
  return depth_ <= kMaxArchiveDepth && head(h) && realOf(h, out);
}


// Consumes the head and key of a one-entry map, leaving the cursor on the body. After a mismatch
// another kind can't be tried, since both are already consumed.
bool ArchiveReader::kindTag(std::string_view expected) {
  Head h;
  std::string_view tag;
  return head(h) && h.major == kMapMajor && h.arg == 1 && textString(tag) && sameText(tag, expected);
}

// An element takes at least one byte, so a count above the bytes left is refused here, before a
// caller reserves room for it.
bool ArchiveReader::beginList(uint64_t& count) {
  Head h;
  if (depth_ > kMaxArchiveDepth || !head(h) || h.major != kArray || !fits(h.arg, 1)) return false;
  count = h.arg;
  depth_ += 1;
  return true;
}

// Opening at depth 198 puts the elements at 200, the deepest level still read. Opening at 199
// succeeds too, but the elements would stand at 201, so only an empty set can be read there.
bool ArchiveReader::beginSet(uint64_t& count) {
  Head h;
  // The element array counts as one level of its own.
  if (depth_ + 1 > kMaxArchiveDepth || !kindTag(kSetKey)) return false;
  if (!head(h) || h.major != kArray || !fits(h.arg, 1)) return false;
  count = h.arg;
  // endSet() takes off the same two levels; the other containers add and remove one.
  depth_ += 2;
  return true;
}

bool ArchiveReader::beginMap(uint64_t& count) {
  Head h;
  if (depth_ > kMaxArchiveDepth || !kindTag(kMapKey)) return false;
  // A key and a value take at least one byte each, so 9 bytes left admit at most 4 entries.
  if (!head(h) || h.major != kMapMajor || !fits(h.arg, 2)) return false;
  count = h.arg;
  depth_ += 1;
  return true;
}

bool ArchiveReader::beginIntMap(uint64_t& count) {
  Head h;
  if (depth_ > kMaxArchiveDepth || !kindTag(kIntMapKey)) return false;
  // Three bytes at least per entry: the head of the pair, the key and the value.
  if (!head(h) || h.major != kArray || !fits(h.arg, 3)) return false;
  count = h.arg;
  depth_ += 1;
  return true;
}

// Opens one [key, value] pair and leaves the cursor on the value. The pair adds no level to
// depth_, and nothing has to be closed after it.
bool ArchiveReader::intMapKey(int64_t& key) {
  Head pair;
  Head keyHead;
  if (!head(pair) || pair.major != kArray || pair.arg != 2) return false;
  return head(keyHead) && integerOf(keyHead, key);
}

// Unknown names are cached too, as empty entries. The returned reference holds only until a later
// call adds a class, because the vector may then move its elements.
const ArchiveRegistry::Entry& ArchiveReader::classNamed(std::string_view className) {
  for (const auto& [name, entry] : classes_) {
    if (sameText(name, className)) return entry;
  }
  classes_.emplace_back(std::string(className), ArchiveRegistry::lookup(className));
  return classes_.back().second;
}

std::shared_ptr<Archivable> ArchiveReader::readObject() {
  Head body;
  Head fields;
  std::string_view className;
  if (depth_ > kMaxArchiveDepth || !kindTag(kObjectKey)) return nullptr;
  // The body is the array [class name, fields map]; fields.arg is the number of key and value
  // pairs that follow.
  if (!head(body) || body.major != kArray || body.arg != 2 || !textString(className)) return nullptr;
  if (!head(fields) || fields.major != kMapMajor || !fits(fields.arg, 2)) return nullptr;
  // Copied out of the cache: reading the fields may add classes to it.
  const ArchiveRegistry::Entry& cached = classNamed(className);
  const ArchiveRegistry::DirectDecoder direct = cached.direct;
  std::shared_ptr<Archivable> object;
  depth_ += 1;
  // A direct decoder wins when both are registered. It reads the fields from this reader itself,
  // so it has to consume exactly fields.arg pairs for the next read to start in the right place.
  if (direct) {
    object = direct(*this, fields.arg);
  } else if (cached.decoder && charge(kNodeCost)) {
    const ArchiveRegistry::Decoder decoder = cached.decoder;
    ArchiveValue coder = ArchiveValue::object(std::string(className));
    // Fields are read at the raised depth_, the same level tagged() gives them with depth + 1, so
    // both routes reach the nesting limit at the same point.
    if (entries(coder.entries(), fields.arg, depth_)) object = decoder(coder);
  }
  depth_ -= 1;
  return object;
}

bool ArchiveReader::readValue(ArchiveValue& out) { return value(out, depth_); }

bool ArchiveReader::skipValue() {
  ArchiveValue ignored;
  return value(ignored, depth_);
}

// ---- value trees ----

bool ArchiveReader::number(double& out) {
  Head h;
  if (!head(h)) return false;
  // Unsigned values are converted before integerOf() is tried, since that refuses anything above
  // the int64 maximum: 2^63 is still accepted here as a double.
  if (h.major == kUnsigned) {
    out = static_cast<double>(h.arg);
    return true;
  }
  int64_t n;
  if (integerOf(h, n)) {
    out = static_cast<double>(n);
    return true;
  }
  return realOf(h, out);
}

// Recursion ends at the depth check, which bounds stack use on nested input. On failure `out` may
// hold a partly built tree.
bool ArchiveReader::value(ArchiveValue& out, int depth) {
  if (depth > kMaxArchiveDepth) return false;
  Head h;
  if (!head(h)) return false;
  switch (h.major) {
    case kUnsigned:
    case kNegative: {
      int64_t n;
      if (!integerOf(h, n)) return false;
      out = ArchiveValue::integer(n);
      return true;
    }
    case kByteString:
    case kTextString: {
      std::string_view s;
      // Charged before the text is copied out of the input.
      if (!body(h, s) || !charge(s.size())) return false;
      out = h.major == kTextString ? ArchiveValue::string(std::string(s)) : ArchiveValue::bytes(std::string(s));
      return true;
    }
    case kArray:
      out = ArchiveValue::list();
      return items(h, out.items(), depth + 1);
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
          if (!realOf(h, d)) return false;
          out = ArchiveValue::real(d);
          return true;
        }
      }
  }
  return false;
}

// The elements of an array whose head `h` was just read, each at `depth`. The nodes of the items
// are charged to the budget before room is made for them, so a declared count the input cannot
// pay for fails before anything is allocated, and one it can pay for costs one allocation instead
// of a list grown step by step.
bool ArchiveReader::items(const Head& h, std::vector<ArchiveValue>& out, int depth) {
  if (h.major != kArray || !fits(h.arg, 1)) return false;
  if (h.arg > 0 && !charge(kContainerCost + static_cast<size_t>(h.arg) * kNodeCost)) return false;
  out.reserve(static_cast<size_t>(h.arg));
  for (uint64_t i = 0; i < h.arg; ++i) {
    // Appended first and filled in place. The reserve above keeps the vector from reallocating.
    out.emplace_back();
    if (!value(out.back(), depth)) return false;
  }
  return true;
}

// `count` entries of text keys to values at `depth`; a repeated key keeps its last value.
template <class Map>
bool ArchiveReader::entries(Map& out, uint64_t count, int depth) {
  if (!fits(count, 2)) return false;
  if (count > 0 && !charge(kContainerCost)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    std::string_view key;
    if (!textString(key) || !charge(kEntryCost + key.size())) return false;
    ArchiveValue item;
    if (!value(item, depth)) return false;
    // The end is only a hint: ascending keys go in cheaply, and others still land in their sorted
    // place.
    out.insert_or_assign(out.end(), std::string(key), std::move(item));  // keys come in order
  }
  return true;
}

// A one-entry map naming a kind, whose head `h` was just read; the value stands at `depth`.
bool ArchiveReader::tagged(const Head& h, ArchiveValue& out, int depth) {
  std::string_view tag;
  // A map with any other count, or with a key that names no kind, is refused; plain maps must come
  // wrapped under kMapKey.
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
    // items() checks that the body is an array.
    return items(body, out.items(), depth + 2);
  }
  if (tag == kMapKey) {
    Head body;
    if (!head(body) || body.major != kMapMajor) return false;
    out = ArchiveValue::map();
    return entries(out.entries(), body.arg, depth + 1);
  }
  // A nested object stays a tree node here: its class is not looked up, so an unregistered name
  // still reads.
  if (tag == kObjectKey) {
    Head body;
    Head fields;
    std::string_view className;
    if (!head(body) || body.major != kArray || body.arg != 2 || !textString(className)) return false;
    if (!head(fields) || fields.major != kMapMajor) return false;
    out = ArchiveValue::object(std::string(className));
    return entries(out.entries(), fields.arg, depth + 1);
  }
  if (tag == kIntMapKey) return intEntries(out, depth);
  return false;
}

bool ArchiveReader::intEntries(ArchiveValue& out, int depth) {
  Head body;
  if (!head(body) || body.major != kArray || !fits(body.arg, 3)) return false;
  out = ArchiveValue::intMap();
  if (body.arg > 0 && !charge(kContainerCost)) return false;
  ArchiveValue::IntMap& map = out.intEntries();
  for (uint64_t i = 0; i < body.arg; ++i) {
    int64_t key;
    if (!intMapKey(key) || !charge(kEntryCost)) return false;
    ArchiveValue item;
    if (!value(item, depth + 1)) return false;
    // As in entries(), the end is a hint and a repeated key keeps its last value.
    map.insert_or_assign(map.end(), key, std::move(item));
  }
  return true;
}

}  // namespace qkl
