#ifndef QKL_TESTS_ACCOUNTSERVICELOG_H_
#define QKL_TESTS_ACCOUNTSERVICELOG_H_

#include <regex>
#include <string>
#include <vector>

namespace qkl::test {

// The last SMS code that the development account service's log lines show for `phone`; empty
// when none.
inline std::string lastSmsCode(const std::vector<std::string>& log, const std::string& phone) {
  static const std::regex line("SMS code ([0-9]+) for ([0-9]+)");
  std::string code;
  for (const std::string& entry : log) {
    std::smatch match;
    if (std::regex_search(entry, match, line) && match[2] == phone) code = match[1];
  }
  return code;
}

}  // namespace qkl::test

#endif  // QKL_TESTS_ACCOUNTSERVICELOG_H_
