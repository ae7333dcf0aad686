#ifndef QKL_TESTS_PROTOCOL_CATALOGUESAMPLES_H_
#define QKL_TESTS_PROTOCOL_CATALOGUESAMPLES_H_

// Catalogue-wide round trip: every struct of a definition file, with every field set.
//
// The definitions are parsed by the Thrift compiler itself (`thrift -r --gen json`), so the table
// of structs cannot drift from the .thrift file. For each struct the helper writes sample bytes
// that carry every field (ids in ascending order, two list elements, two map entries with
// ascending keys, nested structs filled the same way) with the stock Thrift binary writer, then
// checks that the generated class reads them, writes exactly the same bytes back, survives a
// second read and a keyed-archive round trip unchanged, and describes itself by its class name.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <unistd.h>

#include "foundation/KeyedArchive.h"
#include "protocol/common/ProtocolStruct.h"

namespace qkl::test {

class CatalogueSamples {
 public:
  // Parses src/protocol/<file>/<file>.thrift and the files it includes. Check ok() afterwards.
  explicit CatalogueSamples(const std::string& file) : file_(file) {
    // The source tree: QKL_SOURCE_DIR when the runner sets it, else three levels above this header
    // (tests/protocol/CatalogueSamples.h), whose path the compiler knows.
    const char* fromEnvironment = std::getenv("QKL_SOURCE_DIR");
    std::string source = fromEnvironment != nullptr
                             ? std::string(fromEnvironment)
                             : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
    char dirTemplate[] = "/tmp/qkl_catalogue_XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) {
      error_ = "cannot make a temporary folder";
      return;
    }
    tempDir_ = dirTemplate;
    std::string thrift = source + "/src/protocol/" + file + "/" + file + ".thrift";
    std::string command = "thrift -r -nowarn --gen json -out '" + tempDir_ + "' '" + thrift + "'";
    if (std::system(command.c_str()) != 0) {
      error_ = "thrift failed: " + command;
      return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(tempDir_)) {
      std::ifstream in(entry.path());
      nlohmann::json program = nlohmann::json::parse(in);
      std::string name = program["name"];
      prefixes_[name] = program["namespaces"].value("cocoa", "");
      for (const auto& s : program["structs"]) structs_[name + "." + s["name"].get<std::string>()] = s;
      if (name == file) fileStructs_ = program["structs"];
    }
    if (fileStructs_.empty()) error_ = "no structs parsed from " + thrift;
  }

  ~CatalogueSamples() {
    if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_);
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t structCount() const { return fileStructs_.size(); }

  // Every request class (name ending in "Req") is answered by a generated "Rsp" class.
  void checkEveryRequestHasResponse() const {
    for (const auto& s : fileStructs_) {
      std::string className = prefixes_.at(file_) + s["name"].get<std::string>();
      if (className.size() < 3 || className.compare(className.size() - 3, 3, "Req") != 0) continue;
      SCOPED_TRACE(className);
      std::shared_ptr<ProtocolStruct> request = ProtocolStruct::newInstance(className);
      ASSERT_NE(request, nullptr);
      std::shared_ptr<ProtocolStruct> response = request->newResponse();
      ASSERT_NE(response, nullptr);
      EXPECT_EQ(std::string(response->className()), className.substr(0, className.size() - 3) + "Rsp");
    }
  }

  // Runs the round trip for every struct of the file, reporting each failure by class name.
  void checkEveryStruct() const {
    for (const auto& s : fileStructs_) {
      std::string className = prefixes_.at(file_) + s["name"].get<std::string>();
      SCOPED_TRACE(className);
      checkOne(className, sampleBytes(file_, s, 0));
    }
  }

 private:
  using Protocol = apache::thrift::protocol::TBinaryProtocol;

