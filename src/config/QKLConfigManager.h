#ifndef QKL_CONFIG_QKLCONFIGMANAGER_H_
#define QKL_CONFIG_QKLCONFIGMANAGER_H_

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The client's read-only deployment configuration: ids and keys of the hosted services, the
// service's contact details, share texts, a few addresses and defaults. Everything comes from
// the dictionary "AppConfig" of the application's property list, read once when the client core
// starts; nothing writes it. Built-in secrets (the message body key, the chat
// password) live there too, never in code; never log them.
//
// A missing dictionary or key leaves the value none (0 for the two push access ids); each user
// copes with an absent value its own way.
// Thread-safe: every value is read-only after construction.
class QKLConfigManager {
 public:
  // One value per configuration key, named like the key's property. Every value is a text
  // except GuidePageArray (its text entries). A number in place of a text is kept as its
  // decimal text; other kinds read as none.
  struct Values {
    std::optional<std::string> AppKey;                 // "Appkey"
    std::optional<std::string> appId;                  // "Appid"
    std::optional<std::string> AppleID;                // "AppleID"
    std::optional<std::string> UMappKey;               // "UMappKey"
    std::optional<std::string> UMappId;                // "UMappid"
    std::optional<std::string> UMWXAppSecret;          // "UMWXAppSecret"
    std::optional<std::string> UMWXAppId;              // "UMWXAppId"
    std::optional<std::string> UMQQAppKey;             // "UMQQAppKey"
    std::optional<std::string> UMQQAppId;              // "UMQQAppId"
    std::optional<std::string> EMappKey_production;    // "EMappkey_production"
    std::optional<std::string> EMappKey_development;   // "EMappkey_development"
    std::optional<std::string> XGstartapp_appStore;    // "XGstartapp_appStore"
    std::optional<std::string> XGappkey_appStore;      // "XGappkey_appStore"
    std::optional<std::string> XGstartapp_enterprise;  // "XGstartapp_enterprise"
    std::optional<std::string> XGappkey_enterprise;    // "XGappkey_enterprise"
    std::optional<std::string> appName;                // "AppName"
    std::optional<std::string> About;                  // "About"
    std::optional<std::string> WeChat_publicNo;        // "WeChat_publicNo"
    std::optional<std::string> QQGroup;                // "QQGroup"
    std::optional<std::string> ServiceTel;             // "ServiceTel"
    std::optional<std::string> Share_title;            // "Share_title"
    std::optional<std::string> Share_subtitle;         // "Share_subtitle"
    std::optional<std::string> Share_ImageLogo;        // "Share_ImageLogo"
    std::optional<std::string> jumpUrl;                // "JumpUrl"
    std::optional<std::string> appId_sdk;              // "appId_sdk"
    std::optional<std::string> appKey_sdk;             // "appKey_sdk"
    std::optional<std::string> wxParnterID;            // "wxParnterID"
    std::optional<std::string> aliParnter;             // "aliParnter"
    std::optional<std::string> domain;                 // "domain"
    std::optional<std::string> zorvan_tel;             // "zorvan_tel"
    std::optional<std::string> ServiceTime;            // "ServiceTime"
    std::optional<std::vector<std::string>> GuidePageArray;  // "GuidePageArray"
    std::optional<std::string> tab1;                   // "tab1"
    std::optional<std::string> tab3;                   // "tab3"
    std::optional<std::string> CreditHelpUrl;          // "CreditHelpUrl"
    std::optional<std::string> messageBodyKey;         // "MessageBodyKey": 24-character body cipher key
    std::optional<std::string> imPassword;             // "IMPassword": the chat service's shared password
    std::optional<std::string> Course_introduce;       // no key: always none
    std::optional<std::string> PushServer;             // "PushServer": "http://host:port" of the push endpoint
    std::optional<std::string> FeedbackServer;         // "FeedbackServer": "http://host:port" of the feedback service
    std::optional<std::string> FeedbackPollSeconds;    // "FeedbackPollSeconds": how often new replies are asked for
  };

  // A configuration over `appConfig` (none: no dictionary). Tests make their own.
  explicit QKLConfigManager(const std::optional<nlohmann::json>& appConfig);

