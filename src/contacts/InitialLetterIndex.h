#ifndef QKL_CONTACTS_INITIALLETTERINDEX_H_
#define QKL_CONTACTS_INITIALLETTERINDEX_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/accounts/AccountsTypes.h"

// The persons of one group in sections by the initial of their names, as the person list and the
// contact screen show them. A name of at least two UTF-16 units that starts with an ASCII
// character files under that character as it is ("Amy" under "A", "amy" under "a", "7班" under
// "7"); any other name under the capital of its first ideograph's reading ("张三" under "Z"), or
// "#" (a one-letter name, a character outside U+4E00-U+9FA5). A person without a name is in no
// section.
struct InitialLetterIndex {
  // Each key's persons in the order of the input list.
  std::map<std::string, std::vector<std::shared_ptr<QKLPerson>>> groupDic;
  // The keys by character code: "#", digits, capitals, then lower-case keys.
  std::vector<std::string> keys;

  static InitialLetterIndex build(const std::vector<std::shared_ptr<QKLPerson>>& persons);
  // The section key of a name; none for an empty or missing name.
  static std::optional<std::string> keyForName(const std::optional<std::string>& name);
};

#endif  // QKL_CONTACTS_INITIALLETTERINDEX_H_
