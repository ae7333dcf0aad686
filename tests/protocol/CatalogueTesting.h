#ifndef QKL_TESTS_PROTOCOL_CATALOGUETESTING_H_
#define QKL_TESTS_PROTOCOL_CATALOGUETESTING_H_

// Table-driven checks shared by the catalogue tests:
// - golden rows: a struct as feature code builds it, the exact bytes it writes, the first required
//   field it misses (or none), and whether the bytes read back into an equal struct;
// - the catalogue-wide round trip: every struct of a definition file, with every field filled
//   with sample values of its type, is read, written, archived and restored unchanged. The field
//   lists come from the .thrift file itself, so a struct added later is covered without an edit.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>

#include "foundation/KeyedArchive.h"
#include "protocol/ProtocolTestUtil.h"
#include "protocol/common/ProtocolStruct.h"

namespace qkl::test {

// ---- golden rows ----

struct GoldenRow {
  std::string label;
  std::function<std::shared_ptr<ProtocolStruct>()> make;
  std::string hex;           // what write() produces ("0b 0001 ..."; blanks ignored)
  std::string missing;       // first unset required field, "" when the struct validates
  bool readsBack = true;     // the bytes decode into a struct equal to make()'s
};

// The bytes of write(), which never validates.
inline std::string writtenBytes(const ProtocolStruct& s) {
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  apache::thrift::protocol::TBinaryProtocol out(buffer);
  s.write(&out);
  return buffer->getBufferAsString();
}

// The reason validate() gives, or "" when it passes.
inline std::string validationFailure(const ProtocolStruct& s) {
  try {
    s.validate();
  } catch (const apache::thrift::protocol::TProtocolException& e) {
    return e.what();
  }
  return "";
}

inline std::string missingFieldMessage(const std::string& field) {
  return field.empty() ? "" : "Required field '" + field + "' is not set.";
}

inline void checkGoldenRows(const std::vector<GoldenRow>& rows) {
  for (const GoldenRow& row : rows) {
    SCOPED_TRACE(row.label);
    std::shared_ptr<ProtocolStruct> s = row.make();
    const std::string golden = bytesFromHex(row.hex);
    EXPECT_EQ(hexOf(writtenBytes(*s)), hexOf(golden));
    EXPECT_EQ(validationFailure(*s), missingFieldMessage(row.missing));
    if (row.missing.empty()) {
      EXPECT_EQ(hexOf(s->encode()), hexOf(golden));
    }
    if (row.readsBack) {
      std::shared_ptr<ProtocolStruct> back = ProtocolStruct::newInstance(s->className());
      ASSERT_NE(back, nullptr);
      back->decode(golden);
      EXPECT_TRUE(back->isEqual(*s)) << back->description() << " vs " << s->description();
      EXPECT_EQ(back->hash(), s->hash());
    }
  }
}

// ---- definitions read from the .thrift files ----

struct ThriftType {
  std::string kind;  // bool byte i16 i32 i64 double string binary struct list set map
  std::string structClass;
  std::vector<ThriftType> args;  // element; or key and value
};

struct ThriftField {
  int16_t id = 0;
  bool required = false;
  bool hasDefault = false;
  ThriftType type;
  std::string name;
};

struct ThriftStruct {
  std::string className;
  std::vector<ThriftField> fields;
};

class ThriftCatalogue {
 public:
  // Reads src/protocol/<file>/<file>.thrift and the files it includes.
  explicit ThriftCatalogue(const std::string& file) { own_ = load(file); }

  const std::vector<ThriftStruct>& structs() const { return own_; }
  const ThriftStruct* find(const std::string& className) const {
    auto it = all_.find(className);
    return it == all_.end() ? nullptr : &it->second;
  }

 private:
  static std::string sourceRoot() {
    if (const char* env = std::getenv("QKL_SOURCE_DIR")) return env;
    std::string here = __FILE__;  // <root>/tests/protocol/CatalogueTesting.h
    for (int i = 0; i < 3; ++i) here = here.substr(0, here.find_last_of('/'));
    return here;
  }

