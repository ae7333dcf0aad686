#include "Emitter.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

namespace thriftgen {
namespace {

// Member names a getter may not take: C++ keywords and the members every struct already has.
const std::set<std::string>& reservedNames() {
  static const std::set<std::string> names = {
      "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
      "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
      "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
      "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
      "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
      "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
      "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
      "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
      "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
      // members of every struct
      "className", "wireName", "archiveClassName", "read", "write", "readBinary", "writeBinary", "readWire",
      "writeWire", "validate", "isEqual", "hash", "description", "encode", "decode", "decoded", "command",
      "newResponse", "encodeWithCoder", "decodeWithCoder", "initWithCoder", "registerClass", "newInstance",
      "readFrom", "writeTo", "commandForClassName", "didInit", "encodeExtra", "decodeExtra", "kClassName", "kWireName"};
  return names;
}

// Whether the struct archives straight to and from bytes (hand-written coders archive through a
// value tree instead).
bool writesArchiveDirectly(const Struct& s) {
  return !s.overrides.coderHooks && !s.overrides.isHandWritten("encodeWithCoder");
}
bool readsArchiveDirectly(const Struct& s) {
  return !s.overrides.coderHooks && !s.overrides.isHandWritten("decodeWithCoder");
}

// Fields in archive key order (bytewise by name, as the archive's maps keep them).
std::vector<const Field*> archiveOrder(const Struct& s) {
  std::vector<const Field*> fields;
  for (const Field& f : s.fields) fields.push_back(&f);
  std::sort(fields.begin(), fields.end(), [](const Field* a, const Field* b) { return a->name < b->name; });
  return fields;
}

std::string getterName(const Field& f) { return reservedNames().count(f.name) ? f.name + "_" : f.name; }
std::string memberName(const Field& f) { return "m_" + f.name; }
std::string flagName(const Field& f) { return "m_" + f.name + "IsSet"; }

std::string cppString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string literal(const Type& type, const nlohmann::json& value) {
  switch (type.kind) {
    case Type::Kind::kBool: return value.is_boolean() ? (value.get<bool>() ? "true" : "false")
                                                      : (value.get<int64_t>() ? "true" : "false");
    case Type::Kind::kDouble: {
      std::ostringstream ss;
      ss.precision(17);
      ss << value.get<double>();
      std::string s = ss.str();
      if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
      return s;
    }
    case Type::Kind::kString:
    case Type::Kind::kBinary: return cppString(value.get<std::string>());
    case Type::Kind::kI64: return "INT64_C(" + std::to_string(value.get<int64_t>()) + ")";
    default: return std::to_string(value.get<int64_t>());
  }
}

std::string paramType(const Type& t) { return t.fieldType(); }

bool needsDefaultCtorBody(const Struct& s) {
  if (s.overrides.initHook) return true;
  for (const Field& f : s.fields) {
    if (f.defaultValue) return true;
  }
  return false;
}

void emitClass(std::ostringstream& o, const Struct& s) {
  const Overrides& ov = s.overrides;
  o << "class " << s.className << " : public qkl::ProtocolStruct";
  for (const std::string& base : ov.bases) o << ", public " << base;
  o << " {\n public:\n";
  o << "  static constexpr const char* kClassName = " << cppString(s.className) << ";\n";
  o << "  static constexpr const char* kWireName = " << cppString(s.wireName) << ";\n\n";

  // Constructors: init (defaults applied), the no-defaults restore path, and every field.
  if (needsDefaultCtorBody(s)) {
    o << "  " << s.className << "();\n";
  } else {
    o << "  " << s.className << "() = default;\n";
  }
  o << "  explicit " << s.className << "(qkl::NoDefaults) {}\n";
  if (!s.fields.empty()) {
    std::ostringstream params;
    for (size_t i = 0; i < s.fields.size(); ++i) {
      if (i) params << ", ";
      params << paramType(s.fields[i].type) << " " << getterName(s.fields[i]);
    }
    o << "  " << (s.fields.size() == 1 ? "explicit " : "") << s.className << "(" << params.str() << ");\n";
    o << "  static std::shared_ptr<" << s.className << "> initWith" << upperFirst(s.fields[0].name) << "("
      << params.str() << ");\n";
  }
  o << "  // Restores from a keyed archive; nullptr when a key holds a value of the wrong kind.\n";
  o << "  static std::shared_ptr<" << s.className << "> initWithCoder(const qkl::ArchiveValue& coder);\n";
  o << "  // A new struct (defaults applied) read from `bytes`; throws on malformed input.\n";
  o << "  static std::shared_ptr<" << s.className << "> decoded(std::string_view bytes) {\n"
    << "    return qkl::decodeStruct<" << s.className << ">(bytes);\n  }\n\n";

  o << "  const char* className() const override { return kClassName; }\n";
  o << "  const char* wireName() const override { return kWireName; }\n\n";

  for (const Field& f : s.fields) {
    std::string cap = upperFirst(f.name);
    bool object = f.type.isObject();
    std::string ft = f.type.fieldType();
    if (object) {
      o << "  const " << ft << "& " << getterName(f) << "() const { return " << memberName(f) << "; }\n";
      o << "  void set" << cap << "(" << ft << " value) {\n    " << memberName(f) << " = std::move(value);\n    "
        << flagName(f) << " = true;\n  }\n";
    } else {
      o << "  " << ft << " " << getterName(f) << "() const { return " << memberName(f) << "; }\n";
      o << "  void set" << cap << "(" << ft << " value) {\n    " << memberName(f) << " = value;\n    "
        << flagName(f) << " = true;\n  }\n";
    }
    o << "  bool " << f.name << "IsSet() const { return " << flagName(f) << "; }\n";
    o << "  void unset" << cap << "() {\n    " << flagName(f) << " = false;\n";
    if (object) o << "    " << memberName(f) << " = {};\n";
    o << "  }\n";
  }
  if (!s.fields.empty()) o << "\n";

  o << "  uint32_t read(apache::thrift::protocol::TProtocol* in) override;\n";
  o << "  uint32_t write(apache::thrift::protocol::TProtocol* out) const override;\n";
  o << "  uint32_t readWire(qkl::WireReader* in) override;\n";
  o << "  uint32_t writeWire(qkl::WireWriter* out) const override;\n";
  o << "  void validate() const override;\n";
  o << "  bool isEqual(const qkl::ProtocolStruct& other) const override;\n";
  o << "  uint64_t hash() const override;\n";
  o << "  std::string description() const override;\n";
  o << "  void encodeWithCoder(qkl::ArchiveValue& coder) const override;\n";
  o << "  bool decodeWithCoder(const qkl::ArchiveValue& coder) override;\n";
  if (writesArchiveDirectly(s)) o << "  void writeArchive(qkl::ArchiveWriter& out) const override;\n";
  if (readsArchiveDirectly(s)) {
    o << "  // Restores straight from archived bytes: the direct decoder registered for this class.\n";
    o << "  static std::shared_ptr<qkl::Archivable> readArchive(qkl::ArchiveReader& in, uint64_t fieldCount);\n";
  }
  if (ov.initHook) o << "  void didInit();  // hand-written; runs at the end of the default constructor\n";
  if (ov.coderHooks) {
    o << "  // Hand-written; run before the fields are archived or restored.\n";
    o << "  void encodeExtra(qkl::ArchiveValue& coder) const;\n";
    o << "  bool decodeExtra(const qkl::ArchiveValue& coder);\n";
  }
  for (const std::string& m : ov.members) {
    bool access = m == "public:" || m == "private:" || m == "protected:";
    o << (m.empty() ? "" : access ? " " : "  ") << m << "\n";
  }

  o << "\n private:\n";
  o << "  template <class P>\n  uint32_t readFrom(P* in);\n";
  o << "  template <class P>\n  uint32_t writeTo(P* out) const;\n";
  // Flags after the values, so that they pack instead of padding every value.
  for (const Field& f : s.fields) o << "  " << f.type.fieldType() << " " << memberName(f) << "{};\n";
  for (const Field& f : s.fields) o << "  bool " << flagName(f) << " = false;\n";
  o << "};\n\n";
}

void emitConstants(std::ostringstream& o, const File& file) {
  o << "// Constants of the " << file.name << " definitions.\n";
  o << "class " << file.constantsClass << " {\n public:\n  static void initialize() {}\n";
  for (const Constant& c : file.constants) {
    if (c.type.isText()) {
      o << "  static constexpr const char* " << c.name << " = " << literal(c.type, c.value) << ";\n";
    } else {
      o << "  static constexpr " << c.type.elemType() << " " << c.name << " = " << literal(c.type, c.value) << ";\n";
    }
  }
  o << "};\n\n";
}

void emitStructSource(std::ostringstream& o, const Struct& s) {
  const std::string& C = s.className;
  const Overrides& ov = s.overrides;
  o << "// ---- " << C << " ----\n\n";

  if (needsDefaultCtorBody(s)) {
    o << C << "::" << C << "() {\n";
    for (const Field& f : s.fields) {
      if (f.defaultValue) o << "  set" << upperFirst(f.name) << "(" << literal(f.type, *f.defaultValue) << ");\n";
    }
    if (ov.initHook) o << "  didInit();\n";
    o << "}\n\n";
  }
  if (!s.fields.empty()) {
    std::ostringstream params;
    std::ostringstream inits;
    std::ostringstream flags;
    for (size_t i = 0; i < s.fields.size(); ++i) {
      const Field& f = s.fields[i];
      if (i) params << ", ";
      std::string param = getterName(f);
      params << paramType(f.type) << " " << param;
      inits << memberName(f) << "(" << (f.type.isObject() ? "std::move(" + param + ")" : param) << "),\n      ";
      flags << (i ? ", " : "") << flagName(f) << "(true)";
    }
    o << C << "::" << C << "(" << params.str() << ")\n    : " << inits.str() << flags.str() << " {}\n\n";
    o << "std::shared_ptr<" << C << "> " << C << "::initWith" << upperFirst(s.fields[0].name) << "(" << params.str()
      << ") {\n  return std::make_shared<" << C << ">(";
    for (size_t i = 0; i < s.fields.size(); ++i) {
      if (i) o << ", ";
      std::string param = getterName(s.fields[i]);
      o << (s.fields[i].type.isObject() ? "std::move(" + param + ")" : param);
    }
    o << ");\n}\n\n";
  }

  o << "std::shared_ptr<" << C << "> " << C << "::initWithCoder(const qkl::ArchiveValue& coder) {\n"
    << "  auto s = std::make_shared<" << C << ">(qkl::kNoDefaults);\n"
    << "  if (!s->decodeWithCoder(coder)) return nullptr;\n  return s;\n}\n\n";

  // Reading and writing.
  o << "template <class P>\n[[gnu::flatten]] uint32_t " << C << "::readFrom(P* in) {\n"
    << "  qkl::shape::ReadDepth<P> depth(*in);\n"
    << "  uint32_t n = 0;\n  std::string name;\n  apache::thrift::protocol::TType type;\n  int16_t id;\n"
    << "  n += in->readStructBegin(name);\n  while (true) {\n    n += in->readFieldBegin(name, type, id);\n"
    << "    if (type == apache::thrift::protocol::T_STOP) break;\n";
  if (!s.fields.empty()) {
    o << "    switch (id) {\n";
    for (const Field& f : s.fields) {
      o << "      case " << f.id << ":\n        if (type == apache::thrift::protocol::" << f.type.typeCode()
        << ") {\n          n += qkl::shape::FieldOps<" << f.type.shape() << ">::read(in, " << memberName(f)
        << ");\n          " << flagName(f) << " = true;\n        } else {\n"
        << "          n += qkl::shape::skipValue(in, type);\n        }\n        break;\n";
    }
    o << "      default:\n        n += qkl::shape::skipValue(in, type);\n        break;\n    }\n";
  } else {
    o << "    n += qkl::shape::skipValue(in, type);\n";
  }
  o << "    n += in->readFieldEnd();\n  }\n  n += in->readStructEnd();\n  return n;\n}\n\n";

  o << "template <class P>\n[[gnu::flatten]] uint32_t " << C << "::writeTo(P* out) const {\n  uint32_t n = out->writeStructBegin(kWireName);\n";
  for (const Field& f : s.fields) {
    std::string ops = "qkl::shape::FieldOps<" + f.type.shape() + ">";
    o << "  if (" << flagName(f) << (f.type.isObject() ? " && !" + ops + "::isNil(" + memberName(f) + ")" : "")
      << ") {\n    n += out->writeFieldBegin(" << cppString(f.name) << ", apache::thrift::protocol::"
      << f.type.typeCode() << ", " << f.id << ");\n    n += " << ops << "::write(out, " << memberName(f)
      << ");\n    n += out->writeFieldEnd();\n  }\n";
  }
  o << "  n += out->writeFieldStop();\n  return n + out->writeStructEnd();\n}\n\n";

  o << "uint32_t " << C << "::read(apache::thrift::protocol::TProtocol* in) {\n"
    << "  if (auto* binary = dynamic_cast<qkl::BinaryReader*>(in)) return readBinary(binary);\n"
    << "  return readFrom(in);\n}\n\n";
  o << "uint32_t " << C << "::write(apache::thrift::protocol::TProtocol* out) const { return writeTo(out); }\n\n";
  o << "uint32_t " << C << "::readWire(qkl::WireReader* in) { return readFrom(in); }\n\n";
  o << "uint32_t " << C << "::writeWire(qkl::WireWriter* out) const { return writeTo(out); }\n\n";

  if (!ov.isHandWritten("validate")) {
    o << "void " << C << "::validate() const {\n";
    for (const Field& f : s.fields) {
      if (!f.required) continue;
      o << "  if (!" << flagName(f) << ") {\n    throw apache::thrift::protocol::TProtocolException(\n"
        << "        apache::thrift::protocol::TProtocolException::INVALID_DATA, "
        << cppString("Required field '" + f.name + "' is not set.") << ");\n  }\n";
    }
    o << "}\n\n";
  }

  if (!ov.isHandWritten("isEqual")) {
    o << "bool " << C << "::isEqual(const qkl::ProtocolStruct& object) const {\n"
      << "  if (this == &object) return true;\n"
      << "  const auto* other = dynamic_cast<const " << C << "*>(&object);\n"
      << "  if (other == nullptr) return false;\n";
    for (const Field& f : s.fields) {
      o << "  if (" << flagName(f) << " != other->" << flagName(f) << ") return false;\n";
      o << "  if (" << flagName(f) << " && !qkl::shape::FieldOps<" << f.type.shape() << ">::equal(" << memberName(f)
        << ", other->" << memberName(f) << ")) return false;\n";
    }
    o << "  return true;\n}\n\n";
  }

  if (!ov.isHandWritten("hash")) {
    o << "uint64_t " << C << "::hash() const {\n  uint64_t h = 17;\n";
    for (const Field& f : s.fields) {
      o << "  h = (h * 31) ^ (" << flagName(f) << " ? UINT64_C(2654435761) : 0);\n";
      o << "  if (" << flagName(f) << ") h = (h * 31) ^ qkl::shape::FieldOps<" << f.type.shape() << ">::hash("
        << memberName(f) << ");\n";
    }
    o << "  return h;\n}\n\n";
  }

  if (!ov.isHandWritten("description")) {
    o << "std::string " << C << "::description() const {\n  std::string out = \"" << C << "(\";\n";
    for (size_t i = 0; i < s.fields.size(); ++i) {
      const Field& f = s.fields[i];
      o << "  out += " << cppString((i ? "," : "") + f.name + ":") << ";\n";
      o << "  qkl::shape::FieldOps<" << f.type.shape() << ">::" << (f.secret ? "describeSecret" : "describe")
        << "(out, " << memberName(f) << ");\n";
    }
    o << "  out += ')';\n  return out;\n}\n\n";
  }

  if (!ov.isHandWritten("encodeWithCoder")) {
    o << "void " << C << "::encodeWithCoder(qkl::ArchiveValue& coder) const {\n";
    if (s.fields.empty() && !ov.coderHooks) o << "  (void)coder;\n";
    if (ov.coderHooks) o << "  encodeExtra(coder);\n";
    for (const Field& f : s.fields) {
      o << "  if (" << flagName(f) << ") coder.setField(" << cppString(f.name) << ", qkl::shape::FieldOps<"
        << f.type.shape() << ">::archive(" << memberName(f) << "));\n";
    }
    o << "}\n\n";
  }

  if (writesArchiveDirectly(s)) {
    o << "void " << C << "::writeArchive(qkl::ArchiveWriter& out) const {\n"
      << "  if (typeid(*this) != typeid(" << C << ")) {  // a subclass archives keys of its own\n"
      << "    qkl::Archivable::writeArchive(out);\n    return;\n  }\n"
      << "  out.beginObject(kClassName, 0";
    for (const Field& f : s.fields) o << " + " << flagName(f);
    o << ");\n";
    for (const Field* f : archiveOrder(s)) {
      o << "  if (" << flagName(*f) << ") {\n    out.key(" << cppString(f->name) << ");\n"
        << "    qkl::shape::FieldArchive<" << f->type.shape() << ">::write(out, " << memberName(*f) << ");\n  }\n";
    }
    o << "}\n\n";
  }

  if (readsArchiveDirectly(s)) {
    const std::vector<const Field*> order = archiveOrder(s);
    o << "std::shared_ptr<qkl::Archivable> " << C << "::readArchive(qkl::ArchiveReader& in, uint64_t fieldCount) {\n";
    if (!order.empty()) {
      o << "  static constexpr std::string_view kKeys[] = {";
      for (size_t i = 0; i < order.size(); ++i) o << (i ? ", " : "") << cppString(order[i]->name);
      o << "};\n";
    }
    o << "  if (!in.charge(sizeof(" << C << "))) return nullptr;\n"
      << "  auto s = std::make_shared<" << C << ">(qkl::kNoDefaults);\n";
    if (!order.empty()) o << "  size_t next = 0;\n";
    o << "  for (uint64_t i = 0; i < fieldCount; ++i) {\n    std::string_view key;\n"
      << "    if (!in.key(key)) return nullptr;\n";
    if (order.empty()) {
      o << "    if (!in.skipValue()) return nullptr;\n";
    } else {
      o << "    switch (qkl::shape::archiveKeyIndex(kKeys, key, next)) {\n";
      for (size_t i = 0; i < order.size(); ++i) {
        const Field& f = *order[i];
        o << "      case " << i << ":\n        if (!qkl::shape::FieldArchive<" << f.type.shape() << ">::read(in, s->"
          << memberName(f) << ")) return nullptr;\n        s->" << flagName(f) << " = true;\n        break;\n";
      }
      o << "      default:\n        if (!in.skipValue()) return nullptr;\n    }\n";
    }
    o << "  }\n  return s;\n}\n\n";
  }

  if (!ov.isHandWritten("decodeWithCoder")) {
    o << "bool " << C << "::decodeWithCoder(const qkl::ArchiveValue& coder) {\n";
    if (s.fields.empty() && !ov.coderHooks) o << "  (void)coder;\n";
    if (ov.coderHooks) o << "  if (!decodeExtra(coder)) return false;\n";
    for (const Field& f : s.fields) {
      o << "  if (const qkl::ArchiveValue* v = coder.field(" << cppString(f.name) << ")) {\n"
        << "    if (!qkl::shape::FieldOps<" << f.type.shape() << ">::unarchive(*v, " << memberName(f)
        << ")) return false;\n    " << flagName(f) << " = true;\n  }\n";
    }
    o << "  return true;\n}\n\n";
  }
}

}  // namespace

std::string registerFunctionName(const File& file) { return "qklRegisterProtocol_" + file.name; }

std::string emitHeader(const File& file) {
  std::ostringstream o;
  std::string guard = "QKL_GENERATED_PROTOCOL_" + file.name + "_TYPES_H_";
  for (char& c : guard) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  o << "// Generated by thriftgen from " << file.name << ".thrift. Do not edit: change the definitions or\n"
    << "// the overrides file instead.\n";
  o << "#ifndef " << guard << "\n#define " << guard << "\n\n";
  o << "#include <cstdint>\n#include <map>\n#include <memory>\n#include <optional>\n#include <set>\n"
    << "#include <string>\n#include <string_view>\n#include <vector>\n\n";
  o << "#include \"protocol/common/ProtocolStruct.h\"\n";
  for (const std::string& inc : file.includedFiles) {
    o << "#include \"protocol/" << inc << "/" << File::headerNameFor(inc) << "\"\n";
  }
  for (const std::string& inc : file.extraIncludes) {
    o << "#include " << (inc.front() == '<' || inc.front() == '"' ? inc : "\"" + inc + "\"") << "\n";
  }
  o << "\n";
  for (const Struct& s : file.structs) o << "class " << s.className << ";\n";
  o << "\n";
  for (const Struct& s : file.structs) emitClass(o, s);
  if (!file.constantsClass.empty()) emitConstants(o, file);

  o << "// Registers every struct of this file with the struct and archive registries (once).\n";
  o << "bool " << registerFunctionName(file) << "();\n";
  o << "namespace {\n[[maybe_unused]] const bool kQklProtocolRegistered_" << file.name << " = "
    << registerFunctionName(file) << "();\n}  // namespace\n\n";
  o << "#endif  // " << guard << "\n";
  return o.str();
}

std::string emitChunk(const File& file, int chunk, int chunks) {
  std::ostringstream o;
  o << "// Generated by thriftgen from " << file.name << ".thrift. Do not edit.\n";
  o << "#include \"protocol/" << file.name << "/" << file.headerName() << "\"\n\n";
  o << "#include <typeinfo>\n\n#include <thrift/protocol/TProtocol.h>\n\n"
    << "#include \"foundation/PendingRegistrations.h\"\n#include \"protocol/common/ProtocolArchiveShapes.h\"\n"
    << "#include \"protocol/common/ProtocolFieldOps.h\"\n\n";
  size_t count = file.structs.size();
  size_t begin = count * static_cast<size_t>(chunk) / static_cast<size_t>(chunks);
  size_t end = count * static_cast<size_t>(chunk + 1) / static_cast<size_t>(chunks);
  for (size_t i = begin; i < end; ++i) emitStructSource(o, file.structs[i]);

  if (chunk == 0) {
    // The classes are registered at the registries' first use, not while the program loads.
    o << "namespace {\nvoid registerClassesOf_" << file.name << "() {\n";
    for (const Struct& s : file.structs) {
      o << "  qkl::ProtocolStruct::registerClass(" << s.className << "::kClassName, [] { return std::make_shared<"
        << s.className << ">(); });\n";
      o << "  qkl::ArchiveRegistry::registerClass(\n      " << s.className
        << "::kClassName, [](const qkl::ArchiveValue& c) { return " << s.className << "::initWithCoder(c); },\n      "
        << (readsArchiveDirectly(s) ? "&" + s.className + "::readArchive" : std::string("nullptr")) << ");\n";
    }
    o << "}\n}  // namespace\n\n";
    o << "bool " << registerFunctionName(file) << "() {\n  static const bool done = qkl::registerAtFirstLookup(&registerClassesOf_"
      << file.name << ");\n  return done;\n}\n";
  }
  return o.str();
}

}  // namespace thriftgen
