/*
 * Checks how the JSON dictionary "AppConfig" becomes the optional values of a configuration
 * manager, and how a push access id is read out of text. One table pairs each JSON key with a
 * pointer to the member it fills, and the tests for full, missing and shipped configurations all
 * loop over it, so a key added there is covered by all three. The last two tests go through the
 * process-wide main bundle, so one resets it when it ends and the other before it starts.
 */
#include "config/QKLConfigManager.h"
#include "foundation/RunningInstance.h"

#include <gtest/gtest.h>

#include "platform/Bundle.h"

namespace {

using nlohmann::json;

// Every key of "AppConfig" with the value a configuration property answers for it.
const std::pair<const char*, std::optional<std::string> QKLConfigManager::Values::*> kTextKeys[] = {
    {"Appkey", &QKLConfigManager::Values::AppKey},
    {"Appid", &QKLConfigManager::Values::appId},
    {"AppleID", &QKLConfigManager::Values::AppleID},
    {"UMappKey", &QKLConfigManager::Values::UMappKey},
    {"UMappid", &QKLConfigManager::Values::UMappId},
    {"UMWXAppSecret", &QKLConfigManager::Values::UMWXAppSecret},
    {"UMWXAppId", &QKLConfigManager::Values::UMWXAppId},
    {"UMQQAppKey", &QKLConfigManager::Values::UMQQAppKey},
    {"UMQQAppId", &QKLConfigManager::Values::UMQQAppId},
    {"EMappkey_production", &QKLConfigManager::Values::EMappKey_production},
    {"EMappkey_development", &QKLConfigManager::Values::EMappKey_development},
    {"XGstartapp_appStore", &QKLConfigManager::Values::XGstartapp_appStore},
    {"XGappkey_appStore", &QKLConfigManager::Values::XGappkey_appStore},
    {"XGstartapp_enterprise", &QKLConfigManager::Values::XGstartapp_enterprise},
    {"XGappkey_enterprise", &QKLConfigManager::Values::XGappkey_enterprise},
    {"AppName", &QKLConfigManager::Values::appName},
    {"About", &QKLConfigManager::Values::About},
    {"WeChat_publicNo", &QKLConfigManager::Values::WeChat_publicNo},
    {"QQGroup", &QKLConfigManager::Values::QQGroup},
    {"ServiceTel", &QKLConfigManager::Values::ServiceTel},
    {"Share_title", &QKLConfigManager::Values::Share_title},
    {"Share_subtitle", &QKLConfigManager::Values::Share_subtitle},
    {"Share_ImageLogo", &QKLConfigManager::Values::Share_ImageLogo},
    {"JumpUrl", &QKLConfigManager::Values::jumpUrl},
    {"appId_sdk", &QKLConfigManager::Values::appId_sdk},
    {"appKey_sdk", &QKLConfigManager::Values::appKey_sdk},
    {"wxParnterID", &QKLConfigManager::Values::wxParnterID},
    {"aliParnter", &QKLConfigManager::Values::aliParnter},
    {"domain", &QKLConfigManager::Values::domain},
    {"zorvan_tel", &QKLConfigManager::Values::zorvan_tel},
    {"ServiceTime", &QKLConfigManager::Values::ServiceTime},
    {"tab1", &QKLConfigManager::Values::tab1},
    {"tab3", &QKLConfigManager::Values::tab3},
    {"CreditHelpUrl", &QKLConfigManager::Values::CreditHelpUrl},
    {"MessageBodyKey", &QKLConfigManager::Values::messageBodyKey},
    {"IMPassword", &QKLConfigManager::Values::imPassword},
};

// Gives each key a text made from its own name, so two members swapped in the mapping fail under
// the key concerned. Equal values would let such a swap pass.
TEST(QKLConfigManager, EveryKeyLandsInItsOwnProperty) {
  json config = json::object();
  for (const auto& [key, member] : kTextKeys) config[key] = std::string("value of ") + key;
  // The number between the two texts is left out of the result, and the texts keep their order.
  config["GuidePageArray"] = {"guide_1", 2, "guide_2"};
  const QKLConfigManager manager(config);
  for (const auto& [key, member] : kTextKeys) {
    EXPECT_EQ(manager.values().*member, std::string("value of ") + key) << key;
  }
  EXPECT_EQ(manager.values().GuidePageArray, (std::vector<std::string>{"guide_1", "guide_2"}));
  // This key is neither in the table nor in the dictionary, so its value stays empty.
  EXPECT_EQ(manager.values().Course_introduce, std::nullopt);
}

TEST(QKLConfigManager, MissingDictionaryOrKeysAnswerNone) {
  // The three configurations are no dictionary at all, an empty one, and one holding an object
  // where a text belongs. The wrong type counts as missing and raises no error.
  for (const std::optional<json>& config : {std::optional<json>(), std::optional<json>(json::object()),
                                            std::optional<json>(json{{"Appid", json::object()}})}) {
    const QKLConfigManager manager(config);
    for (const auto& [key, member] : kTextKeys) EXPECT_EQ(manager.values().*member, std::nullopt) << key;
    EXPECT_EQ(manager.values().GuidePageArray, std::nullopt);
    // An access id is a plain integer with no empty state, so a missing text reads as 0.
    EXPECT_EQ(QKLConfigManager::accessIdFromText(manager.values().XGstartapp_appStore), 0u);
  }
  // A number where a text belongs is kept as its text.
  EXPECT_EQ(QKLConfigManager(json{{"AppleID", 1000000001}}).values().AppleID, "1000000001");
}

// The text is read as a 64-bit number, skipping leading spaces and stopping at the first character
// that is no digit, and then cut to 32 bits. So 4294967297, which is 2^32 + 1, gives 1, and -1
// gives all 32 bits set. Text without leading digits gives 0.
TEST(QKLConfigManager, PushAccessIdIsTheLow32BitsOfTheText) {
  struct Case {
    std::optional<std::string> text;
    uint32_t id;
  } cases[] = {
      {"2100012345", 2100012345u},  // above the signed 32-bit range: unchanged
      {"4294967295", 4294967295u},
      {"4294967297", 1u},           // beyond 32 bits: the low 32 bits
      {"  42abc", 42u},
      {"-1", 4294967295u},
      {"99999999999999999999", 0xFFFFFFFFu},  // saturates at the 64-bit maximum first
      {"abc", 0u},
      {std::nullopt, 0u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QKLConfigManager::accessIdFromText(c.text), c.id) << c.text.value_or("(none)");
  }
}

TEST(QKLConfigManager, SharedManagerReadsTheMainBundleOnce) {
  qkl::Bundle::setMainBundle(qkl::Bundle(json{{"AppConfig", {{"Appid", "200002"}, {"XGstartapp_appStore", "4294967297"}}}}));
  auto manager = QKLConfigManager::fromMainBundle();
  // Makes this manager the one that the static getters below answer from. It is declared after the
  // manager, so it is taken down first and does not outlive the object it refers to.
  qkl::RunningInstance<QKLConfigManager>::Scoped running(*manager);
  EXPECT_EQ(QKLConfigManager::appId(), "200002");
  // The text 4294967297 from the bundle passes through the same reduction to 32 bits as above.
  EXPECT_EQ(QKLConfigManager::XGstartapp_appStore(), 1u);
  // A missing key gives an empty optional for a text but 0 for an access id, so callers test for
  // absence in two different ways.
  EXPECT_EQ(QKLConfigManager::appKey(), std::nullopt);
  EXPECT_EQ(QKLConfigManager::XGstartapp_enterprise(), 0u);
  // Replaces the bundle after the manager was built. The manager took its values at construction,
  // so the old id must still be answered.
  qkl::Bundle::setMainBundle(qkl::Bundle(json{{"AppConfig", {{"Appid", "other"}}}}));
  EXPECT_EQ(QKLConfigManager::appId(), "200002");  // never reloaded
  // The bundle is process-wide, so the one installed here must not stay behind for later tests.
  qkl::Bundle::resetMainBundle();
}

TEST(QKLConfigManager, ShippedConfigurationHasEveryKey) {
  // Drops whatever bundle an earlier test installed, so that the shipped configuration is the one
  // being read.
  qkl::Bundle::resetMainBundle();
  const json* config = qkl::Bundle::mainBundle()->objectForInfoDictionaryKey("AppConfig");
  // An assertion that ends the test, because the pointer is dereferenced right after it.
  ASSERT_NE(config, nullptr);
  const QKLConfigManager manager(*config);
  // Only presence is checked, so the shipped values can change without touching this test, while a
  // key removed or misspelt there fails by name.
  for (const auto& [key, member] : kTextKeys) EXPECT_TRUE(manager.values().*member) << key;
  EXPECT_TRUE(manager.values().GuidePageArray);
  EXPECT_EQ(manager.values().messageBodyKey->size(), 24u);
}

}  // namespace
