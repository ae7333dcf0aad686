/*
 * Checks the text functions that links are built from and taken apart with. Two encodings are in
 * use: argument escaping for a single name or value, and form encoding, where a space becomes +.
 * Parsing splits at & and = before it decodes, so an escaped separator stays part of its value.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/PathParameters.h"
#include "common/URLParameters.h"

namespace qkl {
namespace {

using Query = std::map<std::string, std::vector<std::string>>;

TEST(URLParametersTest, EscapingForArgumentsLeavesOnlyUnreservedCharacters) {
  EXPECT_EQ(stringByEscapingForURLArgument("a-b_c.d~e"), "a-b_c.d~e");
  EXPECT_EQ(stringByEscapingForURLArgument("!*'();:@&=+$,/?%#[] \""),
            "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20%22");
  EXPECT_EQ(stringByEscapingForURLArgument("家"), "%E5%AE%B6");
}

TEST(URLParametersTest, FormEncodingAndDecoding) {
  // & and = pass through unchanged, so this suits a whole query and not a single value that may
  // contain them.
  EXPECT_EQ(stringByEncodingURLFormat("a b&c=家"), "a+b&c=%E5%AE%B6");
  EXPECT_EQ(stringByDecodingURLFormat("x+y%26z"), "x y&z");
  EXPECT_EQ(stringByDecodingURLFormat("%E5%AE%B6"), "家");
  EXPECT_EQ(stringByDecodingURLFormat("50%"), std::nullopt);
  EXPECT_EQ(stringByDecodingURLFormat("%zz"), std::nullopt);
  // A well-formed escape, but the byte FF never occurs in UTF-8, so the result is nullopt as for a
  // broken escape.
  EXPECT_EQ(stringByDecodingURLFormat("%FF"), std::nullopt);
}

TEST(URLParametersTest, QueryComponentsKeepRepeatedNamesAndSkipBrokenParts) {
  EXPECT_EQ(dictionaryFromQueryComponents("a=1&b=2&a=3&c"), (Query{{"a", {"1", "3"}}, {"b", {"2"}}}));
  EXPECT_EQ(dictionaryFromQueryComponents("name=x+y%26z"), (Query{{"name", {"x y&z"}}}));
  // The value ends at the second =, so v=w gives v. A broken escape drops just its own pair, and
  // an empty name is kept as a key.
  EXPECT_EQ(dictionaryFromQueryComponents("k=v=w&bad=%G1&=e"), (Query{{"k", {"v"}}, {"", {"e"}}}));
  EXPECT_EQ(dictionaryFromQueryComponents(""), Query{});
  EXPECT_EQ(queryComponents("http://a.cn/p"), std::nullopt);
  EXPECT_EQ(queryComponents("http://a.cn/p?x=1#y=2"), (Query{{"x", {"1"}}}));
}

TEST(PathParametersTest, AppendingKeepsTheQueryInKeyOrderBeforeTheFragment) {
  const std::map<std::string, std::string> params{{"b", "2"}, {"a", "x y"}};
  EXPECT_EQ(URLByAppendingParameters("http://h.cn/p?k=v#f", params), "http://h.cn/p?k=v&a=x%20y&b=2#f");
  EXPECT_EQ(URLByAppendingParameters("http://h.cn/p", params), "http://h.cn/p?a=x%20y&b=2");
  // The ? is added even when there are no parameters.
  EXPECT_EQ(URLByAppendingParameters("http://h.cn/p", {}), "http://h.cn/p?");
  EXPECT_EQ(URLByAppendingParameterName("http://h.cn/p", "q&x", "1=2"), "http://h.cn/p?q%26x=1%3D2");
}

TEST(PathParametersTest, SchemeAndHostAreLowerCased) {
  EXPECT_EQ(urlScheme("QKL://Layout?x=1"), "qkl");
  EXPECT_EQ(urlHost("QKL://Layout?x=1"), "layout");
  // User info and port are cut away from the host.
  EXPECT_EQ(urlHost("http://u:p@Example.com:8080/a"), "example.com");
  EXPECT_EQ(urlHost("no scheme"), "");
  EXPECT_EQ(urlScheme("telprompt:123"), "telprompt");
}

}  // namespace
}  // namespace qkl
