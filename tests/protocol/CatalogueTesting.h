#ifndef QKL_TESTS_PROTOCOL_CATALOGUETESTING_H_
#define QKL_TESTS_PROTOCOL_CATALOGUETESTING_H_

// Table-driven checks shared by the catalogue tests:
// - golden rows: a struct as feature code builds it, the exact bytes it writes, the first required
//   field it misses (when the row says), and whether the bytes read back into an equal struct;
// - read rows (input as the server may send it) and validation rows;
// - the catalogue-wide round trip: every struct of a definition file, with every field set, is
//   read, written, compared, archived and restored unchanged. The definitions are parsed by the
//   Thrift compiler itself (`thrift -r --gen json`), so a struct added later is covered without an
//   edit and the table of structs cannot drift from the .thrift file.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>
#include <unistd.h>

#include "ProtocolTestUtil.h"
#include "foundation/KeyedArchive.h"
#include "protocol/common/ProtocolStruct.h"

namespace qkl::test {

// The bytes of write(), which never validates (encode() validates first).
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

// A struct filled by `fill` after the default constructor (so defaults apply).
template <class T, class F>
std::shared_ptr<T> with(F fill) {
  auto s = std::make_shared<T>();
  fill(*s);
  return s;
}

// ---- golden rows ----

struct GoldenRow {
  std::string name;
  std::shared_ptr<ProtocolStruct> value;
  std::string hex;  // what write() produces ("0b 0001 ..."; blanks ignored)
  // The first unset required field, "" when the struct validates; none: validation not checked.
  std::optional<std::string> missing = std::nullopt;
  // False for a field set to nothing: it is not written, so it reads back unset.
  bool readsBack = true;
};

// `value` writes exactly `hex`; `hex` reads back into a struct that writes the same bytes and is
// equal (and hashes alike) exactly when `readsBack`. A row that names its validation outcome also
// has it checked, and a row that validates must encode() to the same bytes.
inline void checkGoldenRows(const std::vector<GoldenRow>& rows) {
  for (const GoldenRow& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.value, nullptr);
    const ProtocolStruct& s = *row.value;
    const std::string golden = bytesFromHex(row.hex);
    EXPECT_EQ(hexOf(writtenBytes(s)), hexOf(golden));
    if (row.missing) {
      EXPECT_EQ(validationFailure(s), missingFieldMessage(*row.missing));
      if (row.missing->empty()) {
        EXPECT_EQ(hexOf(s.encode()), hexOf(golden));
      }
    }
    std::shared_ptr<ProtocolStruct> back = ProtocolStruct::newInstance(s.className());
    ASSERT_NE(back, nullptr);
    back->decode(golden);
    EXPECT_EQ(hexOf(writtenBytes(*back)), hexOf(golden));
    EXPECT_EQ(back->isEqual(s), row.readsBack) << back->description() << " vs " << s.description();
    if (row.readsBack) {
      EXPECT_EQ(back->hash(), s.hash());
    }
  }
}

// ---- read and validation rows ----

// Input as the server may send it, and the struct it must read as.
struct ReadRow {
  std::string name;
  std::string hex;
  std::shared_ptr<ProtocolStruct> expected;
};

inline void checkReadRows(const std::vector<ReadRow>& rows) {
  for (const ReadRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::shared_ptr<ProtocolStruct> read = ProtocolStruct::newInstance(row.expected->className());
    ASSERT_NE(read, nullptr);
    read->decode(bytesFromHex(row.hex));
    EXPECT_TRUE(read->isEqual(*row.expected)) << read->description();
  }
}

// validate() passes (`missing` empty) or names the first unset required field.
struct ValidationRow {
  std::string name;
  std::shared_ptr<ProtocolStruct> value;
  std::string missing;
};

inline void checkValidationRows(const std::vector<ValidationRow>& rows) {
  for (const ValidationRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(validationFailure(*row.value), missingFieldMessage(row.missing));
  }
}

