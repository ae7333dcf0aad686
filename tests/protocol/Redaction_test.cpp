// Descriptions of protocol structs end up in logs: secrets and bodies never show in them, whatever
// they hold.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/common/CommonTypes.h"

namespace {

TEST(Redaction, SecretFieldsAreRedactedWhateverTheyHold) {
  auto header = std::make_shared<QKLHeader>();
  // With the inner quote, a redactor that worked on the finished text would stop after t0k and
  // leave the rest showing.
  header->setToken("t0k\",name:\"x");  // looks like the end of the value and a next field
  header->setRefresh_token("r3fr3sh");
  header->setAppKey("k3y");
  header->setAccountName("teacher_wang");
  const std::string text = header->description();
  for (const char* secret : {"t0k", "r3fr3sh", "k3y"}) EXPECT_EQ(text.find(secret), std::string::npos) << text;
  // The account name is not a secret and must stay readable between the redacted neighbours.
  EXPECT_NE(text.find("token:\"<redacted>\",refresh_token:\"<redacted>\",accountName:\"teacher_wang\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("appKey:\"<redacted>\""), std::string::npos) << text;

  // Nil stays visible as nil; the login request's secrets and nested headers are redacted too.
  QKLLoginV2Req login;
  // The two tokens are left unset on purpose: they print as "(null)", while the two secrets that
  // are set print the marker.
  login.setUserName("u");
  login.setPassword("pa55");
  login.setSdk_token("once");
  EXPECT_EQ(login.description(),
            "QKLLoginV2Req(userName:\"u\",password:\"<redacted>\",token:\"(null)\",refresh_token:\"(null)\","
            "sdk_token:\"<redacted>\")");
  QKLRequest envelope;
  envelope.setHeader(header);
  // The envelope prints its header through the nested description, so redaction has to hold at
  // that depth as well.
  EXPECT_EQ(envelope.description().find("r3fr3sh"), std::string::npos);
}

TEST(Redaction, ValuesUnderSecretKeysOfMapsAreRedacted) {
  QKLHeader header;
  // Redaction goes by the map key here: accessToken and appKey hide their values, channel does
  // not. The appKey value again carries a quote and something like a next entry.
  header.setExt(std::make_shared<std::map<std::string, std::string>>(std::map<std::string, std::string>{
      {"accessToken", "e1"}, {"appKey", "e2\",k:\"v"}, {"channel", "store"}}));
  const std::string text = header.description();
  EXPECT_NE(text.find("ext:{\"accessToken\":\"<redacted>\",\"appKey\":\"<redacted>\",\"channel\":\"store\"}"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("e1"), std::string::npos) << text;
  EXPECT_EQ(text.find("e2"), std::string::npos) << text;
}

TEST(Redaction, BinaryFieldsPrintAsTheirLength) {
  QKLResponse response;
  // The length is explicit because the text begins with a zero byte, where a plain C string would
  // end. It counts 2 control bytes, 15 printable ones and the literal's closing zero: 18.
  response.setBody(std::string("\x00\x1b[2J secret body", 18));
  response.setResult(QKLResult::initWithRetCode(1002, "session invalid"));
  const std::string text = response.description();
  EXPECT_NE(text.find("body:<18 bytes>"), std::string::npos) << text;
  EXPECT_EQ(text.find("secret body"), std::string::npos) << text;
  // A nil body prints as nil and not as a length of 0, so it stays distinct from an empty one.
  QKLResponse none;
  none.setBody(std::nullopt);
  EXPECT_NE(none.description().find("body:\"(null)\""), std::string::npos) << none.description();
}

}  // namespace
