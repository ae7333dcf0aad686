#ifndef QKL_ACCOUNT_UTILS_H_
#define QKL_ACCOUNT_UTILS_H_

#include <optional>
#include <string>
#include <string_view>

namespace qkl {

// The checks the account screens make on typed text before they send it, and the Latin sort key
// of Chinese names. Text is UTF-8; lengths count UTF-16 units, as the screens do.
// Stateless; thread-safe.
class Utils {
 public:
  Utils() = delete;

  // 6 to 16 ASCII letters or digits, nothing else.
  static bool isValidatePwd(std::string_view text);
  // 6 to 30 ASCII letters or digits, and no Chinese character.
  static bool isValidateCustomName(std::string_view text);
  // 2 to 10 UTF-16 units, none of the characters "#$%^&*`~.".
  static bool isValidateNickName(std::string_view text);
  // "1" and exactly ten more ASCII digits, nothing before or after.
  static bool isValidateMobilePhone(std::string_view text);
  // The first run of "1" and ten ASCII digits anywhere in the text; none when there is no such run.
  static std::optional<std::string> detectMobilePhone(std::string_view text);
  // Some UTF-16 unit lies strictly between U+4E00 and U+9FFF (the two ends do not count).
  static bool containChineseCharacter(std::string_view text);
  // Every UTF-16 unit lies in that range; the empty text answers true.
  static bool isChineseString(std::string_view text);
  // The text transliterated from Mandarin to Latin letters without tone marks ("王小明" gives
  // "wang xiao ming"). Other characters pass through unchanged. Ill-formed UTF-8 reads as U+FFFD.
  static std::string convertChineseToPinyin(std::string_view text);
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_UTILS_H_
