#ifndef QKL_PLATFORM_USERDEFAULTS_H_
#define QKL_PLATFORM_USERDEFAULTS_H_

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Error.h"

// Small typed settings of the client (flags, counters, the server choice) kept in one file of
// the data folder. The file is read once, when the object is made; every change rewrites it
// atomically, so a crash loses at most the change being written.
// Thread-safe: every method may be called from any thread.

namespace qkl {

class UserDefaults {
 public:
  // Defaults kept in `file`. A missing or unreadable file starts empty (an unreadable one is
  // logged and replaced by the first change).
  explicit UserDefaults(std::filesystem::path file);

  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The client's defaults, in "defaults.json" of the data folder (bound on first use).
  static UserDefaults& standardUserDefaults();

  // Readers answer the stored value, converted where the stored kind allows it (numbers and
  // Booleans into one another, a number's text for stringForKey, a leading number of a text
  // for the numeric readers). A missing key gives false, 0, 0.0 or none.
  bool boolForKey(const std::string& key) const;
  int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;
  std::optional<Bytes> dataForKey(const std::string& key) const;
  std::optional<std::map<std::string, std::string>> dictionaryForKey(const std::string& key) const;
  bool hasKey(const std::string& key) const;

  // Writers replace the value of `key` and rewrite the file.
  void setBool(bool value, const std::string& key);
  void setInteger(int64_t value, const std::string& key);
  void setDouble(double value, const std::string& key);
  void setString(const std::string& value, const std::string& key);
  void setStringArray(const std::vector<std::string>& value, const std::string& key);
  void setData(ByteView value, const std::string& key);
  void setDictionary(const std::map<std::string, std::string>& value, const std::string& key);
  // It is not an error if `key` is absent.
  void removeObjectForKey(const std::string& key);

  // Writes the file now. Returns none on success, else the error; a failed earlier write is
  // retried here.
  std::optional<Error> synchronize();

  const std::filesystem::path& file() const { return file_; }

 private:
  // Stored values are tagged: {"type": "bool" | "integer" | "double" | "string" | "strings" |
  // "data" | "dictionary", "value": ...}, data as Base64 text.
  std::optional<nlohmann::json> valueOf(const std::string& key, const char* type) const;
  const nlohmann::json* find(const std::string& key) const;  // REQUIRES: mutex_ held
  void store(const std::string& key, const char* type, nlohmann::json value);
  std::optional<Error> writeLocked();  // REQUIRES: mutex_ held

  // Constant after construction.
  const std::filesystem::path file_;

  // State below is protected by mutex_.
  mutable std::mutex mutex_;
  nlohmann::json values_ = nlohmann::json::object();
  bool dirty_ = false;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_USERDEFAULTS_H_
