#ifndef QKL_COMMON_PATHPARAMETERS_H_
#define QKL_COMMON_PATHPARAMETERS_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading and extending the query of an absolute URL ("scheme://host/path?query#fragment"),
// as the web addresses of the credit, report and settings pages are built.
// Thread-safe (no state).

namespace qkl {

// A URL cut at its first "?" and first "#": what comes before, the query text (not decoded)
// and the fragment. An empty query ("/p?") is present and empty.
struct UrlParts {
  std::string base;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};
UrlParts splitUrl(std::string_view url);

// The lower-cased scheme and host of an absolute URL ("QKL://Layout?x" gives "qkl", "layout");
// empty when the URL has none.
std::string urlScheme(std::string_view url);
std::string urlHost(std::string_view url);

// dictionaryFromQueryComponents() of the URL's query; none when the URL has no query.
std::optional<std::map<std::string, std::vector<std::string>>> queryComponents(std::string_view url);

// The URL with `parameters` added to its query in ascending key order, names and values escaped
// as URL arguments; the fragment stays last. The "?" is always written, also for no parameters.
std::string URLByAppendingParameters(std::string_view url, const std::map<std::string, std::string>& parameters);
std::string URLByAppendingParameterName(std::string_view url, const std::string& name, const std::string& value);

}  // namespace qkl

#endif  // QKL_COMMON_PATHPARAMETERS_H_
