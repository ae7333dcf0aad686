/*
 * Wires up the chat: build reads the server address, makes the IM client, and hands it with
 * closures over the core to the chat manager, which it publishes as the shared instance. Sign-in,
 * sign-out and role switch then only drive that manager, so build must run first.
 * AddressBookModule has to be built earlier still, because its address book is fetched once during
 * build.
 */
#include "core/ChatModule.h"

#include "addressbook/AddressBookManager.h"
#include "config/InfoPlist.h"
#include "config/QKLConfigManager.h"
#include "core/AddressBookModule.h"
#include "core/ClientCore.h"
#include "im/QKLChatManager.h"
#include "im/StropheImClient.h"
#include "platform/CurlHttpClient.h"
#include "platform/DataFolder.h"
#include "session/QKLProfileFetches.h"
#include "shell/QKLConfigInfoManager.h"
#include "shell/QNAnalysisManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftURLSession.h"
#include "transport/QNNetworkReachability.h"

namespace {

// "host:port" of the configuration; the standard client port when it names none.
void serverOf(const std::optional<std::string>& text, std::string& host, unsigned short& port) {
  // The defaults stand until something better is read. "chat:5300" gives host chat and port 5300;
  // "chat" alone keeps 5222, as do "chat:0" and "chat:70000", whose ports are out of range. The
  // last colon is the one that splits.
  host = "127.0.0.1";
  port = 5222;
  if (!text || text->empty()) return;
  const auto colon = text->rfind(':');
  host = text->substr(0, colon);
  if (colon != std::string::npos) {
    const long value = std::strtol(text->c_str() + colon + 1, nullptr, 10);
    if (value > 0 && value < 65536) port = static_cast<unsigned short>(value);
  }
}

}  // namespace

ChatModule::~ChatModule() {
  // The network observer is stopped before the members go; the shared instance is withdrawn only
  // if build made a manager.
  networkBack_.dispose();
  if (chat_) QKLChatManager::setSharedInstance(nullptr);
}

void ChatModule::build(ClientCore& core) {
  QKLStorageManager* storage = &core.storage();
  qkl::StropheImClient::Settings settings;
  std::optional<std::string> server;
  // A missing configuration, one that is no object, or an IMServer that is no string leaves
  // `server` unset, and serverOf then answers with its defaults.
  if (auto appConfig = InfoPlist::appConfig(); appConfig && appConfig->is_object()) {
    auto found = appConfig->find("IMServer");
    if (found != appConfig->end() && found->is_string()) server = found->get<std::string>();
  }
  serverOf(server, settings.host, settings.port);
  settings.openStore = [storage](const std::string& user) { return storage->openImStore(user); };
  // The chat's pictures beside its message store, one folder per IM user; none for a name that is
  // no plain folder name.
  settings.mediaFolder = [](const std::string& user) -> std::filesystem::path {
    if (user.empty() || user.find_first_of("/\\") != std::string::npos || user == "." || user == "..") return {};
    // User "42" gets the folder IMMedia_42.
    return qkl::dataFolder() / ("IMMedia_" + user);
  };
  settings.objectStorage = core.objectStorage();
  settings.http = std::make_shared<qkl::CurlHttpClient>();
  settings.openStream = core.xmppStreamFactory();
  client_ = qkl::StropheImClient::create(settings);
  if (const auto& reachability = core.networkReachability()) {
    // The observer holds the client weakly, so it does not keep it alive; once the client is gone
    // a returning network does nothing.
    std::weak_ptr<qkl::StropheImClient> client = client_;
    networkBack_ = reachability->observeNetworkBack([client] {
      if (auto running = client.lock()) running->networkAvailable();
    });
  }

  QKLChatManager::Environment environment;
  environment.client = client_;
  environment.userStore = [storage] { return storage->userDB(); };
  QKLUserProfileManager* profile = &core.profile();
  // Asked at each call, so a change of user is seen without building again; nullopt when nobody is
  // signed in.
  environment.loginUserId = [profile]() -> std::optional<int64_t> {
    const auto& user = profile->loginUser();
    if (!user) return std::nullopt;
    return user->userId();
  };
  std::shared_ptr<AddressBookManager> book;
  // Taken once and captured by value below. Without the module `book` stays null: person lookups
  // then give nullptr and the address book command does nothing.
  if (AddressBookModule* module = core.module<AddressBookModule>()) book = module->addressBook();
  environment.personWithUID = [book](int64_t userId) { return book ? book->personWithUID(userId) : nullptr; };
  QKLThriftURLSession* urlSession = &core.urlSession();
  environment.isUseProductionServer = [urlSession] { return urlSession->isUseProductionServer(); };
  environment.appKeyProduction = core.config().values().EMappKey_production;
  environment.appKeyDevelopment = core.config().values().EMappKey_development;
  environment.imPassword = core.config().values().imPassword;
  environment.analysis = core.analysis();
  ClientCore* running = &core;
  // Each command starts a fetch; the subscriptions below pass no handlers, so neither results nor
  // errors are seen here.
  environment.commands[QKLChatManager::kFetchAddressBook] = [book] {
    if (book) book->fetch();
  };
  environment.commands[QKLChatManager::kFetchClassList] = [profile] { QKLProfileFetches::fectchClassList(*profile).subscribe(nullptr, nullptr, nullptr); };
  environment.commands[QKLChatManager::kFetchBehaviourConfig] = [running] { running->configInfo().fetchBehaviourConfig().subscribe(nullptr, nullptr, nullptr); };
  environment.commands[QKLChatManager::kFetchScoreConfig] = [running] { running->configInfo().fetchScoreConfig().subscribe(nullptr, nullptr, nullptr); };
  // The environment is moved away, so everything in it has to be set before this line.
  chat_ = QKLChatManager::create(std::move(environment));
  QKLChatManager::setSharedInstance(chat_);
  // Start-up registers the client.
  chat_->registerIMClient();
}

// Registers again, though build has already done so, then restores the user's state before the
// login is started.
void ChatModule::userDataLoaded() {
  chat_->registerIMClient();
  chat_->restoreUserState();
  chat_->asyncLogin();
}

// Starts the logout before the user's state is forgotten.
void ChatModule::userDataCleaned() {
  chat_->asyncLogout();
  chat_->forgetUserState();
}

// Logs out before the new login is started, and does not register the client again.
void ChatModule::roleSwitched() {
  chat_->logout();
  chat_->asyncLogin();
  chat_->restoreUserState();
}

// Gives an empty list before build.
QKLCountList ChatModule::conversationCounts() const {
  QKLCountList counts;
  if (!chat_) return counts;
  // Held here: offline the answer is a list of copies that only this reference keeps.
  const QKLChatManager::Rows rows = chat_->conversationPlugins();
  for (const auto& row : *rows) {
    // Missing rows and rows without a count are skipped, so the list may be shorter than the
    // conversations.
    if (row && row->count()) counts.push_back(row->count());
  }
  return counts;
}
