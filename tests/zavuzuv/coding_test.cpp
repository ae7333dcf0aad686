#include <gtest/gtest.h>

#include "zavuzuv/Utilities/QNDataCoding.h"

namespace {

TEST(QNDataCoding, BodyKeyIsPaddedOrCutToTwentyFourBytes) {
  struct Case {
    std::string key;
    std::string expected;
  } cases[] = {
      {"", std::string(24, '\0')},
      {"short", "short" + std::string(19, '\0')},
      {"0123456789abcdefghijklmnopqrstuvwxyz", "0123456789abcdefghijklmn"},
      // Cut after the 24th byte, even in the middle of a character.
      {std::string(23, 'a') + "\xE4\xB8\xAD", std::string(23, 'a') + "\xE4"},
  };
  for (const Case& c : cases) {
    qkl::Bytes key = getQN3DESDataKeyFromStringKey(c.key);
    EXPECT_EQ(qkl::toString(key), c.expected) << c.key;
  }
}

TEST(QNDataCoding, CipherRoundTripsAndRejectsWrongKeyLength) {
  qkl::Bytes key = getQN3DESDataKeyFromStringKey("app key");
  auto cipher = QN3DESEncryptByKey(qkl::byteView("{\"a\":1}"), key);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(cipher->size() % 8, 0u);
  auto plain = QN3DESDecryptByKey(*cipher, key);
  ASSERT_TRUE(plain);
  EXPECT_EQ(qkl::toString(*plain), "{\"a\":1}");
  EXPECT_FALSE(QN3DESEncryptByKey(qkl::byteView("x"), qkl::byteView("too short")));
}

TEST(QNDataCoding, Base64EncodingPadsAndBreaksLines) {
  EXPECT_EQ(qnBase64Encoding(qkl::byteView("ab")), "YWI=");
  EXPECT_EQ(qnBase64Encoding(qkl::byteView("a")), "YQ==");
  EXPECT_EQ(qnBase64EncodingWithLineLength(qkl::byteView("abcdefghijkl"), 0), "YWJjZGVmZ2hpamts");
  EXPECT_EQ(qnBase64EncodingWithLineLength(qkl::byteView("abcdefghijkl"), 8), "YWJjZGVm\nZ2hpamts\n");
  // A line length that is not a multiple of four breaks after the group that passes it.
  EXPECT_EQ(qnBase64EncodingWithLineLength(qkl::byteView("abcdefghijkl"), 6), "YWJjZGVm\nZ2hpamts\n");
}

TEST(QNDataCoding, ForgivingBase64Decoding) {
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {"YWJj", "abc"},
      {"YWI=", "ab"},
      {"YQ==", "a"},
      {"YWJjZA", "abc"},        // trailing group of two without '=' is dropped
      {"YWJjZGU", "abc"},       // ... and of three
      {"YW Jj\nZA==", "abcd"},  // whitespace is skipped
      {"YQ==YWJj", "a"},        // nothing after the first '='
      {"Y*W!J#j", "abc"},       // characters outside the alphabet are skipped
      {"", ""},
      {"YWJj\xC3\xA9", ""},     // beyond ASCII: nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qkl::toString(qnDataWithBase64EncodedString(c.text)), c.expected) << c.text;
  }
}

TEST(QNDataCoding, DigestsAreLowerOrUpperHex) {
  EXPECT_EQ(QNMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(QNMD5(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(QNPasswordDigest("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

}  // namespace
