/*
 * Turns a property list into the JSON dictionary of a bundle and keeps one process-wide main
 * bundle. The bytes pass a size check and, for binary lists, a scan for NUL characters; XML then
 * goes to a small built-in reader, and whatever that reader gives up on goes to libplist, whose
 * tree is copied into JSON and freed. Both readers share one depth limit and must agree on the
 * result for any list the built-in one accepts. The main bundle is loaded on first use under a
 * mutex and handed out as a shared pointer, so replacing it does not disturb callers that still
 * hold the old one.
 */
#include "platform/Bundle.h"

#include <plist/plist.h>

#include <cctype>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "foundation/Log.h"
#include "foundation/Utf16.h"
#include "platform/AtomicFile.h"

#ifndef QKL_RESOURCE_DIR
#define QKL_RESOURCE_DIR "resources"
#endif

namespace qkl {
namespace {

using nlohmann::json;

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr double kPlistDateEpoch = 978307200.0;
// 16 MiB. The limit also keeps the length within the 32 bits that plist_from_memory() takes.
constexpr size_t kMaxPlistSize = 16u << 20;
// Bounds the recursion of both readers. The root counts as depth 0, so values at depth 64 are
// still read.
constexpr int kMaxDepth = 64;

struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};

// Copies a libplist node and everything below it into JSON; the node stays owned by its tree. A
// value that is too deep, or of a type not handled here, becomes null while the rest of the list
// is kept.
json toJson(plist_t node, int depth) {
  if (depth > kMaxDepth) return nullptr;
  switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
      json object = json::object();
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        // A null value marks the end of the dictionary. The key is a copy the caller must free on
        // each turn; the value belongs to the tree and must not be freed.
        if (!value) {
          free(key);
          break;
        }
        if (key) object[key] = toJson(value, depth + 1);
        free(key);
      }
      // libplist allocates the iterator with malloc, so it is released with free().
      free(it);
      return object;
    }
    case PLIST_ARRAY: {
      json array = json::array();
      const uint32_t size = plist_array_get_size(node);
      for (uint32_t i = 0; i < size; ++i) array.push_back(toJson(plist_array_get_item(node, i), depth + 1));
      return array;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return text ? json(std::string(text, length)) : json("");
    }
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return value != 0;
    }
    case PLIST_UINT: {
      // Integers are stored as 64 bits; negative ones come back in two's complement.
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return static_cast<int64_t>(value);
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return static_cast<int64_t>(value);
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return value;
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* data = plist_get_data_ptr(node, &length);
      const auto* bytes = reinterpret_cast<const uint8_t*>(data);
      // With a null pointer the length is taken as 0, so the range is empty and the result is an
      // empty binary value.
      return json::binary(std::vector<uint8_t>(bytes, bytes + (data ? length : 0)));
    }
    case PLIST_DATE: {
      int32_t sec = 0;
      int32_t usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // libplist counts from 2001, so 60 s and 500000 us give 978307200 + 60 + 0.5 = 978307260.5.
      return kPlistDateEpoch + sec + usec / 1e6;
    }
    default:
      return nullptr;
  }
}

