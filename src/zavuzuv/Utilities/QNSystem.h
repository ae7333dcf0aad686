#ifndef QKL_ZAVUZUV_UTILITIES_QNSYSTEM_H_
#define QKL_ZAVUZUV_UTILITIES_QNSYSTEM_H_

#include <string>

class QNKeychain;

// Device facts that the account library sends in every request head. Thread-safe.
class QNSystem {
 public:
  // The machine's hardware name (uname's machine, e.g. "x86_64").
  static std::string hardwareString();
  // The operating system's release text (uname's release).
  static std::string systemVersion();
  // The text of a new random UUID.
  static std::string generateUUID();
  // The device identifier: 32 lower-case hexadecimal digits (MD5 of a fresh UUID text), made on
  // first use and then kept in the keychain item "quarnetSDKUniqueUUID".
  static std::string getUniqueUUID(QNKeychain& keychain);
};

#endif  // QKL_ZAVUZUV_UTILITIES_QNSYSTEM_H_
