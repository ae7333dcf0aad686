/*
 * Checks property-list loading through Bundle and text sizing through FixedTextMeasurer against
 * fixed expectations. The bundle tests pass fixture files, temporary files and in-memory lists to
 * Bundle::load or Bundle::loadData; a list that reads is judged by its info dictionary, a refused
 * one by an empty optional. For XML the expected dictionary comes from libplist, so the two
 * readers are compared directly. The main bundle is shared by the whole process, so the test that
 * replaces it resets it before and after. The measurer tests are tables of text and limits with
 * the expected size.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/FixedTextMeasurer.h"

namespace qkl {
namespace {

namespace fs = std::filesystem;

// Without QKL_SOURCE_DIR the path is relative to the working directory, so the fixtures are then
// found only from the source root.
fs::path fixture(const char* name) {
  const char* source = std::getenv("QKL_SOURCE_DIR");
  return fs::path(source ? source : ".") / "tests" / "platform" / "fixtures" / name;
}

TEST(Bundle, ReadsXmlAndBinaryPropertyListsAlike) {
  for (const char* name : {"Info.xml.plist", "Info.bin.plist"}) {
    SCOPED_TRACE(name);
    Error error;
    auto bundle = Bundle::load(fixture(name), &error);
    ASSERT_TRUE(bundle) << error.reason;
    const auto& info = bundle->infoDictionary();
    EXPECT_EQ(info["CFBundleName"], "Fixture");
    EXPECT_EQ(info["CFBundleShortVersionString"], "2.10");
    EXPECT_EQ(info["DatabaseVersion"], 7);
    EXPECT_EQ(info["Negative"], -42);
    // One more than 2^32: a reader that kept only 32 bits would give 1 here.
    EXPECT_EQ(info["Big"], 4294967297);
    EXPECT_EQ(info["Ratio"], 0.5);
    EXPECT_EQ(info["Enabled"], true);
    ASSERT_TRUE(info["Blob"].is_binary());
    // The JSON library wraps the bytes in a type derived from the vector; the cast drops that
    // wrapper so that a plain vector can be compared.
    EXPECT_EQ(static_cast<const std::vector<uint8_t>&>(info["Blob"].get_binary()), (std::vector<uint8_t>{0x00, 0x01, 0xFE, 0xFF}));
    // Dates read as seconds since 1970: 978307200 is the start of 2001 in UTC, the zero point of
    // property-list dates, and 86400 adds one day.
    EXPECT_EQ(info["Stamp"], 978307200.0 + 86400);
    EXPECT_EQ(info["CFBundleURLTypes"][0]["CFBundleURLSchemes"][1], "XyZ");
    EXPECT_EQ(info["AppConfig"]["名称"], "中文");
    ASSERT_NE(bundle->objectForInfoDictionaryKey("AppConfig"), nullptr);
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Missing"), nullptr);
    // The resource path is the folder holding the list, not the list itself.
    EXPECT_EQ(bundle->resourcePath(), fixture(name).parent_path());
  }
}

// libplist's reading of an XML list, through the binary list it writes for it.
std::optional<Bundle> readByLibplist(const std::string& xml) {
  plist_t root = nullptr;
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
  // A null root is the only sign of failure taken from the parser, which is why it is set to null
  // before the call.
  if (!root) return std::nullopt;
  char* binary = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &binary, &length);
  plist_free(root);
  // Copied by length, because a binary list contains zero bytes that would end a C string early.
  std::string bytes(binary, length);
  std::free(binary);
  // Going back in through Bundle gives both sides of the comparison the same dictionary type.
  return Bundle::loadData(bytes, "/app");
}

// A file that cannot be opened reads as an empty string, with no error raised here.
std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Plain XML lists are read without libplist; every list, plain or not, reads as libplist reads it.
TEST(Bundle, XmlListsReadAsLibplistReadsThem) {
  const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
)";
  auto list = [&](const std::string& body) { return head + "<dict>" + body + "</dict>\n</plist>\n"; };
  const std::vector<std::string> lists = {
      readText(Bundle::defaultResourcePath() / "Info.plist"),
      readText(fixture("Info.xml.plist")),
      list("<key>a&amp;b</key><string>&lt;x&gt; &quot;q&quot; &apos;s&apos; &amp;amp;</string>"
           "<key>empty</key><string/><key>blank</key><string></string><key>spaced</key><string>  two\n lines </string>"),
      list("<key>n</key><integer>-123456789012345678</integer><key>z</key><integer>007</integer>"
           "<key>zero</key><integer>0</integer><key>t</key><true/><key>f</key><false/>"),
      list("\n\t<key>nested</key>\n\t<array>\n\t\t<array/>\n\t\t<dict/>\n\t\t<dict><key>k</key><array><string>v</string></array></dict>\n\t</array>"),
      list("<key>名称</key><string>中文 😀</string>"),
      "<plist><dict><key>bare</key><string>no prolog</string></dict></plist>",
      // Not plain: libplist reads these.
      list("<key>ref</key><string>&#65;&#x42;</string>"),
      list("<!-- a comment --><key>c</key><string>x</string>"),
      list("<key>cdata</key><string><![CDATA[<b>]]></string>"),
      list("<key>twice</key><string>1</string><key>twice</key><string>2</string>"),
      list("<key>crlf</key><string>a\r\nb</string>"),
      list("<key>padded</key><integer> 5 </integer><key>plus</key><integer>+5</integer>"),
      list("<key>big</key><integer>9223372036854775807</integer><key>real</key><real>1.5</real>"),
      list("<key></key><string>no name</string>"),
  };
  for (const std::string& xml : lists) {
    SCOPED_TRACE(xml);
    const std::optional<Bundle> read = Bundle::loadData(xml, "/app");
    const std::optional<Bundle> expected = readByLibplist(xml);
    // Both readers must agree on refusing a list as well as on reading it. Stopping here on a
    // mismatch also keeps the dereference of expected below valid.
    ASSERT_EQ(read.has_value(), expected.has_value());
    if (read) {
      EXPECT_EQ(read->infoDictionary(), expected->infoDictionary());
    }
  }
}

TEST(Bundle, UnreadableFilesAreErrors) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("qkl-bundle-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Each temporary stream closes at the end of its statement, so the text is on disk before the
  // loop loads it.
  std::ofstream(dir / "garbage.plist") << "<plist><dict><key>a</key>";
  std::ofstream(dir / "array.plist") << R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)";
  std::ofstream(dir / "empty.plist");
  // Four ways to fail: XML that breaks off, a root that is not a dictionary, a file with no bytes,
  // and a file that was never made.
  for (const char* name : {"garbage.plist", "array.plist", "empty.plist", "missing.plist"}) {
    // Fresh for each name, so a reason left by an earlier failure cannot satisfy the check.
    Error error;
    EXPECT_EQ(Bundle::load(dir / name, &error), std::nullopt) << name;
    EXPECT_FALSE(error.reason.empty()) << name;
  }
  fs::remove_all(dir);
}

// Info.key-not-text.plist is a damaged binary list whose dictionary key holds a NUL character;
// libplist ends the process when it reads such a key, so the list is refused before.
TEST(Bundle, BinaryListWithANulInATextIsRefused) {
  Error error;
  EXPECT_EQ(Bundle::load(fixture("Info.key-not-text.plist"), &error), std::nullopt);
  // Looking for NUL in the reason shows that this check refused the list, not some other damage in
  // the file.
  EXPECT_NE(error.reason.find("NUL"), std::string::npos) << error.reason;

  // The same key text without the NUL reads.
  std::ifstream in(fixture("Info.bin.plist"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The untouched bytes must read first, so that the refusal below can only come from the one byte
  // changed.
  ASSERT_TRUE(Bundle::loadData(bytes, "/app"));
  size_t at = bytes.find("CFBundleName");
  ASSERT_NE(at, std::string::npos);
  // Overwrites the "u" of CFBundleName. The length stays the same, so the offsets in the binary
  // list still hold.
  bytes[at + 3] = '\0';
  EXPECT_EQ(Bundle::loadData(bytes, "/app"), std::nullopt);
}

TEST(Bundle, MainBundleIsTheShippedPropertyListUnlessReplaced) {
  // Another test in this process may have replaced the main bundle already.
  Bundle::resetMainBundle();
  const auto shipped = Bundle::mainBundle();
  const auto* config = shipped->objectForInfoDictionaryKey("AppConfig");
  ASSERT_NE(config, nullptr);
  EXPECT_TRUE(config->contains("Appid"));

  Bundle::setMainBundle(Bundle(nlohmann::json{{"CFBundleName", "Test"}}));
  EXPECT_EQ(Bundle::mainBundle()->infoDictionary()["CFBundleName"], "Test");
  // A replacement must not reach callers that already hold a bundle: shipped still says QKL while
  // mainBundle() says Test.
  EXPECT_EQ(shipped->objectForInfoDictionaryKey("CFBundleName")->get<std::string>(), "QKL");
  Bundle::resetMainBundle();
}

TEST(FixedTextMeasurer, WrapsByUtf16Units) {
  const FixedTextMeasurer measurer(10, 20);
  const Font font;
  struct Case {
    std::string text;
    double maxWidth;
    Size expected;
  } cases[] = {
      {"", 100, {0, 0}},
      {"abc", 0, {30, 20}},
      {"abcdef", 40, {40, 40}},                     // 4 + 2 units
      {"abcd", 40, {40, 20}},                       // exactly fits
      {"ab\ncdefg", 0, {50, 40}},
      {"a\n\nb", 100, {10, 60}},                    // an empty line still takes a line
      {"\xF0\x9F\x98\x80\xE4\xB8\xAD", 0, {30, 20}},  // emoji = 2 units, CJK = 1
      {"abc", 5, {10, 60}},                         // narrower than one unit: one unit per line
  };
  for (const auto& c : cases) EXPECT_EQ(measurer.sizeOfText(c.text, font, c.maxWidth), c.expected) << c.text;
}

TEST(FixedTextMeasurer, LimitsLinesAndTellsWhetherItCut) {
  const FixedTextMeasurer measurer(10, 20);
  const Font font;
  // The expected value holds the size, the lines counted and whether text was left out.
  // "abcdefghi" at 40 needs rows of 4, 4 and 1 units; a limit of 2 gives 40 by 40, 2 lines and
  // true.
  struct Case {
    std::string text;
    double maxWidth;
    int maxLines;
    LimitedSize expected;
  } cases[] = {
      {"", 100, 1, {{0, 0}, 0, false}},
      {"abcdef", 40, 0, {{40, 40}, 2, false}},          // no limit
      {"abcdef", 40, 2, {{40, 40}, 2, false}},          // exactly the limit
      {"abcdefghi", 40, 2, {{40, 40}, 2, true}},        // a third row left out
      {"ab\ncdefg", 0, 1, {{20, 20}, 1, true}},         // the widest measured line counts only
      {"a\n\nb", 100, 2, {{10, 40}, 2, true}},          // an empty line is a line
  };
  for (const auto& c : cases) {
    EXPECT_EQ(measurer.sizeOfTextInLines(c.text, font, c.maxWidth, c.maxLines), c.expected) << c.text << " " << c.maxLines;
  }
}

}  // namespace
}  // namespace qkl
