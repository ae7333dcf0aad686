/*
 * Turns one definition file, given as a JSON dump plus its .thrift text, into the File model from
 * which the emitter prints C++. loadFile drives the work: it settles the class name prefixes of
 * this file and its includes first, because parseType needs them to name struct references, then
 * builds structs and constants and merges the overrides. The Type methods later spell a parsed
 * type as C++ text, recursing through its key and element types. Inconsistent definitions end in a
 * GenError, while a missing or mistyped JSON key surfaces as the JSON library's own exception.
 */
#include "ThriftModel.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace thriftgen {
namespace {

using Json = nlohmann::json;

// Binary mode keeps the bytes as they are on disk. An empty file yields an empty string, which the
// JSON parser then rejects.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw GenError("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Searches line by line and returns the first match. Only white space may precede the keyword, so
// a line starting with // is passed over.
std::string cocoaPrefix(const std::string& thriftText, const std::string& path) {
  static const std::regex kNamespace(R"(^\s*namespace\s+cocoa\s+([A-Za-z_][A-Za-z0-9_]*))");
  std::istringstream lines(thriftText);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, kNamespace)) return m[1];
  }
  throw GenError(path + ": no 'namespace cocoa <Prefix>' line");
}

// What parseType needs to turn a struct reference into a class name; it must be complete before
// the first field is parsed.
struct Context {
  std::string prefix;
  std::map<std::string, std::string> includePrefixes;  // file name -> prefix
};

// Recursive: containers parse their key and element types through the same function. typeInfo may
// be null only for scalars, whose name says everything; where serves error messages alone.
Type parseType(const std::string& typeId, const Json* typeInfo, const Context& ctx, const std::string& where) {
  Type t;
  static const std::map<std::string, Type::Kind> kScalars = {
      {"bool", Type::Kind::kBool},     {"i8", Type::Kind::kByte},       {"byte", Type::Kind::kByte},
      {"i16", Type::Kind::kI16},       {"i32", Type::Kind::kI32},       {"i64", Type::Kind::kI64},
      {"double", Type::Kind::kDouble}, {"string", Type::Kind::kString}, {"binary", Type::Kind::kBinary}};
  if (auto it = kScalars.find(typeId); it != kScalars.end()) {
    t.kind = it->second;
    return t;
  }
  if (!typeInfo) throw GenError(where + ": type '" + typeId + "' without details");
  // Exceptions and unions are modelled as plain structs from here on.
  if (typeId == "struct" || typeId == "exception" || typeId == "union") {
    t.kind = Type::Kind::kStruct;
    std::string ref = typeInfo->at("class").get<std::string>();
    // With own prefix "Ab", the reference "User" becomes "AbUser"; "base.User" takes the prefix of
    // the include "base" instead, so with "Bc" it becomes "BcUser".
    size_t dot = ref.find('.');
    if (dot == std::string::npos) {
      t.className = ctx.prefix + ref;
    } else {
      std::string file = ref.substr(0, dot);
      auto it = ctx.includePrefixes.find(file);
      if (it == ctx.includePrefixes.end()) throw GenError(where + ": unknown include '" + file + "'");
      t.className = it->second + ref.substr(dot + 1);
    }
    return t;
  }
  // A scalar element carries no detail object, so info stays null for it; a nested container or
  // struct without one fails in the recursive call.
  auto sub = [&](const char* idKey, const char* typeKey) {
    const Json* info = typeInfo->contains(typeKey) ? &typeInfo->at(typeKey) : nullptr;
    return std::make_shared<Type>(parseType(typeInfo->at(idKey).get<std::string>(), info, ctx, where));
  };
  if (typeId == "list" || typeId == "set") {
    t.kind = typeId == "list" ? Type::Kind::kList : Type::Kind::kSet;
    t.elem = sub("elemTypeId", "elemType");
    return t;
  }
  if (typeId == "map") {
    t.kind = Type::Kind::kMap;
    t.key = sub("keyTypeId", "keyType");
    t.elem = sub("valueTypeId", "valueType");
    // A string is the one object kind let through as a key.
    if (t.key->isObject() && t.key->kind != Type::Kind::kString) {
      throw GenError(where + ": map keys must be integers or strings");
    }
    return t;
  }
  throw GenError(where + ": unsupported type '" + typeId + "'");
}