// Reads `width` bytes, most significant first: 0x01 0x02 gives 258. The caller must have checked
// that the range lies inside `bytes` and that width is at most 8.
uint64_t bigEndian(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// True when `bytes`, a binary property list, holds a text object with a NUL character. libplist
// ends the process on an assertion when it reads such a text as a dictionary key, so these lists
// are refused whole (no real Info.plist has one). A list whose structure does not add up is left
// to libplist, which refuses it itself.
bool binaryListHasNulText(std::string_view bytes) {
  constexpr size_t kTrailer = 32;
  // The 8-byte header and the 32-byte trailer must both fit before any trailer field is read.
  if (!bytes.starts_with("bplist") || bytes.size() < 8 + kTrailer) return false;
  const size_t trailer = bytes.size() - kTrailer;
  const size_t offsetSize = static_cast<uint8_t>(bytes[trailer + 6]);
  const uint64_t objects = bigEndian(bytes, trailer + 8, 8);
  const uint64_t table = bigEndian(bytes, trailer + 24, 8);
  // Dividing the space left by the entry size, instead of multiplying the object count by it,
  // cannot overflow on a huge count. After this check every offset entry lies before the trailer.
  if (offsetSize < 1 || offsetSize > 8 || table > trailer || objects > (trailer - table) / offsetSize) return false;
  for (uint64_t i = 0; i < objects; ++i) {
    uint64_t at = bigEndian(bytes, static_cast<size_t>(table + i * offsetSize), offsetSize);
    if (at >= trailer) continue;
    const uint8_t marker = static_cast<uint8_t>(bytes[at]);
    const uint8_t kind = marker >> 4;
    // Only ASCII (0x5) and UTF-16 (0x6) text objects matter here.
    if (kind != 0x5 && kind != 0x6) continue;
    uint64_t count = marker & 0x0F;
    size_t start = static_cast<size_t>(at) + 1;
    // A low nibble of 15 means the length did not fit in the marker. For the bytes 0x5F 0x10 0x14,
    // width is 1 and count is 20, and the text starts three bytes after the marker.
    if (count == 0x0F) {
      // The count follows as an integer object: 0x1N, then 2^N bytes.
      if (start >= trailer || (static_cast<uint8_t>(bytes[start]) >> 4) != 0x1) continue;
      const size_t width = size_t{1} << (static_cast<uint8_t>(bytes[start]) & 0x0F);
      if (width > 8 || start + 1 + width > trailer) continue;
      count = bigEndian(bytes, start + 1, width);
      start += 1 + width;
    }
    const uint64_t unit = kind == 0x5 ? 1 : 2;
    // UTF-16 lengths count two-byte units, so the space left is divided by the unit size, which
    // again avoids an overflow.
    if (count > (trailer - start) / unit) continue;
    for (uint64_t c = 0; c < count; ++c) {
      const size_t pos = start + static_cast<size_t>(c * unit);
      // In UTF-16 a single zero byte is normal ("A" is 00 41); only a unit with both bytes zero is
      // a NUL.
      if (bytes[pos] == 0 && (unit == 1 || bytes[pos + 1] == 0)) return true;
    }
  }
  return false;
}

// Reads the plain XML property lists an application ships (dictionaries, arrays, keys, texts,
// decimal integers and Booleans, the five named XML entities) straight into JSON, several times
// faster than libplist builds and then frees its own tree. Anything else (reals, dates, data,
// comments, CDATA, character references, attributes, a repeated key, a carriage return in a
// text, a value deeper than the dictionary's limit) makes it give up, and libplist reads the
// list: the two never read one list differently.
class PlainXmlListReader {
 public:
  // Only a view is kept, so the bytes must outlive the reader. One reader serves one read(), since
  // the position is not reset.
  explicit PlainXmlListReader(std::string_view bytes) : text_(bytes) {}

  std::optional<json> read() {
    if (text_.find('\0') != std::string_view::npos) return std::nullopt;
    skipSpace();
    if (skip("<?xml")) {
      const size_t end = text_.find("?>", at_);
      if (end == std::string_view::npos) return std::nullopt;
      at_ = end + 2;
      skipSpace();
    }
    if (skip("<!DOCTYPE")) {
      const size_t end = text_.find('>', at_);
      // A "[" opens an internal subset, which may declare entities and contain ">" itself, so such
      // a list is left to libplist.
      if (end == std::string_view::npos || text_.substr(at_, end - at_).find('[') != std::string_view::npos) {
        return std::nullopt;
      }
      at_ = end + 1;
      skipSpace();
    }
    if (!skip("<plist")) return std::nullopt;
    const size_t open = text_.find('>', at_);
    // Attributes of the plist tag, such as its version, are passed over. A self-closing tag has no
    // root value and is refused.
    if (open == std::string_view::npos || text_[open - 1] == '/') return std::nullopt;
    at_ = open + 1;
    skipSpace();
    json root;
    std::string_view tag;
    if (!readTag(&tag) || tag != "dict" || !readDict(&root, 0)) return std::nullopt;
    skipSpace();
    if (!skip("</plist>")) return std::nullopt;
    skipSpace();
    // Anything but white space after the closing tag makes the reader give up.
    if (at_ != text_.size()) return std::nullopt;
    return root;
  }

 private:
  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // Moves past `word` only on a match, so a caller can try one alternative after another from the
  // same place.
  bool skip(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // An opening tag without attributes: "<name>" or "<name/>" (the name ends in '/').
  bool readTag(std::string_view* name) {
    // Comments and CDATA fail here or at the name check, because "!" is not a letter.
    if (at_ >= text_.size() || text_[at_] != '<') return false;
    const size_t start = at_ + 1;
    size_t end = start;
    while (end < text_.size() && std::isalpha(static_cast<unsigned char>(text_[end]))) ++end;
    if (end == start || end >= text_.size()) return false;
    if (text_[end] == '/' && end + 1 < text_.size() && text_[end + 1] == '>') {
      *name = text_.substr(start, end + 1 - start);
      at_ = end + 2;
      return true;
    }
    if (text_[end] != '>') return false;
    *name = text_.substr(start, end - start);
    at_ = end + 1;
    return true;
  }

  // The text up to "</name>", with its entities replaced.
  bool readText(std::string_view name, std::string* out) {
    // The first "<" must begin the matching closing tag, so a nested element, a comment or CDATA
    // inside the text is refused.
    const size_t end = text_.find('<', at_);
    if (end == std::string_view::npos) return false;
    const std::string_view raw = text_.substr(at_, end - at_);
    at_ = end;
    if (!skip("</") || !skip(name) || !skip(">")) return false;
    // An XML parser normalises carriage returns, which this reader does not do, so it leaves those
    // texts to libplist.
    if (raw.find('\r') != std::string_view::npos || !isValidUtf8(raw)) return false;
    out->clear();
    out->reserve(raw.size());
    // One pass, and replaced text is not scanned again: "&amp;lt;" becomes "&lt;", not "<".
    for (size_t i = 0; i < raw.size();) {
      if (raw[i] != '&') {
        out->push_back(raw[i++]);
        continue;
      }
      static constexpr std::pair<std::string_view, char> kEntities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool known = false;
      for (const auto& [entity, character] : kEntities) {
        if (raw.substr(i, entity.size()) == entity) {
          out->push_back(character);
          i += entity.size();
          known = true;
          break;
        }
      }
      // Covers character references, unknown entities and a bare "&".
      if (!known) return false;
    }
    return true;
  }

  // Expects the opening tag to be consumed already; `tag` keeps its final "/" when the element
  // closed itself. Tags not listed here, such as real, date and data, end in false, which abandons
  // the whole list.
  bool readValue(std::string_view tag, json* value, int depth) {
    if (depth > kMaxDepth) return false;
    if (tag == "dict") return readDict(value, depth);
    if (tag == "dict/") {
      *value = json::object();
      return true;
    }
    if (tag == "array") return readArray(value, depth);
    if (tag == "array/") {
      *value = json::array();
      return true;
    }
    if (tag == "string/") {
      *value = "";
      return true;
    }
    if (tag == "true/" || tag == "false/") {
      *value = tag == "true/";
      return true;
    }
    std::string text;
    if (tag == "string") {
      if (!readText(tag, &text)) return false;
      *value = std::move(text);
      return true;
    }
    if (tag == "integer") {
      if (!readText(tag, &text)) return false;
      const bool negative = !text.empty() && text[0] == '-';
      const size_t digits = text.size() - (negative ? 1 : 0);
      // Eighteen digits stay below the int64_t maximum of about 9.22e18, so the sum below cannot
      // overflow. "-42" has two digits and reads as 42, then is negated.
      if (digits == 0 || digits > 18) return false;
      int64_t number = 0;
      for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        number = number * 10 + (text[i] - '0');
      }
      *value = negative ? -number : number;
      return true;
    }
    return false;
  }

  // Reads key and value pairs up to the closing tag and sets `*value` only on success. A repeated
  // key is refused so that no choice between its values has to be made here.
  bool readDict(json* value, int depth) {
    json object = json::object();
    for (;;) {
      skipSpace();
      if (skip("</dict>")) break;
      std::string_view tag;
      std::string key;
      if (!readTag(&tag) || tag != "key" || !readText("key", &key) || key.empty() || object.contains(key)) {
        return false;
      }
      skipSpace();
      json member;
      if (!readTag(&tag) || !readValue(tag, &member, depth + 1)) return false;
      object[std::move(key)] = std::move(member);
    }
    *value = std::move(object);
    return true;
  }

  // Like readDict(), starts after the opening tag; each item is one level deeper than the array.
  bool readArray(json* value, int depth) {
    json array = json::array();
    for (;;) {
      skipSpace();
      if (skip("</array>")) break;
      std::string_view tag;
      json item;
      if (!readTag(&tag) || !readValue(tag, &item, depth + 1)) return false;
      array.push_back(std::move(item));
    }
    *value = std::move(array);
    return true;
  }

  std::string_view text_;
  size_t at_ = 0;
};

std::mutex mainMutex;
std::shared_ptr<const Bundle> mainInstance;  // guarded by mainMutex

}  // namespace

