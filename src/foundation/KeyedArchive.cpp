#include "foundation/KeyedArchive.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <unordered_map>

namespace qkl {
namespace {

using Json = nlohmann::json;

// Byte form: CBOR of ["qkl-archive", 1, root]. Plain values map to CBOR's own kinds (null, bool,
// integer, float, text, byte string, array for lists); every other kind is a one-entry map whose
// key names the kind, so no user map can be taken for one of them.
constexpr const char* kMagic = "qkl-archive";
constexpr int kFormatVersion = 1;
constexpr const char* kSetKey = "$set";
constexpr const char* kMapKey = "$map";
constexpr const char* kIntMapKey = "$imap";
constexpr const char* kDateKey = "$date";
constexpr const char* kObjectKey = "$obj";

Json toJson(const ArchiveValue& v) {
  using Kind = ArchiveValue::Kind;
  switch (v.kind()) {
    case Kind::kNull:
      return nullptr;
    case Kind::kBool:
      return v.asBool();
    case Kind::kInteger:
      return v.asInteger();
    case Kind::kDouble:
      return v.asDouble();
    case Kind::kString:
      return v.asString();
    case Kind::kBytes:
      return Json::binary(std::vector<uint8_t>(v.asString().begin(), v.asString().end()));
    case Kind::kDate:
      return Json::object({{kDateKey, v.asDouble()}});
    case Kind::kList:
    case Kind::kSet: {
      Json items = Json::array();
      for (const ArchiveValue& item : v.items()) items.push_back(toJson(item));
      if (v.kind() == Kind::kList) return items;
      return Json::object({{kSetKey, std::move(items)}});
    }
    case Kind::kMap:
    case Kind::kObject: {
      Json entries = Json::object();
      for (const auto& [key, item] : v.entries()) entries[key] = toJson(item);
      if (v.kind() == Kind::kMap) return Json::object({{kMapKey, std::move(entries)}});
      return Json::object({{kObjectKey, Json::array({v.className(), std::move(entries)})}});
    }
    case Kind::kIntMap: {
      Json pairs = Json::array();
      for (const auto& [key, item] : v.intEntries()) pairs.push_back(Json::array({key, toJson(item)}));
      return Json::object({{kIntMapKey, std::move(pairs)}});
    }
  }
  return nullptr;
}

std::optional<ArchiveValue> fromJson(const Json& j, int depth) {
  if (depth > kMaxArchiveDepth) return std::nullopt;
  switch (j.type()) {
    case Json::value_t::null:
      return ArchiveValue::null();
    case Json::value_t::boolean:
      return ArchiveValue::boolean(j.get<bool>());
    case Json::value_t::number_integer:
      return ArchiveValue::integer(j.get<int64_t>());
    case Json::value_t::number_unsigned: {
      uint64_t u = j.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return ArchiveValue::integer(static_cast<int64_t>(u));
    }
    case Json::value_t::number_float:
      return ArchiveValue::real(j.get<double>());
    case Json::value_t::string:
      return ArchiveValue::string(j.get<std::string>());
    case Json::value_t::binary: {
      const auto& b = j.get_binary();
      return ArchiveValue::bytes(std::string(b.begin(), b.end()));
    }
    case Json::value_t::array: {
      ArchiveValue::List items;
      items.reserve(j.size());
      for (const Json& item : j) {
        std::optional<ArchiveValue> v = fromJson(item, depth + 1);
        if (!v) return std::nullopt;
        items.push_back(std::move(*v));
      }
      return ArchiveValue::list(std::move(items));
    }
    case Json::value_t::object:
      break;
    default:
      return std::nullopt;
  }
  if (j.size() != 1) return std::nullopt;
  const std::string& tag = j.begin().key();
  const Json& body = j.begin().value();
  if (tag == kDateKey) {
    if (!body.is_number()) return std::nullopt;
    return ArchiveValue::date(body.get<double>());
  }
  if (tag == kSetKey) {
    if (!body.is_array()) return std::nullopt;
    std::optional<ArchiveValue> list = fromJson(body, depth + 1);
    if (!list) return std::nullopt;
    return ArchiveValue::set(std::move(list->items()));
  }
  auto readEntries = [depth](const Json& object, ArchiveValue::Map& out) {
    if (!object.is_object()) return false;
    for (auto it = object.begin(); it != object.end(); ++it) {
      std::optional<ArchiveValue> v = fromJson(it.value(), depth + 1);
      if (!v) return false;
      out.emplace(it.key(), std::move(*v));
    }
    return true;
  };
  if (tag == kMapKey) {
    ArchiveValue::Map entries;
    if (!readEntries(body, entries)) return std::nullopt;
    return ArchiveValue::map(std::move(entries));
  }
  if (tag == kObjectKey) {
    if (!body.is_array() || body.size() != 2 || !body[0].is_string()) return std::nullopt;
    ArchiveValue object = ArchiveValue::object(body[0].get<std::string>());
    if (!readEntries(body[1], object.entries())) return std::nullopt;
    return object;
  }
  if (tag == kIntMapKey) {
    if (!body.is_array()) return std::nullopt;
    ArchiveValue::IntMap entries;
    for (const Json& pair : body) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer()) return std::nullopt;
      if (pair[0].is_number_unsigned() &&
          pair[0].get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return std::nullopt;
      }
      std::optional<ArchiveValue> v = fromJson(pair[1], depth + 1);
      if (!v) return std::nullopt;
      entries[pair[0].get<int64_t>()] = std::move(*v);
    }
    return ArchiveValue::intMap(std::move(entries));
  }
  return std::nullopt;
}

struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<std::string, ArchiveRegistry::Decoder> decoders;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: lookups may run during exit
  return *r;
}

}  // namespace

void ArchiveRegistry::registerClass(const std::string& className, Decoder decoder) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  r.decoders[className] = std::move(decoder);
}

bool ArchiveRegistry::isRegistered(const std::string& className) {
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  return r.decoders.count(className) != 0;
}

std::shared_ptr<Archivable> ArchiveRegistry::decode(const ArchiveValue& coder) {
  if (coder.kind() != ArchiveValue::Kind::kObject) return nullptr;
  Decoder decoder;
  {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.decoders.find(coder.className());
    if (it == r.decoders.end()) return nullptr;
    decoder = it->second;
  }
  return decoder(coder);
}

std::string archivedData(const ArchiveValue& root) {
  Json document = Json::array({kMagic, kFormatVersion, toJson(root)});
  std::vector<uint8_t> bytes = Json::to_cbor(document);
  return std::string(bytes.begin(), bytes.end());
}

std::optional<ArchiveValue> unarchiveValue(std::string_view bytes) {
  Json document = Json::from_cbor(bytes.begin(), bytes.end(), /*strict=*/true, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_array() || document.size() != 3) return std::nullopt;
  if (document[0] != kMagic || document[1] != kFormatVersion) return std::nullopt;
  return fromJson(document[2], 0);
}

}  // namespace qkl