// A missing key means an empty list, so callers need not test for it; an item that is not a string
// throws.
std::vector<std::string> stringList(const Json& j, const char* key) {
  std::vector<std::string> out;
  if (j.contains(key)) {
    for (const Json& item : j.at(key)) out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

// Changes ASCII a to z only, whatever the locale: "userId" gives "UserId", while "_id" stays as it
// is.
std::string upperFirst(const std::string& s) {
  if (s.empty()) return s;
  std::string out = s;
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// For a listed member the emitter still writes the declaration but leaves out the body, which must
// then be supplied by hand.
bool Overrides::isHandWritten(const std::string& member) const {
  return std::find(handWritten.begin(), handWritten.end(), member) != handWritten.end();
}

// Names the tag type that selects the FieldOps and FieldArchive code in the generated source. A
// map from string to a list of i64 gives "qkl::shape::Map<qkl::shape::String,
// qkl::shape::List<qkl::shape::I64>>". A new Kind needs a case here, in elemType and in typeCode,
// or it comes out as an empty string.
std::string Type::shape() const {
  switch (kind) {
    case Kind::kBool: return "qkl::shape::Bool";
    case Kind::kByte: return "qkl::shape::Byte";
    case Kind::kI16: return "qkl::shape::I16";
    case Kind::kI32: return "qkl::shape::I32";
    case Kind::kI64: return "qkl::shape::I64";
    case Kind::kDouble: return "qkl::shape::Double";
    case Kind::kString: return "qkl::shape::String";
    case Kind::kBinary: return "qkl::shape::Binary";
    case Kind::kStruct: return "qkl::shape::Struct<" + className + ">";
    case Kind::kList: return "qkl::shape::List<" + elem->shape() + ">";
    case Kind::kSet: return "qkl::shape::Set<" + elem->shape() + ">";
    case Kind::kMap: return "qkl::shape::Map<" + key->shape() + ", " + elem->shape() + ">";
  }
  return "";
}

// The C++ type of a value inside a container or of a constant. Structs and containers are held by
// shared_ptr, so nested ones can be null.
std::string Type::elemType() const {
  switch (kind) {
    case Kind::kBool: return "bool";
    case Kind::kByte: return "uint8_t";
    case Kind::kI16: return "int16_t";
    case Kind::kI32: return "int32_t";
    case Kind::kI64: return "int64_t";
    case Kind::kDouble: return "double";
    case Kind::kString:
    case Kind::kBinary: return "std::string";
    case Kind::kStruct: return "std::shared_ptr<" + className + ">";
    case Kind::kList: return "std::shared_ptr<std::vector<" + elem->elemType() + ">>";
    case Kind::kSet: return "std::shared_ptr<std::set<" + elem->elemType() + ">>";
    case Kind::kMap: return "std::shared_ptr<std::map<" + key->elemType() + ", " + elem->elemType() + ">>";
  }
  return "";
}

// Text directly in a struct is optional, which keeps nil apart from an empty string; text inside
// containers stays a plain std::string.
std::string Type::fieldType() const { return isText() ? "std::optional<std::string>" : elemType(); }

// The generated reader compares this code with the one on the wire and skips the field when they
// differ. String and binary share T_STRING, as Thrift does not tell them apart there.
std::string Type::typeCode() const {
  switch (kind) {
    case Kind::kBool: return "T_BOOL";
    case Kind::kByte: return "T_BYTE";
    case Kind::kI16: return "T_I16";
    case Kind::kI32: return "T_I32";
    case Kind::kI64: return "T_I64";
    case Kind::kDouble: return "T_DOUBLE";
    case Kind::kString:
    case Kind::kBinary: return "T_STRING";
    case Kind::kStruct: return "T_STRUCT";
    case Kind::kList: return "T_LIST";
    case Kind::kSet: return "T_SET";
    case Kind::kMap: return "T_MAP";
  }
  return "";
}

std::string File::headerNameFor(const std::string& fileName) { return upperFirst(fileName) + "Types.h"; }
std::string File::headerName() const { return headerNameFor(name); }

File loadFile(const std::string& jsonPath, const std::string& thriftPath, const std::string& overridesPath) {
  Json doc = Json::parse(readText(jsonPath));
  std::string thriftText = readText(thriftPath);

  File file;
  file.name = doc.at("name").get<std::string>();
  Context ctx;
  // The JSON's own namespace entry wins; the .thrift text is searched only when it is absent.
  if (doc.contains("namespaces") && doc["namespaces"].contains("cocoa")) {
    ctx.prefix = doc["namespaces"]["cocoa"].get<std::string>();
  } else {
    ctx.prefix = cocoaPrefix(thriftText, thriftPath);
  }
  file.prefix = ctx.prefix;

  // Included files: their prefixes come from their own namespace lines.
  static const std::regex kInclude(R"(^\s*include\s+"([^"]+)\")");
  // Include paths are resolved against the directory of the including file, not the working
  // directory.
  std::filesystem::path dir = std::filesystem::path(thriftPath).parent_path();
  std::istringstream lines(thriftText);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, kInclude)) continue;
    std::filesystem::path included = dir / std::string(m[1]);
    // The bare stem is the key because references use it: "../common/base.thrift" is looked up as
    // "base". Only direct includes are read.
    std::string name = included.stem().string();
    ctx.includePrefixes[name] = cocoaPrefix(readText(included.string()), included.string());
    file.includedFiles.push_back(name);
  }

  // Without an overrides file the empty object makes the lookups below find nothing.
  Json overrides = Json::object();
  if (!overridesPath.empty()) overrides = Json::parse(readText(overridesPath));
  file.extraIncludes = stringList(overrides, "includes");
  if (overrides.contains("constantsClass")) file.constantsClass = overrides["constantsClass"].get<std::string>();
  Json structOverrides = overrides.value("structs", Json::object());
  std::set<std::string> known;
  // Field names that hold secrets in every struct of the file (tokens, passwords, keys).
  const std::vector<std::string> secretList = stringList(overrides, "secretFields");
  const std::set<std::string> secrets(secretList.begin(), secretList.end());
  std::set<std::string> secretsSeen;

  for (const Json& s : doc.at("structs")) {
    Struct st;
    st.wireName = s.at("name").get<std::string>();
    // Overrides are keyed by this prefixed name, not by the wire name.
    st.className = file.prefix + st.wireName;
    known.insert(st.className);
    for (const Json& f : s.at("fields")) {
      Field field;
      field.id = f.at("key").get<int>();
      field.name = f.at("name").get<std::string>();
      std::string where = thriftPath + ": " + st.wireName + "." + field.name;
      const Json* info = f.contains("type") ? &f.at("type") : nullptr;
      field.type = parseType(f.at("typeId").get<std::string>(), info, ctx, where);
      // Anything other than the exact word "required", including no entry, leaves the field out of
      // the generated validate().
      field.required = f.value("required", "") == "required";
      if (secrets.count(field.name)) {
        // Secret fields are printed through describeSecret in the generated description().
        if (!field.type.isText()) throw GenError(where + ": a secret field must be a string or binary");
        field.secret = true;
        secretsSeen.insert(field.name);
      }
      if (f.contains("default")) {
        // This test, like the one for constants, depends on the order in which Kind's enumerators
        // are declared; a new kind must be placed with that in mind.
        if (field.type.kind > Type::Kind::kString) throw GenError(where + ": only scalar and string defaults");
        field.defaultValue = f.at("default");
      }
      st.fields.push_back(std::move(field));
    }
    if (structOverrides.contains(st.className)) {
      const Json& o = structOverrides[st.className];
      st.overrides.handWritten = stringList(o, "handWritten");
      st.overrides.members = stringList(o, "members");
      st.overrides.bases = stringList(o, "bases");
      st.overrides.initHook = o.value("initHook", false);
      st.overrides.coderHooks = o.value("coderHooks", false);
    }
    file.structs.push_back(std::move(st));
  }
  // A misspelt or renamed struct would otherwise lose its overrides silently, so an unmatched
  // entry stops the run.
  for (auto it = structOverrides.begin(); it != structOverrides.end(); ++it) {
    if (!known.count(it.key())) throw GenError(overridesPath + ": no struct " + it.key() + " in " + thriftPath);
  }
  // The same holds for secrets: a renamed field would otherwise start to appear in descriptions in
  // the clear.
  for (const std::string& name : secrets) {
    if (!secretsSeen.count(name)) throw GenError(overridesPath + ": secret field " + name + " is in no struct of " + thriftPath);
  }

  for (const Json& c : doc.at("constants")) {
    Constant constant;
    constant.name = c.at("name").get<std::string>();
    const Json* info = c.contains("type") ? &c.at("type") : nullptr;
    constant.type = parseType(c.at("typeId").get<std::string>(), info, ctx, thriftPath + ": " + constant.name);
    if (constant.type.kind > Type::Kind::kString) throw GenError(thriftPath + ": only scalar and string constants");
    constant.value = c.at("value");
    file.constants.push_back(std::move(constant));
  }
  // With prefix "Ab" and file name "user" the class becomes "AbUserConstants". With no constants
  // and no override the name stays empty, and the emitter then writes no constants class.
  if (file.constantsClass.empty() && !file.constants.empty()) {
    file.constantsClass = file.prefix + upperFirst(file.name) + "Constants";
  }
  return file;
}

}  // namespace thriftgen