// Anything but a JSON object is replaced by an empty one, so lookups can rely on info_ being an
// object.
Bundle::Bundle(json infoDictionary, std::filesystem::path resourcePath)
    : info_(infoDictionary.is_object() ? std::move(infoDictionary) : json::object()),
      resourcePath_(std::move(resourcePath)) {}

std::optional<Bundle> Bundle::load(const std::filesystem::path& infoPlist, Error* error) {
  const auto bytes = readFile(infoPlist, kMaxPlistSize);
  if (!bytes) {
    if (error) *error = Error{kAppErrorDomain, -1, "cannot read " + infoPlist.string(), {}};
    return std::nullopt;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  std::optional<Bundle> bundle = loadData(text, infoPlist.parent_path(), error);
  // loadData() sets the error on each failure, so the path can simply be appended to its reason.
  if (!bundle && error) error->reason += ": " + infoPlist.string();
  return bundle;
}

std::optional<Bundle> Bundle::loadData(std::string_view bytes, std::filesystem::path resourcePath, Error* error) {
  auto fail = [&](const std::string& reason) -> std::optional<Bundle> {
    if (error) *error = Error{kAppErrorDomain, -1, reason, {}};
    return std::nullopt;
  };
  if (bytes.empty()) return fail("empty property list");
  if (bytes.size() > kMaxPlistSize) return fail("property list too large");
  // Must come before libplist sees the bytes, since its assertion would end the process.
  if (binaryListHasNulText(bytes)) return fail("property list holds a text with a NUL character");
  if (!bytes.starts_with("bplist")) {
    // The built-in reader reports no reason of its own; on none, libplist decides whether the list
    // is valid.
    if (std::optional<json> plain = PlainXmlListReader(bytes).read()) {
      return Bundle(std::move(*plain), std::move(resourcePath));
    }
  }

  plist_t raw = nullptr;
  // The result code is not needed: `raw` stays null when parsing fails, and the check below
  // catches that.
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
  std::unique_ptr<void, PlistDeleter> root(raw);
  if (!root) return fail("not a property list");
  if (plist_get_node_type(root.get()) != PLIST_DICT) return fail("property list root is not a dictionary");
  return Bundle(toJson(root.get(), 0), std::move(resourcePath));
}

std::filesystem::path Bundle::defaultResourcePath() {
  // An environment variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("QKL_RESOURCE_DIR"); dir && *dir) return dir;
  return QKL_RESOURCE_DIR;
}

std::shared_ptr<const Bundle> Bundle::mainBundle() {
  // The lock is held while the file is read, so callers racing for the first use wait and the list
  // is read once.
  std::lock_guard lock(mainMutex);
  if (!mainInstance) {
    const auto path = defaultResourcePath() / "Info.plist";
    Error error;
    if (auto bundle = load(path, &error)) {
      mainInstance = std::make_shared<const Bundle>(std::move(*bundle));
    } else {
      QKL_LOG_ERROR("no application bundle: {}", error.reason);
      // The empty bundle is kept too, so a failed read is not tried again until resetMainBundle()
      // or setMainBundle() is called.
      mainInstance = std::make_shared<const Bundle>(json::object(), defaultResourcePath());
    }
  }
  return mainInstance;
}

void Bundle::setMainBundle(Bundle bundle) {
  std::lock_guard lock(mainMutex);
  mainInstance = std::make_shared<const Bundle>(std::move(bundle));
}

void Bundle::resetMainBundle() {
  std::lock_guard lock(mainMutex);
  mainInstance.reset();
}

// The pointer leads into this bundle and is valid only while it lives; keep the shared pointer
// from mainBundle() for as long as the value is used. A key stored with a null value gives a
// pointer to JSON null, not nullptr.
const json* Bundle::objectForInfoDictionaryKey(const std::string& key) const {
  auto it = info_.find(key);
  return it == info_.end() ? nullptr : &*it;
}

}  // namespace qkl
