// Known answers of the object-storage request signature, computed by openssl rather than by
// our own code: the client that signs and the development server that checks share one
// implementation, so only an outside tool can tell that both are right.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/ObjectStorageSignature.h"

namespace {

using qkl::ObjectStorageSignature;

constexpr const char* kSecret = "kS9dLw2pQx7RtV4nYb8mZc3HfJ6gE1";

struct KnownAnswer {
  ObjectStorageSignature::Parts parts;
  const char* stringToSign;
  const char* signature;
};

// Each signature was made with
//   printf '<stringToSign>' | openssl dgst -sha1 -hmac 'kS9dLw2pQx7RtV4nYb8mZc3HfJ6gE1' -binary | openssl base64 -A
const KnownAnswer kAnswers[] = {
    // printf 'PUT\n\nimage/jpg\nMon, 14 Dec 2026 12:00:00 GMT\n/qkl-images/image_0b6c1f2e-4d5a-4e8f-9a7b-1c2d3e4f5a6b'
    {{"PUT", "", "image/jpg", "Mon, 14 Dec 2026 12:00:00 GMT", "qkl-images", "image_0b6c1f2e-4d5a-4e8f-9a7b-1c2d3e4f5a6b"},
     "PUT\n\nimage/jpg\nMon, 14 Dec 2026 12:00:00 GMT\n/qkl-images/image_0b6c1f2e-4d5a-4e8f-9a7b-1c2d3e4f5a6b",
     "9crg19Kb4zh8hBPcXzbr2vsQx6s="},
    // printf 'PUT\nXrY7u+Ae7tCTyyK7j1rNww==\nimage/jpg\nThu, 01 Jan 1970 00:00:00 GMT\n/qkl-avatars/avatar_ffffffff-0000-4000-8000-000000000000'
    {{"PUT", "XrY7u+Ae7tCTyyK7j1rNww==", "image/jpg", "Thu, 01 Jan 1970 00:00:00 GMT", "qkl-avatars",
      "avatar_ffffffff-0000-4000-8000-000000000000"},
     "PUT\nXrY7u+Ae7tCTyyK7j1rNww==\nimage/jpg\nThu, 01 Jan 1970 00:00:00 GMT\n/qkl-avatars/avatar_ffffffff-0000-4000-8000-000000000000",
     "1C8APku7gfPfAJR8saHU2HLfX6A="},
};

TEST(ObjectStorageSignatureTest, MatchesHmacSha1ComputedByOpenssl) {
  for (const KnownAnswer& answer : kAnswers) {
    SCOPED_TRACE(answer.stringToSign);
    EXPECT_EQ(ObjectStorageSignature::stringToSign(answer.parts), answer.stringToSign);
    EXPECT_EQ(ObjectStorageSignature::sign(kSecret, answer.parts), answer.signature);
    const std::string header = ObjectStorageSignature::authorization("QKLTESTKEY000001", kSecret, answer.parts);
    EXPECT_EQ(header, std::string("OSS QKLTESTKEY000001:") + answer.signature);
    auto credential = ObjectStorageSignature::parseAuthorization(header);
    ASSERT_TRUE(credential);
    EXPECT_EQ(credential->accessKeyId, "QKLTESTKEY000001");
    EXPECT_EQ(credential->signature, answer.signature);
  }
}

// The date is part of what is signed, so its text must be exactly the HTTP date form.
TEST(ObjectStorageSignatureTest, DatesAreHttpDates) {
  using namespace std::chrono;
  const system_clock::time_point epoch{};
  // date -u -d @1797249600 '+%a, %d %b %Y %H:%M:%S GMT'
  const system_clock::time_point later = epoch + seconds(1797249600);
  EXPECT_EQ(ObjectStorageSignature::httpDate(epoch), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(ObjectStorageSignature::httpDate(later), "Mon, 14 Dec 2026 12:00:00 GMT");
  EXPECT_EQ(ObjectStorageSignature::parseHttpDate("Mon, 14 Dec 2026 12:00:00 GMT"), later);
  EXPECT_FALSE(ObjectStorageSignature::parseHttpDate("yesterday"));
}

}  // namespace