  static std::string withoutComments(const std::string& text) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (quoted) {
        out += c;
        if (c == '"') quoted = false;
      } else if (c == '"') {
        quoted = true;
        out += c;
      } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
        size_t end = text.find("*/", i + 2);
        i = end == std::string::npos ? text.size() : end + 1;
        out += ' ';
      } else if ((c == '/' && i + 1 < text.size() && text[i + 1] == '/') || c == '#') {
        while (i < text.size() && text[i] != '\n') ++i;
        out += '\n';
      } else {
        out += c;
      }
    }
    return out;
  }

  ThriftType parseType(const std::string& text, const std::string& prefix,
                       const std::map<std::string, std::string>& prefixes) const {
    ThriftType t;
    size_t open = text.find('<');
    std::string head = text.substr(0, open);
    if (open != std::string::npos) {
      t.kind = head;
      std::string inner = text.substr(open + 1, text.rfind('>') - open - 1);
      int depth = 0;
      size_t start = 0;
      for (size_t i = 0; i <= inner.size(); ++i) {
        if (i == inner.size() || (inner[i] == ',' && depth == 0)) {
          t.args.push_back(parseType(inner.substr(start, i - start), prefix, prefixes));
          start = i + 1;
        } else if (inner[i] == '<') {
          ++depth;
        } else if (inner[i] == '>') {
          --depth;
        }
      }
      return t;
    }
    static const std::vector<std::string> base = {"bool", "byte", "i8", "i16", "i32", "i64", "double", "string", "binary"};
    for (const std::string& b : base) {
      if (head == b) {
        t.kind = b == "i8" ? "byte" : b;
        return t;
      }
    }
    if (enums_.count(head)) {
      t.kind = "i32";
      return t;
    }
    if (auto alias = typedefs_.find(head); alias != typedefs_.end()) return alias->second;
    size_t dot = head.find('.');
    t.kind = "struct";
    t.structClass = dot == std::string::npos ? prefix + head : prefixes.at(head.substr(0, dot)) + head.substr(dot + 1);
    return t;
  }

  std::vector<ThriftStruct> load(const std::string& file) {
    std::ifstream in(sourceRoot() + "/src/protocol/" + file + "/" + file + ".thrift");
    EXPECT_TRUE(in.good()) << "cannot read " << file << ".thrift";
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = withoutComments(buffer.str());
    std::smatch m;
    std::string prefix;
    if (std::regex_search(text, m, std::regex(R"(namespace\s+cocoa\s+(\w+))"))) prefix = m[1];
    std::map<std::string, std::string> prefixes;
    static const std::regex include(R"(include\s+"[^"]*?(\w+)\.thrift")");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), include); it != std::sregex_iterator(); ++it) {
      std::string other = (*it)[1];
      if (!loaded_.count(other)) load(other);
      prefixes[other] = loaded_[other];
    }
    loaded_[file] = prefix;
    static const std::regex enumDecl(R"(enum\s+(\w+)\s*\{)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), enumDecl); it != std::sregex_iterator(); ++it) {
      enums_.insert((*it)[1]);
    }
    static const std::regex typedefDecl(R"(typedef\s+([\w.<>, ]+?)\s+(\w+)\s*[\n;])");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), typedefDecl); it != std::sregex_iterator(); ++it) {
      typedefs_[(*it)[2]] = parseType((*it)[1], prefix, prefixes);
    }
    std::vector<ThriftStruct> structs;
    static const std::regex structDecl(R"((struct|exception|union)\s+(\w+)\s*\{([^}]*)\})");
    static const std::regex fieldDecl(
        R"((-?\d+)\s*:\s*(required\s+|optional\s+)?([\w.]+(?:\s*<[^:=]*>)?)\s+(\w+)\s*(=)?)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), structDecl); it != std::sregex_iterator(); ++it) {
      ThriftStruct s;
      s.className = prefix + std::string((*it)[2]);
      const std::string body = (*it)[3];
      for (auto f = std::sregex_iterator(body.begin(), body.end(), fieldDecl); f != std::sregex_iterator(); ++f) {
        ThriftField field;
        field.id = static_cast<int16_t>(std::stoi((*f)[1]));
        field.required = std::string((*f)[2]).rfind("required", 0) == 0;
        field.type = parseType(std::regex_replace(std::string((*f)[3]), std::regex(R"(\s+)"), ""), prefix, prefixes);
        field.name = (*f)[4];
        field.hasDefault = (*f)[5].matched;
        s.fields.push_back(field);
      }
      all_[s.className] = s;
      structs.push_back(s);
    }
    return structs;
  }

  std::vector<ThriftStruct> own_;
  std::map<std::string, ThriftStruct> all_;
  std::map<std::string, std::string> loaded_;
  std::set<std::string> enums_;
  std::map<std::string, ThriftType> typedefs_;
};

// ---- sample values ----

// Writes a sample of every field of `s` with `out`. Values grow with `variant`, so the elements
// of a set or the keys of a map go out in the order the struct's own sorted containers keep.
class SampleWriter {
 public:
  explicit SampleWriter(const ThriftCatalogue& catalogue) : catalogue_(catalogue) {}

  std::string bytesOf(const ThriftStruct& s) {
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    apache::thrift::protocol::TBinaryProtocol out(buffer);
    writeStruct(out, s, 0);
    return buffer->getBufferAsString();
  }

 private:
  using TType = apache::thrift::protocol::TType;

  static TType wireType(const ThriftType& t) {
    using namespace apache::thrift::protocol;
    static const std::map<std::string, TType> types = {
        {"bool", T_BOOL}, {"byte", T_BYTE},     {"i16", T_I16},      {"i32", T_I32},   {"i64", T_I64},  {"double", T_DOUBLE},
        {"string", T_STRING}, {"binary", T_STRING}, {"struct", T_STRUCT}, {"list", T_LIST}, {"set", T_SET}, {"map", T_MAP}};
    return types.at(t.kind);
  }