  static void checkOne(const std::string& className, const std::string& sample) {
    std::shared_ptr<ProtocolStruct> first = ProtocolStruct::newInstance(className);
    ASSERT_NE(first, nullptr) << "no generated class";
    first->decode(sample);
    std::string written = first->encode();  // every field is set, so validation passes
    EXPECT_EQ(written, sample) << "wire form differs after a read";

    std::shared_ptr<ProtocolStruct> second = ProtocolStruct::newInstance(className);
    second->decode(written);
    EXPECT_TRUE(first->isEqual(*second));
    EXPECT_EQ(first->hash(), second->hash());

    std::string archive = archivedDataOf(first);
    auto restored = unarchive<std::shared_ptr<ProtocolStruct>>(archive);
    ASSERT_TRUE(restored.has_value() && *restored != nullptr) << "archive does not restore";
    EXPECT_STREQ((*restored)->className(), className.c_str());
    EXPECT_TRUE(first->isEqual(**restored));
    EXPECT_EQ((*restored)->encode(), sample) << "archive lost or changed a field";

    EXPECT_EQ(first->description().rfind(className + "(", 0), 0u);
  }

  std::string sampleBytes(const std::string& program, const nlohmann::json& s, int salt) const {
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    Protocol out(buffer);
    writeStruct(out, program, s, salt, 0);
    return buffer->getBufferAsString();
  }

  void writeStruct(Protocol& out, const std::string& program, const nlohmann::json& s, int salt,
                   int depth) const {
    if (depth > 8) throw std::runtime_error("struct nesting too deep");
    std::vector<nlohmann::json> fields(s["fields"].begin(), s["fields"].end());
    std::sort(fields.begin(), fields.end(),
              [](const auto& a, const auto& b) { return a["key"].template get<int>() < b["key"].template get<int>(); });
    out.writeStructBegin(s["name"].get<std::string>().c_str());
    for (const auto& f : fields) {
      const nlohmann::json type = f.contains("type") ? f["type"] : nlohmann::json{{"typeId", f["typeId"]}};
      int id = f["key"];
      out.writeFieldBegin(f["name"].get<std::string>().c_str(), wireType(type), static_cast<int16_t>(id));
      writeValue(out, program, type, (salt * 31 + id) % 100000, depth);
      out.writeFieldEnd();
    }
    out.writeFieldStop();
    out.writeStructEnd();
  }

  // Values differ from field to field (`seed`) so that a value stored under the wrong field shows.
  void writeValue(Protocol& out, const std::string& program, const nlohmann::json& type, int seed,
                  int depth) const {
    const std::string id = type["typeId"];
    if (id == "bool") {
      out.writeBool(true);
    } else if (id == "i8") {
      out.writeByte(static_cast<int8_t>(0xC8 + seed % 50));  // above 127: held unsigned
    } else if (id == "i16") {
      out.writeI16(static_cast<int16_t>(-1000 - seed));
    } else if (id == "i32") {
      out.writeI32(-100000 - seed);
    } else if (id == "i64") {
      out.writeI64(4294967296LL + seed);
    } else if (id == "double") {
      out.writeDouble(0.5 + seed);
    } else if (id == "string") {
      char text[16];
      std::snprintf(text, sizeof text, "s%06d", seed);  // fixed width: map keys ascend with seed
      out.writeString(std::string(text) + "\xE7\x8F\xAD");
    } else if (id == "binary") {
      out.writeBinary(std::string("\x00\xFF", 2) + std::to_string(seed));
    } else if (id == "struct") {
      std::string cls = type["class"];
      std::string owner = program;
      if (auto dot = cls.find('.'); dot != std::string::npos) {
        owner = cls.substr(0, dot);
        cls = cls.substr(dot + 1);
      }
      writeStruct(out, owner, structs_.at(owner + "." + cls), seed, depth + 1);
    } else if (id == "list" || id == "set") {
      const nlohmann::json elem = elementType(type, "elem");
      int count = id == "list" ? 2 : 1;
      if (id == "list") {
        out.writeListBegin(wireType(elem), count);
      } else {
        out.writeSetBegin(wireType(elem), count);
      }
      for (int i = 0; i < count; ++i) writeValue(out, program, elem, seed + i, depth);
      if (id == "list") {
        out.writeListEnd();
      } else {
        out.writeSetEnd();
      }
    } else if (id == "map") {
      const nlohmann::json key = elementType(type, "key");
      const nlohmann::json value = elementType(type, "value");
      out.writeMapBegin(wireType(key), wireType(value), 2);
      for (int i = 0; i < 2; ++i) {  // keys ascend, as the map iterates them
        writeValue(out, program, key, seed + i, depth);
        writeValue(out, program, value, seed + i, depth);
      }
      out.writeMapEnd();
    } else {
      throw std::runtime_error("unknown type " + id);
    }
  }

