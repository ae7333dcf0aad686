#ifndef QKL_PROTOCOL_CONFIG_QKLQKLDEFINECONSTANTS_H_
#define QKL_PROTOCOL_CONFIG_QKLQKLDEFINECONSTANTS_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Constants of the main protocol's shared definitions. The map and the list are shared instances
// built on first use: a caller that changes them changes what every later caller gets.
// Thread-safe to call; the returned containers themselves have no locks.
class QKLQKLDefineConstants {
 public:
  // Builds the grade-name map and the push-key list afresh, replacing earlier ones.
  static void initialize();

  // "1.9"
  static std::string ProtocolVersionNumber();
  // Grade code -> grade name: 6 to 21 (kindergarten to senior middle years) and 999999 (all grades).
  static std::shared_ptr<std::map<int32_t, std::string>> T_GradeLevelName();
  // The 20 plugin push keys.
  static std::shared_ptr<std::vector<std::string>> pushKey();
};

#endif  // QKL_PROTOCOL_CONFIG_QKLQKLDEFINECONSTANTS_H_
