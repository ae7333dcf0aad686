#ifndef QKL_PROTOCOL_ACCOUNTS_CHINESEPINYIN_H_
#define QKL_PROTOCOL_ACCOUNTS_CHINESEPINYIN_H_

#include <string>
#include <string_view>

namespace qkl {

// The pinyin of a UTF-8 text in plain ASCII ("张三" -> "zhang san"); other letters pass through
// with their accents removed. Contact lists sort and section names by it.
// Thread-safe (each thread keeps its own transliterator).
std::string convertChineseToPinyin(std::string_view text);

// The lower-case first letter of the reading of an ideograph U+4E00 to U+9FA5 ('z' for 张),
// from a table made at build time; '#' for every other unit and for an ideograph whose
// reading does not begin with a letter. Thread-safe.
char pinyinFirstLetter(char16_t unit);

}  // namespace qkl

#endif  // QKL_PROTOCOL_ACCOUNTS_CHINESEPINYIN_H_