  void writeStruct(apache::thrift::protocol::TProtocol& out, const ThriftStruct& s, int depth) {
    out.writeStructBegin(s.className.c_str());
    // Past a few levels nested records stay empty, which also ends self-referring definitions.
    if (depth < 3) {
      for (const ThriftField& f : s.fields) {
        out.writeFieldBegin(f.name.c_str(), wireType(f.type), f.id);
        writeValue(out, f.type, depth, 0);
        out.writeFieldEnd();
      }
    }
    out.writeFieldStop();
    out.writeStructEnd();
  }

  void writeValue(apache::thrift::protocol::TProtocol& out, const ThriftType& t, int depth, int variant) {
    const std::string& k = t.kind;
    if (k == "bool") out.writeBool(variant % 2 == 0);
    else if (k == "byte") out.writeByte(static_cast<int8_t>(200 + variant));  // above 127: kept unsigned
    else if (k == "i16") out.writeI16(static_cast<int16_t>(-300 + variant));
    else if (k == "i32") out.writeI32(-70000 + variant);
    else if (k == "i64") out.writeI64(INT64_C(5000000000) + variant);  // beyond 32 bits
    else if (k == "double") out.writeDouble(2.5 + variant);
    else if (k == "string") out.writeString("s" + std::to_string(variant) + "名");
    else if (k == "binary") out.writeBinary(std::string("\x00\xff", 2) + static_cast<char>(variant));
    else if (k == "struct") {
      const ThriftStruct* nested = catalogue_.find(t.structClass);
      EXPECT_NE(nested, nullptr) << t.structClass;
      if (nested) writeStruct(out, *nested, depth + 1);
    } else if (k == "list" || k == "set") {
      // A set of structs is ordered by identity, so it gets one element only.
      uint32_t count = (k == "set" && t.args[0].kind == "struct") ? 1 : 2;
      if (k == "list") out.writeListBegin(wireType(t.args[0]), count);
      else out.writeSetBegin(wireType(t.args[0]), count);
      for (uint32_t i = 0; i < count; ++i) writeValue(out, t.args[0], depth, static_cast<int>(i));
      if (k == "list") out.writeListEnd();
      else out.writeSetEnd();
    } else if (k == "map") {
      out.writeMapBegin(wireType(t.args[0]), wireType(t.args[1]), 2);
      for (int i = 0; i < 2; ++i) {
        writeValue(out, t.args[0], depth, i);
        writeValue(out, t.args[1], depth, i);
      }
      out.writeMapEnd();
    }
  }

  const ThriftCatalogue& catalogue_;
};

// Every struct of `file`: filled from sample bytes it validates and writes exactly those bytes;
// it equals (and hashes like) a second decode, survives a keyed-archive round trip unchanged, and
// describes itself under its class name. A new struct writes only the stop byte (unless it has
// defaults) and its validation names the first required field.
inline void checkCatalogueRoundTrip(const std::string& file, size_t expectedStructs) {
  ThriftCatalogue catalogue(file);
  ASSERT_EQ(catalogue.structs().size(), expectedStructs);
  SampleWriter samples(catalogue);
  for (const ThriftStruct& def : catalogue.structs()) {
    SCOPED_TRACE(def.className);
    std::shared_ptr<ProtocolStruct> s = ProtocolStruct::newInstance(def.className);
    ASSERT_NE(s, nullptr);

    bool hasDefault = false;
    std::string firstRequired;
    for (const ThriftField& f : def.fields) {
      hasDefault = hasDefault || f.hasDefault;
      if (f.required && firstRequired.empty() && !f.hasDefault) firstRequired = f.name;
    }
    if (!hasDefault) {
      EXPECT_EQ(hexOf(writtenBytes(*s)), "00");
    }
    EXPECT_EQ(validationFailure(*s), missingFieldMessage(firstRequired));

    const std::string sample = samples.bytesOf(def);
    s->decode(sample);
    EXPECT_EQ(validationFailure(*s), "");
    EXPECT_EQ(hexOf(writtenBytes(*s)), hexOf(sample));
    EXPECT_EQ(hexOf(s->encode()), hexOf(sample));

    std::shared_ptr<ProtocolStruct> again = ProtocolStruct::newInstance(def.className);
    again->decode(sample);
    EXPECT_TRUE(again->isEqual(*s));
    EXPECT_EQ(again->hash(), s->hash());
    EXPECT_EQ(s->description().rfind(def.className + "(", 0), 0u) << s->description();

    std::optional<std::shared_ptr<ProtocolStruct>> restored =
        unarchive<std::shared_ptr<ProtocolStruct>>(archivedDataOf(s));
    ASSERT_TRUE(restored.has_value());
    ASSERT_NE(*restored, nullptr);
    EXPECT_STREQ((*restored)->className(), def.className.c_str());
    EXPECT_TRUE((*restored)->isEqual(*s));
    EXPECT_EQ(hexOf(writtenBytes(**restored)), hexOf(sample));
  }
}

}  // namespace qkl::test

#endif  // QKL_TESTS_PROTOCOL_CATALOGUETESTING_H_