  // The running client core's configuration. REQUIRES: a core is running.
  static const QKLConfigManager& sharedManager();
  // A configuration over "AppConfig" of the main bundle (the core's).
  static std::unique_ptr<QKLConfigManager> fromMainBundle();

  const Values& values() const { return values_; }

  // The 64-bit integer value of a text (leading spaces, a sign, digits; saturated), narrowed
  // to its low 32 bits; 0 for none or a text without digits.
  static uint32_t accessIdFromText(const std::optional<std::string>& text);

  // The shared instance's values.
  static std::optional<std::string> appKey() { return shared().AppKey; }
  static std::optional<std::string> appId() { return shared().appId; }
  static std::optional<std::string> AppleID() { return shared().AppleID; }
  static std::optional<std::string> UMappKey() { return shared().UMappKey; }
  static std::optional<std::string> UMappId() { return shared().UMappId; }
  static std::optional<std::string> UMWXAppSecret() { return shared().UMWXAppSecret; }
  static std::optional<std::string> UMWXAppId() { return shared().UMWXAppId; }
  static std::optional<std::string> UMQQAppKey() { return shared().UMQQAppKey; }
  static std::optional<std::string> UMQQAppId() { return shared().UMQQAppId; }
  static std::optional<std::string> EMappKey_production() { return shared().EMappKey_production; }
  static std::optional<std::string> EMappKey_development() { return shared().EMappKey_development; }
  static uint32_t XGstartapp_appStore() { return accessIdFromText(shared().XGstartapp_appStore); }
  static std::optional<std::string> XGappkey_appStore() { return shared().XGappkey_appStore; }
  static uint32_t XGstartapp_enterprise() { return accessIdFromText(shared().XGstartapp_enterprise); }
  static std::optional<std::string> XGappkey_enterprise() { return shared().XGappkey_enterprise; }
  static std::optional<std::string> appName() { return shared().appName; }
  static std::optional<std::string> About() { return shared().About; }
  static std::optional<std::string> WeChat_publicNo() { return shared().WeChat_publicNo; }
  static std::optional<std::string> QQGroup() { return shared().QQGroup; }
  static std::optional<std::string> ServiceTel() { return shared().ServiceTel; }
  static std::optional<std::string> Share_title() { return shared().Share_title; }
  static std::optional<std::string> Share_subtitle() { return shared().Share_subtitle; }
  static std::optional<std::string> Share_ImageLogo() { return shared().Share_ImageLogo; }
  static std::optional<std::string> jumpUrl() { return shared().jumpUrl; }
  static std::optional<std::string> appId_sdk() { return shared().appId_sdk; }
  static std::optional<std::string> appKey_sdk() { return shared().appKey_sdk; }
  static std::optional<std::string> wxParnterID() { return shared().wxParnterID; }
  static std::optional<std::string> aliParnter() { return shared().aliParnter; }
  static std::optional<std::string> domain() { return shared().domain; }
  static std::optional<std::string> zorvan_tel() { return shared().zorvan_tel; }
  static std::optional<std::string> ServiceTime() { return shared().ServiceTime; }
  static std::optional<std::vector<std::string>> GuidePageArray() { return shared().GuidePageArray; }
  static std::optional<std::string> tab1() { return shared().tab1; }
  static std::optional<std::string> tab3() { return shared().tab3; }
  static std::optional<std::string> CreditHelpUrl() { return shared().CreditHelpUrl; }
  static std::optional<std::string> messageBodyKey() { return shared().messageBodyKey; }
  static std::optional<std::string> imPassword() { return shared().imPassword; }
  static std::optional<std::string> Course_introduce() { return shared().Course_introduce; }
  static std::optional<std::string> PushServer() { return shared().PushServer; }
  // The push client's access id and key: those of the store build.
  static uint32_t pushAccessId() { return XGstartapp_appStore(); }
  static std::optional<std::string> pushAccessKey() { return XGappkey_appStore(); }

 private:
  static const Values& shared() { return sharedManager().values_; }

  const Values values_;
};

#endif  // QKL_CONFIG_QKLCONFIGMANAGER_H_