  static nlohmann::json elementType(const nlohmann::json& type, const std::string& role) {
    if (type.contains(role + "Type")) return type[role + "Type"];
    return nlohmann::json{{"typeId", type[role + "TypeId"]}};
  }

  static apache::thrift::protocol::TType wireType(const nlohmann::json& type) {
    using namespace apache::thrift::protocol;
    static const std::map<std::string, TType> kTypes = {
        {"bool", T_BOOL},   {"i8", T_BYTE},     {"i16", T_I16},   {"i32", T_I32},
        {"i64", T_I64},     {"double", T_DOUBLE}, {"string", T_STRING}, {"binary", T_STRING},
        {"struct", T_STRUCT}, {"list", T_LIST}, {"set", T_SET},   {"map", T_MAP}};
    return kTypes.at(type["typeId"].get<std::string>());
  }

  std::string file_;
  std::string error_;
  std::string tempDir_;
  std::map<std::string, std::string> prefixes_;
  std::map<std::string, nlohmann::json> structs_;
  nlohmann::json fileStructs_ = nlohmann::json::array();
};

// The bytes of `s` as write() puts them, without the validation that encode() runs first.
inline std::string writtenBytes(const ProtocolStruct& s) {
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  apache::thrift::protocol::TBinaryProtocol out(buffer);
  s.write(&out);
  return buffer->getBufferAsString();
}

// "0a 0001 ff" -> bytes; blanks are ignored.
inline std::string unhex(std::string_view hex) {
  std::string out;
  std::string digits;
  for (char c : hex) {
    if (c == ' ') continue;
    digits += c;
    if (digits.size() == 2) {
      out += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  return out;
}

inline std::string tohex(std::string_view bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// A struct filled by `fill` after the default constructor (so defaults apply).
template <class T, class F>
std::shared_ptr<T> with(F fill) {
  auto s = std::make_shared<T>();
  fill(*s);
  return s;
}

// Golden bytes: `value` writes exactly `hex`, and `hex` reads back as `value` (or, for a value with
// a field set to nothing, as a struct that is not equal to it but writes the same bytes).
struct WireCase {
  std::string name;
  std::shared_ptr<ProtocolStruct> value;
  std::string hex;
  bool readsBackEqual = true;
};

inline void checkWireCases(const std::vector<WireCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string golden = unhex(c.hex);
    EXPECT_EQ(tohex(writtenBytes(*c.value)), tohex(golden));
    std::shared_ptr<ProtocolStruct> back = ProtocolStruct::newInstance(c.value->className());
    ASSERT_NE(back, nullptr);
    back->decode(golden);
    EXPECT_EQ(back->isEqual(*c.value), c.readsBackEqual) << back->description();
    EXPECT_EQ(tohex(writtenBytes(*back)), tohex(golden));
  }
}

// Input as the server may send it, and the struct it must read as.
struct ReadCase {
  std::string name;
  std::string hex;
  std::shared_ptr<ProtocolStruct> expected;
};

inline void checkReadCases(const std::vector<ReadCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<ProtocolStruct> read = ProtocolStruct::newInstance(c.expected->className());
    ASSERT_NE(read, nullptr);
    read->decode(unhex(c.hex));
    EXPECT_TRUE(read->isEqual(*c.expected)) << read->description();
  }
}

// validate() passes (`missing` empty) or names the first unset required field.
struct ValidationCase {
  std::string name;
  std::shared_ptr<ProtocolStruct> value;
  std::string missing;
};

inline void checkValidationCases(const std::vector<ValidationCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    try {
      c.value->validate();
    } catch (const apache::thrift::protocol::TProtocolException& e) {
      reason = e.what();
    }
    EXPECT_EQ(reason, c.missing.empty() ? "" : "Required field '" + c.missing + "' is not set.");
  }
}

}  // namespace qkl::test

#endif  // QKL_TESTS_PROTOCOL_CATALOGUESAMPLES_H_
