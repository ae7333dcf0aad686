/*
 * Checks what is derived from the main bundle's information dictionary: versions and their numeric
 * code, channel, database version, URL scheme and the client string joined from them. The
 * fixture's use installs a JSON dictionary as the process-wide main bundle, and TearDown resets it
 * after each test. Some tests install another bundle halfway through and ask again, because an
 * answer kept for one bundle must not be given for the next.
 */
#include "config/InfoPlist.h"

#include <gtest/gtest.h>

#include "platform/Bundle.h"

namespace {

using nlohmann::json;

// Each test states the bundle it runs against; values kept for one bundle are not kept for the next.
class InfoPlistTest : public ::testing::Test {
 protected:
  // Replaces the whole main bundle and merges nothing, so a key left out here is missing for the
  // test even if an earlier call set it.
  void use(json info) {
    qkl::Bundle::setMainBundle(qkl::Bundle(std::move(info)));
  }
  void TearDown() override { qkl::Bundle::resetMainBundle(); }

  // Fixes the bundle identifier as org.qkl.client, against which the names of the entries are
  // matched.
  static json urlTypes(json entries) { return json{{"CFBundleIdentifier", "org.qkl.client"}, {"CFBundleURLTypes", entries}}; }
};

// Each part takes one byte, the last part lowest: 3.2.1 gives 3 * 65536 + 2 * 256 + 1 = 197121.
// Parts are limited to 0 through 153, so 4.200.7 packs as 4, 153, 7. With nine parts the first is
// pushed out at the top. The number of parts shifts the result, as 1.0 is 256 but 1.0.0 is 65536,
// so codes compare sensibly only between versions of equal length.
TEST_F(InfoPlistTest, VersionCodePacksClampedParts) {
  struct Case {
    const char* version;
    int64_t code;
  } cases[] = {
      {"3.2.1", 197121},  {"2.10", 522},   {"1.0.0", 65536}, {"4.200.7", 301319}, {"1.0", 256},
      {"0.0", 0},         {"", 0},         {"7", 7},         {"1.2b.x", 66048},   // "2b" reads 2, "x" 0
      {"-3.5", 5},        {"99999999999.1", 153 * 256 + 1},  // a negative part is 0; huge parts clamp
      {"1.2.3.4.5.6.7.8.9", 0x0203040506070809},             // only eight parts fit
  };
  for (const auto& c : cases) EXPECT_EQ(InfoPlist::versionCodeFor(c.version), c.code) << c.version;
}

TEST_F(InfoPlistTest, VersionCodeIsWorkedOutPerBundle) {
  use({{"CFBundleShortVersionString", "0.0"}});
  // Zero is a real code here, so it is asked for twice, and the next bundle must still get its own
  // code.
  EXPECT_EQ(InfoPlist::versionCode(), 0);
  EXPECT_EQ(InfoPlist::versionCode(), 0);
  qkl::Bundle::setMainBundle(qkl::Bundle(json{{"CFBundleShortVersionString", "1.0"}}));
  EXPECT_EQ(InfoPlist::versionCode(), 256);
  EXPECT_EQ(InfoPlist::versionCode(), 256);
  qkl::Bundle::setMainBundle(qkl::Bundle(json{{"CFBundleShortVersionString", "9.9"}}));
  EXPECT_EQ(InfoPlist::versionCode(), 0x0909);
}

TEST_F(InfoPlistTest, VersionsChannelNameAndDatabaseVersion) {
  use({{"CFBundleShortVersionString", "3.2.1"},
       {"CFBundleVersion", "100"},
       {"Channel", "AppStore"},
       {"CFBundleName", "QKL"},
       {"DatabaseVersion", 4}});
  EXPECT_EQ(InfoPlist::mainVersion(), "3.2.1");
  EXPECT_EQ(InfoPlist::buildVersion(), "100");
  // The full version is the main version and the build number joined by a dot.
  EXPECT_EQ(InfoPlist::fullVersion(), "3.2.1.100");
  EXPECT_EQ(InfoPlist::channel(), "AppStore");
  EXPECT_EQ(InfoPlist::appName(), "QKL");
  EXPECT_EQ(InfoPlist::dbVersion(), 4);

  // The database version may be a number or a text holding one. With the key missing the answer is
  // -1, which differs from a real version 0.
  use({{"DatabaseVersion", "12"}});
  EXPECT_EQ(InfoPlist::dbVersion(), 12);
  use(json::object());
  EXPECT_EQ(InfoPlist::dbVersion(), -1);
  EXPECT_EQ(InfoPlist::channel(), std::nullopt);
  EXPECT_EQ(InfoPlist::appConfig(), std::nullopt);
}

// An entry matches when its name is a non-empty prefix of the bundle identifier, as org.qkl is of
// org.qkl.client. Entries without a name or without schemes are passed over. The first match
// decides, its last scheme is taken and put in lower case: Abc and XyZ give xyz.
TEST_F(InfoPlistTest, UrlSchemeIsTheLastSchemeOfTheFirstMatchingEntry) {
  struct Case {
    const char* what;
    json info;
    std::optional<std::string> scheme;
  } cases[] = {
      {"prefix entry with two schemes",
       urlTypes({{{"CFBundleURLName", "org.qkl"}, {"CFBundleURLSchemes", {"Abc", "XyZ"}}}}), "xyz"},
      {"skips foreign names and empty lists",
       urlTypes({{{"CFBundleURLName", "com.pay"}, {"CFBundleURLSchemes", {"pay"}}},
                 {{"CFBundleURLName", "org.qkl.client"}, {"CFBundleURLSchemes", json::array()}},
                 {{"CFBundleURLSchemes", {"nameless"}}},
                 {{"CFBundleURLName", "org.qkl.client"}, {"CFBundleURLSchemes", {"QKL"}}},
                 {{"CFBundleURLName", "org"}, {"CFBundleURLSchemes", {"later"}}}}),
       "qkl"},
      {"an empty name is no prefix",
       urlTypes({{{"CFBundleURLName", ""}, {"CFBundleURLSchemes", {"x"}}}}), std::nullopt},
      {"longer than the identifier",
       urlTypes({{{"CFBundleURLName", "org.qkl.client.extra"}, {"CFBundleURLSchemes", {"x"}}}}), std::nullopt},
      {"no types", json{{"CFBundleIdentifier", "org.qkl.client"}}, std::nullopt},
      {"no identifier",
       json{{"CFBundleURLTypes", {{{"CFBundleURLName", "org"}, {"CFBundleURLSchemes", {"x"}}}}}}, std::nullopt},
  };
  for (const auto& c : cases) {
    use(c.info);
    EXPECT_EQ(InfoPlist::urlScheme(), c.scheme) << c.what;
  }
}

TEST_F(InfoPlistTest, QuaIsBuiltOncePerBundleFromSchemeVersionAndChannel) {
  json info = urlTypes({{{"CFBundleURLName", "org.qkl"}, {"CFBundleURLSchemes", {"QKL"}}}});
  info["CFBundleShortVersionString"] = "3.2.1";
  info["CFBundleVersion"] = "100";
  info["Channel"] = "AppStore";
  use(info);
  EXPECT_EQ(InfoPlist::qua(), "qkl_IOS_3.2.1.100_AppStore");
  EXPECT_EQ(InfoPlist::qua(), "qkl_IOS_3.2.1.100_AppStore");
  // The app has one bundle for its whole life; a test that installs another gets its values.
  qkl::Bundle::setMainBundle(qkl::Bundle(json{{"Channel", "Other"}}));
  // Missing parts become empty while the separators stay, so scheme, version and build leave just
  // the underscores and the dot between them.
  EXPECT_EQ(InfoPlist::qua(), "_IOS_._Other");
}

TEST_F(InfoPlistTest, ShippedBundleDescribesTheClient) {
  qkl::Bundle::resetMainBundle();
  EXPECT_EQ(InfoPlist::urlScheme(), "qkl");
  // Only bounds and presence are checked, so a new release number does not break the test.
  EXPECT_GT(InfoPlist::versionCode(), 0);
  EXPECT_GE(InfoPlist::dbVersion(), 0);
  EXPECT_TRUE(InfoPlist::channel());
  ASSERT_TRUE(InfoPlist::appConfig());
}

}  // namespace
