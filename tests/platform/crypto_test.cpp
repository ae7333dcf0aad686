/*
 * Pins triple DES, MD5 and Base64 helpers to known answers. Encryption is compared with
 * ciphertexts from another tool before the result is decrypted again, so a mistake shared by both
 * directions cannot cancel out. Bad input to the ciphers and to the Base64 decoder must come back
 * as an empty optional. One test mixes keys, a failed message and a second thread, because the
 * cipher keeps state between calls on a thread.
 */
#include "platform/Crypto.h"

#include <gtest/gtest.h>

#include <future>

namespace qkl {
namespace {

// Takes two digits per byte and drops a single digit left at the end: "abc" would give just 0xAB.
Bytes fromHex(std::string_view hex) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// The message server's body key: the 24 characters themselves are the key bytes.
const Bytes kTextKey = toBytes("A7D4E9B05C3368AF12B7D94E");

// Ciphertexts computed with `openssl enc -des-ede3 -K <key hex> -nosalt`, not with this code.
TEST(TripleDes, MatchesReferenceVectors) {
  // Padding always adds 1 to 8 bytes, so the 8 characters "12345678" become 16 bytes. Their last
  // block equals the whole ciphertext of the empty text: both are a block of pure padding, and
  // each block is encrypted on its own.
  struct Case {
    Bytes key;
    std::string plaintext;
    std::string cipherHex;
  } cases[] = {
      {kTextKey, "", "b07c48334d3b656d"},  // a whole block of padding
      {kTextKey, "12345678", "b5325135c873b650b07c48334d3b656d"},
      {kTextKey, "hello, 3DES", "44138708167a0b50ce369392c63fa265"},
      {kTextKey, "The quick brown fox jumps over the lazy dog",
       "c4cfc30a76d202daef66299734ef25471a9a571c077f0482031e136d1647b7cea0c12dcf8b430486c587b3590b947d4f"},
      {fromHex("0123456789abcdeffedcba987654321089abcdef01234567"), "Now is the time for all ",
       "fbe62b683922941e0e05e3677c31fc264259965404d683df455cf52f367d3b35"},
  };
  for (const auto& c : cases) {
    const auto cipher = tripleDesEncrypt(byteView(c.plaintext), c.key);
    ASSERT_TRUE(cipher) << c.plaintext;
    EXPECT_EQ(*cipher, fromHex(c.cipherHex)) << c.plaintext;
    const auto plain = tripleDesDecrypt(*cipher, c.key);
    ASSERT_TRUE(plain);
    EXPECT_EQ(toString(*plain), c.plaintext);
    EXPECT_EQ(tripleDesDecryptToString(*cipher, c.key), c.plaintext);
  }
}

TEST(TripleDes, FailuresGiveNone) {
  // The ciphertext of "12345678" under kTextKey, so the two key-length cases below can fail only
  // because of the key.
  const Bytes good = fromHex("b5325135c873b650b07c48334d3b656d");
  // The key must be exactly 24 bytes: 23 and 25 are both refused. The first three inputs are whole
  // blocks that decrypt, but to padding that breaks the rules.
  struct Case {
    const char* what;
    Bytes input;
    Bytes key;
  } cases[] = {
      {"pad byte 0", fromHex("fad9eca9b5596b95"), kTextKey},          // "ABCDEFG\0" with no padding
      {"pad bytes disagree", fromHex("027a029b6f065882"), kTextKey},  // "...\3\2"
      {"pad byte above 8", fromHex("9788d9c6ea3ac613"), kTextKey},    // "...\x09"
      {"not a multiple of 8", Bytes(good.begin(), good.end() - 1), kTextKey},
      {"empty", {}, kTextKey},
      {"short key", good, Bytes(kTextKey.begin(), kTextKey.end() - 1)},
      {"long key", good, toBytes("A7D4E9B05C3368AF12B7D94E0")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tripleDesDecrypt(c.input, c.key), std::nullopt) << c.what;
    EXPECT_EQ(tripleDesDecryptToString(c.input, c.key), std::nullopt) << c.what;
  }
  EXPECT_EQ(tripleDesEncrypt(byteView("x"), toBytes("short")), std::nullopt);
}

// Each thread keeps the key schedule of its last key: a change of key, a failed message or
// another thread's traffic must never show in a later result.
TEST(TripleDes, ReusedKeyScheduleKeepsMessagesApart) {
  const Bytes otherKey = fromHex("0123456789abcdeffedcba987654321089abcdef01234567");
  const Bytes good = fromHex("b5325135c873b650b07c48334d3b656d");
  // The second call finds otherKey's schedule already kept. The next line then changes the key,
  // and a stale schedule would give bytes other than good.
  EXPECT_EQ(tripleDesEncrypt(byteView("12345678"), otherKey), tripleDesEncrypt(byteView("12345678"), otherKey));
  EXPECT_EQ(tripleDesEncrypt(byteView("12345678"), kTextKey), good);
  EXPECT_EQ(tripleDesDecrypt(fromHex("fad9eca9b5596b95"), kTextKey), std::nullopt);  // bad padding
  // Repeats the key of the message that just failed, so anything left over from that failure would
  // show here.
  const auto afterFailure = tripleDesDecrypt(good, kTextKey);
  ASSERT_TRUE(afterFailure);
  EXPECT_EQ(toString(*afterFailure), "12345678");

  // Reports a bool instead of checking inside the loop, which leaves the test thread to make the
  // checks for both runs.
  auto churn = [](Bytes key, std::string text) {
    bool allRight = true;
    for (int i = 0; i < 200 && allRight; ++i) {
      const auto cipher = tripleDesEncrypt(byteView(text), key);
      // A failed encryption leaves plain empty, which ends the loop as a failure.
      const auto plain = cipher ? tripleDesDecrypt(*cipher, key) : std::nullopt;
      allRight = plain && toString(*plain) == text;
    }
    return allRight;
  };
  // The async policy forces a real second thread; a deferred call would run inside get(), after
  // the loop on this thread had ended.
  auto other = std::async(std::launch::async, churn, otherKey, std::string("from the other thread"));
  EXPECT_TRUE(churn(kTextKey, "from this thread"));
  EXPECT_TRUE(other.get());
}

TEST(Md5, UpperCaseHex) {
  EXPECT_EQ(md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(md5Hex("123456"), "E10ADC3949BA59ABBE56E057F20F883E");
  EXPECT_EQ(md5Hex("The quick brown fox jumps over the lazy dog"), "9E107D9D372BB6826BD81D3542A419D6");
  // A million bytes are exactly 15625 blocks of 64, so the padding takes a block of its own.
  EXPECT_EQ(md5Hex(std::string(1000000, 'a')), "7707D6AE4E027C70EEA2A935C2296F21");
}

// Messages whose padding and length end one block, or spill into a second.
TEST(Md5, LengthsAroundTheBlockEdges) {
  // Padding needs at least 9 bytes, one marker and eight of length: 55 + 9 = 64 fills one block,
  // while 56 spills into a second. In the same way 119 fills two blocks and 120 needs a third.
  const std::pair<size_t, const char*> cases[] = {
      {55, "52C0E574E1198DE5FE3F8F11440DCB1B"},  {56, "46C9907FC908EE68B1E7B8E71286A518"},
      {63, "A62F6D59E837867693F042F5B8F5A236"},  {64, "7160B8FB5E9E4023D549C3971FBAEEAD"},
      {65, "70BD662E7AEFBDA85A0F7244167B7897"},  {119, "E84905D4214F4D1CA56C2CDCC152B143"},
      {120, "E3EB5A6C8669EA01A8C185B8ABC8A5DC"}, {128, "10B2DA1A82F16D99A81A7203FE9F02CB"}};
  for (const auto& [length, expected] : cases) {
    std::string message;
    // Neighbouring bytes differ (3, 10, 17 and so on), so a byte read from the wrong place changes
    // the digest.
    for (size_t i = 0; i < length; ++i) message.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
    EXPECT_EQ(md5Hex(message), expected) << length << " bytes";
  }
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
  // The plain texts leave 0, 1 or 2 bytes over after groups of three, which gives no, two or one
  // "=". The last case yields both "+" and "/", the two digits that are not letters or numbers.
  struct Case {
    std::string plain;
    std::string encoded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
               {"\xFB\xFF", "+/8="}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64Encode(c.plain), c.encoded);
    const auto decoded = base64Decode(c.encoded);
    ASSERT_TRUE(decoded) << c.encoded;
    EXPECT_EQ(toString(*decoded), c.plain);
  }
  // Decoding is strict: wrong lengths, spaces and line breaks, foreign characters, and "="
  // anywhere but at the very end are all refused.
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v\n", "Zm 9", "Zm9*", "Z=g=", "=Zg=", "Zg==Zg=="}) {
    EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace qkl