// ---- the catalogue-wide round trip ----

class Catalogue {
 public:
  // Parses src/protocol/<file>/<file>.thrift and the files it includes. Check ok() afterwards.
  explicit Catalogue(const std::string& file) : file_(file) {
    char dirTemplate[] = "/tmp/qkl_catalogue_XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) {
      error_ = "cannot make a temporary folder";
      return;
    }
    tempDir_ = dirTemplate;
    const std::string thrift = sourceRoot() + "/src/protocol/" + file + "/" + file + ".thrift";
    const std::string command = "thrift -r -nowarn --gen json -out '" + tempDir_ + "' '" + thrift + "'";
    if (std::system(command.c_str()) != 0) {
      error_ = "thrift failed: " + command;
      return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(tempDir_)) {
      std::ifstream in(entry.path());
      nlohmann::json program = nlohmann::json::parse(in);
      const std::string name = program["name"];
      prefixes_[name] = program["namespaces"].value("cocoa", "");
      for (const auto& s : program["structs"]) structs_[name + "." + s["name"].get<std::string>()] = s;
      if (name == file) fileStructs_ = program["structs"];
    }
    if (fileStructs_.empty()) error_ = "no structs parsed from " + thrift;
  }

  ~Catalogue() {
    if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_);
  }

  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t structCount() const { return fileStructs_.size(); }

  // Every request class (name ending in "Req") is answered by the generated "Rsp" class, except
  // the ones named in `withoutReply`, which must have none.
  void checkEveryRequestHasResponse(const std::set<std::string>& withoutReply = {}) const {
    for (const auto& s : fileStructs_) {
      const std::string className = classNameOf(s);
      if (className.size() < 3 || className.compare(className.size() - 3, 3, "Req") != 0) continue;
      SCOPED_TRACE(className);
      std::shared_ptr<ProtocolStruct> request = ProtocolStruct::newInstance(className);
      ASSERT_NE(request, nullptr);
      std::shared_ptr<ProtocolStruct> response = request->newResponse();
      if (withoutReply.count(className) != 0) {
        EXPECT_EQ(response, nullptr) << "has a reply class after all";
        continue;
      }
      ASSERT_NE(response, nullptr);
      EXPECT_EQ(std::string(response->className()), className.substr(0, className.size() - 3) + "Rsp");
    }
  }

  // Runs the round trip for every struct of the file, reporting each failure by class name.
  void checkEveryStruct() const {
    for (const auto& s : fileStructs_) {
      const std::string className = classNameOf(s);
      SCOPED_TRACE(className);
      checkNew(className, s);
      checkSample(className, sampleBytes(file_, s));
    }
  }

 private:
  using Protocol = apache::thrift::protocol::TBinaryProtocol;
  // Nested records deeper than this are written empty, which also ends self-referring definitions.
  static constexpr int kFilledDepth = 8;
  // Seeds stay below this; it is even, so an even seed and the next one never wrap apart.
  static constexpr int64_t kSeedRange = 200000;

  static std::string sourceRoot() {
    // QKL_SOURCE_DIR when the runner sets it, else three levels above this header
    // (tests/protocol/CatalogueTesting.h), whose path the compiler knows.
    if (const char* env = std::getenv("QKL_SOURCE_DIR")) return env;
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
  }

  std::string classNameOf(const nlohmann::json& s) const { return prefixes_.at(file_) + s["name"].get<std::string>(); }

  // A new instance writes only the fields that have defaults (just the stop byte when none has),
  // and its validation names the first required field without a default.
  static void checkNew(const std::string& className, const nlohmann::json& s) {
    std::shared_ptr<ProtocolStruct> fresh = ProtocolStruct::newInstance(className);
    ASSERT_NE(fresh, nullptr) << "no generated class";
    std::vector<int16_t> defaulted;
    std::string firstRequired;
    for (const auto& f : s["fields"]) {
      const bool hasDefault = f.contains("default");
      if (hasDefault) defaulted.push_back(static_cast<int16_t>(f["key"].get<int>()));
      if (firstRequired.empty() && !hasDefault && f.value("required", "") == "required") firstRequired = f["name"];
    }
    std::sort(defaulted.begin(), defaulted.end());
    const std::string written = writtenBytes(*fresh);
    if (defaulted.empty()) {
      EXPECT_EQ(hexOf(written), "00");
    } else {
      EXPECT_EQ(fieldIds(written), defaulted) << hexOf(written);
    }
    EXPECT_EQ(validationFailure(*fresh), missingFieldMessage(firstRequired));
  }

  static void checkSample(const std::string& className, const std::string& sample) {
    std::shared_ptr<ProtocolStruct> first = ProtocolStruct::newInstance(className);
    ASSERT_NE(first, nullptr) << "no generated class";
    first->decode(sample);
    EXPECT_EQ(validationFailure(*first), "");
    EXPECT_EQ(hexOf(writtenBytes(*first)), hexOf(sample)) << "wire form differs after a read";
    EXPECT_EQ(hexOf(first->encode()), hexOf(sample));

    std::shared_ptr<ProtocolStruct> second = ProtocolStruct::newInstance(className);
    second->decode(writtenBytes(*first));
    EXPECT_TRUE(first->isEqual(*second));
    EXPECT_EQ(first->hash(), second->hash());
    EXPECT_EQ(first->description().rfind(className + "(", 0), 0u) << first->description();

    auto restored = unarchive<std::shared_ptr<ProtocolStruct>>(archivedDataOf(first));
    ASSERT_TRUE(restored.has_value() && *restored != nullptr) << "archive does not restore";
    EXPECT_STREQ((*restored)->className(), className.c_str());
    EXPECT_TRUE(first->isEqual(**restored));
    EXPECT_EQ(hexOf(writtenBytes(**restored)), hexOf(sample)) << "archive lost or changed a field";
    EXPECT_EQ(hexOf((*restored)->encode()), hexOf(sample));
  }

  // Sample bytes carrying every field (ids ascending, two list elements, two map entries and two
  // set elements with ascending keys, one element in a set of structs, nested structs filled the
  // same way), written with the stock Thrift binary writer.
  std::string sampleBytes(const std::string& program, const nlohmann::json& s) const {
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    Protocol out(buffer);
    writeStruct(out, program, s, 0, 0);
    return buffer->getBufferAsString();
  }

  void writeStruct(Protocol& out, const std::string& program, const nlohmann::json& s, int64_t salt,
                   int depth) const {
    out.writeStructBegin(s["name"].get<std::string>().c_str());
    if (depth <= kFilledDepth) {
      std::vector<nlohmann::json> fields(s["fields"].begin(), s["fields"].end());
      std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        return a["key"].template get<int>() < b["key"].template get<int>();
      });
      for (const auto& f : fields) {
        const nlohmann::json type = f.contains("type") ? f["type"] : nlohmann::json{{"typeId", f["typeId"]}};
        const int id = f["key"];
        out.writeFieldBegin(f["name"].get<std::string>().c_str(), wireType(type), static_cast<int16_t>(id));
        // Odd and different from field to field, so a value stored under the wrong field shows.
        writeValue(out, program, type, (2 * (salt * 31 + id) + 1) % kSeedRange, depth);
        out.writeFieldEnd();
      }
    }
    out.writeFieldStop();
    out.writeStructEnd();
  }

  // Every value grows with `seed`: the elements of a container take an even seed and the next
  // one, so they go out in the order the struct's own sorted sets and maps keep. A field's own
  // seed is odd, so a bool field is true and a container of bools holds false, then true.
  void writeValue(Protocol& out, const std::string& program, const nlohmann::json& type, int64_t seed,
                  int depth) const {
    const std::string id = type["typeId"];
    if (id == "bool") {
      out.writeBool(seed % 2 == 1);
    } else if (id == "i8") {
      out.writeByte(static_cast<int8_t>(0xC8 + seed % 50));  // above 127: held unsigned
    } else if (id == "i16") {
      out.writeI16(static_cast<int16_t>(-30000 + seed % 60000));
    } else if (id == "i32") {
      out.writeI32(static_cast<int32_t>(-100000 + seed));
    } else if (id == "i64") {
      out.writeI64(INT64_C(4294967296) + seed);  // beyond 32 bits
    } else if (id == "double") {
      out.writeDouble(0.5 + static_cast<double>(seed));
    } else if (id == "string") {
      out.writeString(fixedWidth("s", seed) + "\xE7\x8F\xAD");
    } else if (id == "binary") {
      out.writeBinary(fixedWidth(std::string("\x00\xFF", 2), seed));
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
      // A set of structs is ordered by identity, so it gets one element only.
      const int count = id == "set" && elem["typeId"] == "struct" ? 1 : 2;
      if (id == "list") {
        out.writeListBegin(wireType(elem), count);
      } else {
        out.writeSetBegin(wireType(elem), count);
      }
      for (int i = 0; i < count; ++i) writeValue(out, program, elem, seed - seed % 2 + i, depth);
      if (id == "list") {
        out.writeListEnd();
      } else {
        out.writeSetEnd();
      }
    } else if (id == "map") {
      const nlohmann::json key = elementType(type, "key");
      const nlohmann::json value = elementType(type, "value");
      out.writeMapBegin(wireType(key), wireType(value), 2);
      for (int i = 0; i < 2; ++i) {
        writeValue(out, program, key, seed - seed % 2 + i, depth);
        writeValue(out, program, value, seed - seed % 2 + i, depth);
      }
      out.writeMapEnd();
    } else {
      ADD_FAILURE() << "unknown type " << id;
    }
  }

  static std::string fixedWidth(const std::string& head, int64_t seed) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(seed));
    return head + digits;
  }

  static nlohmann::json elementType(const nlohmann::json& type, const std::string& role) {
    if (type.contains(role + "Type")) return type[role + "Type"];
    return nlohmann::json{{"typeId", type[role + "TypeId"]}};
  }

  static apache::thrift::protocol::TType wireType(const nlohmann::json& type) {
    using namespace apache::thrift::protocol;
    static const std::map<std::string, TType> kTypes = {
        {"bool", T_BOOL},     {"i8", T_BYTE},     {"i16", T_I16},      {"i32", T_I32},
        {"i64", T_I64},       {"double", T_DOUBLE}, {"string", T_STRING}, {"binary", T_STRING},
        {"struct", T_STRUCT}, {"list", T_LIST},   {"set", T_SET},      {"map", T_MAP}};
    return kTypes.at(type["typeId"].get<std::string>());
  }

  std::string file_;
  std::string error_;
  std::string tempDir_;
  std::map<std::string, std::string> prefixes_;
  std::map<std::string, nlohmann::json> structs_;
  nlohmann::json fileStructs_ = nlohmann::json::array();
};

// The whole round trip of `file`, whose definition holds `expectedStructs` structs: every struct
// new and filled, and every request's reply class (`withoutReply`: requests the service answers
// with no struct of their own).
inline void checkCatalogue(const std::string& file, size_t expectedStructs,
                           const std::set<std::string>& withoutReply = {}) {
  Catalogue catalogue(file);
  ASSERT_TRUE(catalogue.ok()) << catalogue.error();
  ASSERT_EQ(catalogue.structCount(), expectedStructs);
  catalogue.checkEveryStruct();
  catalogue.checkEveryRequestHasResponse(withoutReply);
}

}  // namespace qkl::test

#endif  // QKL_TESTS_PROTOCOL_CATALOGUETESTING_H_
