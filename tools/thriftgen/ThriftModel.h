#ifndef QKL_TOOLS_THRIFTGEN_THRIFTMODEL_H_
#define QKL_TOOLS_THRIFTGEN_THRIFTMODEL_H_

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace thriftgen {

// A definition-file problem the generator cannot turn into code; main() prints it and fails.
struct GenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Type {
  enum class Kind { kBool, kByte, kI16, kI32, kI64, kDouble, kString, kBinary, kStruct, kList, kSet, kMap };
  Kind kind = Kind::kI32;
  std::string className;                // kStruct: the resolved class name ("QKLUserInfo")
  std::shared_ptr<Type> elem;           // kList, kSet; value of kMap
  std::shared_ptr<Type> key;            // kMap

  bool isObject() const { return kind >= Kind::kString; }
  bool isText() const { return kind == Kind::kString || kind == Kind::kBinary; }
  // qkl::shape type that does the work for this type.
  std::string shape() const;
  // C++ form of a field of this type, and of an element inside a container.
  std::string fieldType() const;
  std::string elemType() const;
  std::string typeCode() const;  // T_I32 ...
};

struct Field {
  int id = 0;
  std::string name;
  Type type;
  bool required = false;
  std::optional<nlohmann::json> defaultValue;
  bool secret = false;  // descriptions print "<redacted>" in place of its value
};

// Per-class additions written by hand (from <file>.overrides.json).
struct Overrides {
  std::vector<std::string> handWritten;  // generated members declared but not defined
  std::vector<std::string> members;      // extra declarations inside the class
  std::vector<std::string> bases;        // extra public bases
  bool initHook = false;                 // the default constructor ends with didInit()
  bool coderHooks = false;               // archiving also runs encodeExtra() / decodeExtra() first

  bool isHandWritten(const std::string& member) const;
};

struct Struct {
  std::string wireName;   // "Result"
  std::string className;  // "QKLResult"
  std::vector<Field> fields;
  Overrides overrides;
};

struct Constant {
  std::string name;
  Type type;
  nlohmann::json value;
};

struct File {
  std::string name;    // "common"
  std::string prefix;  // "QKL"
  std::vector<std::string> includedFiles;  // names of the files it includes ("accounts")
  std::vector<std::string> extraIncludes;  // header includes asked for by the overrides
  std::vector<Struct> structs;
  std::vector<Constant> constants;
  std::string constantsClass;  // empty when the file has no constants class

  std::string headerName() const;  // "CommonTypes.h"
  static std::string headerNameFor(const std::string& fileName);
};

// Reads the JSON that `thrift --gen json` wrote for `thriftPath`, the prefixes of the files it
// includes (from their own namespace lines), and the optional overrides file.
File loadFile(const std::string& jsonPath, const std::string& thriftPath, const std::string& overridesPath);

std::string upperFirst(const std::string& s);

}  // namespace thriftgen

#endif  // QKL_TOOLS_THRIFTGEN_THRIFTMODEL_H_
