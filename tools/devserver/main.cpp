// qkl_devserver: the development server with its demo data on 127.0.0.1.
//
//   qkl_devserver [--port N] [--account-port N] [--storage-port N] [--no-account] [--no-storage]
//                 [--cert PEM --key PEM] [--web-port N] [--no-web] [--log-requests]
//
// The message server listens on --port (default 8080); the account service on --account-port
// (default 8443) over HTTPS with the test certificate; the object storage on --storage-port
// (default: the port of the configured "ObjectStorage" endpoint), so one process serves a demo
// end to end; the in-app browser's demo pages on --web-port (default 8444) over HTTPS with the
// same certificate. Port 0 takes any free port (each is printed). A port in use is an error: the
// server never shares a port with another one. Keys are read from the application's
// configuration (the same Info.plist as the client's, QKL_RESOURCE_DIR names its folder), never
// from here. --log-requests prints the name of every message-server request and account-service
// operation it answers.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "AccountService.h"
#include "MessageServer.h"
#include "ProfileService.h"
#include "devserver/circle/ActivityService.h"
#include "devserver/circle/CircleService.h"
#include "platform/JpegScaler.h"
#include "devserver/contacts/ContactsService.h"
#include "devserver/news/NewsService.h"
#include "devserver/credits/CreditsService.h"
#include "devserver/notices/NoticesService.h"
#include "devserver/homework/HomeworkService.h"
#include "devserver/reports/ReportsService.h"
#include "DemoPurchase.h"
#include "devserver/shell/SplashService.h"
#include "devserver/counts/PushService.h"
#include "devserver/counts/ShellService.h"
#include "devserver/feedback/FeedbackService.h"
#include "devserver/profile/PortalService.h"
#include "devserver/storage/ObjectStorageService.h"
#include "devserver/web/WebPageServer.h"
#include "platform/Bundle.h"
#include "platform/ObjectStorageConfig.h"

namespace {

// A colour channel running up and back down, so that a demo picture's gradient has no seam.
uint8_t fold(int value) {
  const int v = value % 512;
  return static_cast<uint8_t>(v < 256 ? v : 511 - v);
}

constexpr const char* kUsage =
    "usage: qkl_devserver [--port N] [--account-port N] [--storage-port N] [--no-account] [--no-storage]\n"
    "                     [--cert PEM --key PEM] [--web-port N] [--no-web] [--log-requests]\n"
    "  ports are 0-65535 (0: any free port); defaults 8080, 8443 and the configured storage endpoint's\n";

volatile std::sig_atomic_t gStop = 0;

void onSignal(int) { gStop = 1; }

struct CommandLine {
  int port = 8080;
  int accountPort = 8443;
  std::optional<int> storagePort;
  bool withAccount = true;
  bool withStorage = true;
  int webPort = 8444;
  bool withWeb = true;
  bool logRequests = false;
  std::filesystem::path cert = std::filesystem::path(QKL_DEVSERVER_TEST_DATA) / "account_test_server.pem";
  std::filesystem::path key = std::filesystem::path(QKL_DEVSERVER_TEST_DATA) / "account_test_server_key.pem";
};

std::optional<int> portNumber(const std::string& text) {
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535) {
    return std::nullopt;
  }
  return value;
}

// Reads the command line; on a usage error prints it with the usage and returns none.
std::optional<CommandLine> parse(int argc, char** argv, bool* help) {
  CommandLine line;
  auto fail = [](const std::string& message) -> std::optional<CommandLine> {
    std::cerr << "qkl_devserver: " << message << "\n" << kUsage;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue = arg == "--port" || arg == "--account-port" || arg == "--storage-port" || arg == "--cert" ||
                            arg == "--key" || arg == "--web-port";
    if (takesValue && i + 1 >= argc) return fail(arg + " needs a value");
    const std::string value = takesValue ? argv[++i] : std::string();
    if (arg == "--port" || arg == "--account-port" || arg == "--storage-port" || arg == "--web-port") {
      const std::optional<int> port = portNumber(value);
      if (!port) return fail(arg + " needs a port number from 0 to 65535, not \"" + value + "\"");
      if (arg == "--port") line.port = *port;
      if (arg == "--account-port") line.accountPort = *port;
      if (arg == "--storage-port") line.storagePort = *port;
      if (arg == "--web-port") line.webPort = *port;
    } else if (arg == "--cert" || arg == "--key") {
      if (value.empty()) return fail(arg + " needs a file");
      (arg == "--cert" ? line.cert : line.key) = value;
    } else if (arg == "--no-account") {
      line.withAccount = false;
    } else if (arg == "--no-storage") {
      line.withStorage = false;
    } else if (arg == "--no-web") {
      line.withWeb = false;
    } else if (arg == "--log-requests") {
      line.logRequests = true;
    } else if (arg == "--help" || arg == "-h") {
      *help = true;
      return line;
    } else {
      return fail("unknown option \"" + arg + "\"");
    }
  }
  return line;
}

const nlohmann::json& appConfig() {
  static const nlohmann::json empty = nlohmann::json::object();
  const nlohmann::json* config = qkl::Bundle::mainBundle()->objectForInfoDictionaryKey("AppConfig");
  return config != nullptr && config->is_object() ? *config : empty;
}

std::optional<std::string> configText(const char* key) {
  auto it = appConfig().find(key);
  if (it == appConfig().end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// One line per request answered, from any of the servers' threads.
void printRequest(const char* server, const std::string& name) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::cout << server << ": request " << name << std::endl;
}

int cannotListen(const char* what, int port) {
  std::cerr << "qkl_devserver: the " << what << " cannot listen on 127.0.0.1:" << port
            << " (the port is in use, or not ours to take)\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool help = false;
  const std::optional<CommandLine> line = parse(argc, argv, &help);
  if (!line) return 2;
  if (help) {
    std::cout << kUsage;
    return 0;
  }

  auto bodyKey = qkl::devserver::MessageServer::bodyKeyFromBundle();
  if (!bodyKey) {
    std::cerr << "qkl_devserver: no MessageBodyKey in the application configuration\n";
    return 1;
  }
  std::unique_ptr<qkl::devserver::AccountService> account;
  if (line->withAccount) {
    auto appKey = configText("appKey_sdk");
    if (!appKey) {
      std::cerr << "qkl_devserver: no appKey_sdk in the application configuration\n";
      return 1;
    }
    qkl::devserver::AccountService::Options options;
    options.appKey = *appKey;
    if (line->logRequests) options.onRequest = [](const std::string& op) { printRequest("account service", op); };
    account = std::make_unique<qkl::devserver::AccountService>(options);
    const int bound = account->listenHttps(line->cert, line->key, line->accountPort);
    if (bound == 0) return cannotListen("account service", line->accountPort);
    std::cout << "account service: https://127.0.0.1:" << bound << "/Login/\n";
  }

  qkl::devserver::MessageServer::Options options;
  options.bodyKey = *bodyKey;
  if (line->logRequests) options.onRequest = [](const std::string& name) { printRequest("message server", name); };
  if (account) options.redeemOnceToken = [&account](const std::string& token) { return account->redeemOnceToken(token); };
  // The behaviour marks' icons are objects of the image bucket (drawn there below).
  const auto iconStorage = qkl::ObjectStorageConfig::fromAppConfig(appConfig());
  const std::vector<std::string> iconBases =
      qkl::devserver::PortalService::bucketBases(iconStorage.endpoint, iconStorage.imageBucket);
  if (line->withStorage && !iconBases.empty()) options.behaviourIconBase = iconBases.front() + "demo/behaviour/";
  qkl::devserver::MessageServer server(options);
  if (!server.isLoaded()) return 1;
  // The message server's account requests change the account service's accounts.
  std::shared_ptr<qkl::devserver::ProfileService> profile;
  if (account) {
    profile = std::make_shared<qkl::devserver::ProfileService>(*account, server);
    qkl::devserver::ProfileService::install(profile);
  }
  qkl::devserver::CircleService circle([&server](int64_t userId) { return server.userInfo(userId); });
  circle.setDemoData(&server.data());
  // Likes, comments and posts raise the circle's counts through the shell's count records.
  qkl::devserver::ShellService* counts = nullptr;
  circle.setCountRaiser([&counts](int64_t userId, const std::string& key) {
    if (!counts) return;
    // The value counts up from the record kept, or from 0.
    int64_t value = 0;
    const auto kept = counts->counts(userId);
    if (auto it = kept.find(key); it != kept.end() && it->second && it->second->value()) {
      value = std::atoll(it->second->value()->c_str());
    }
    counts->setCount(userId, key, 2, std::to_string(value + 1));
  });
  // The demo posts' photos are generated into the object storage's image bucket at start.
  const auto circleStorage = qkl::ObjectStorageConfig::fromAppConfig(appConfig());
  const std::vector<std::string> circleBases =
      qkl::devserver::PortalService::bucketBases(circleStorage.endpoint, circleStorage.imageBucket);
  circle.seedDemo(line->withStorage && !circleBases.empty() ? circleBases.front() : std::string());
  // The class activities answer the circle's requests about an activity before the circle does.
  // Their covers and photos are generated into the same bucket, under activity/.
  auto activityOptions = qkl::devserver::ActivityService::over(server, circle);
  if (line->withStorage && !circleBases.empty()) activityOptions.pictureBase = circleBases.front() + "activity/";
  qkl::devserver::ActivityService activities(std::move(activityOptions));
  server.addService(activities.asService());
  server.addService(circle.asService());
  // A user's latest photos are those of his class-circle posts, newest first.
  qkl::devserver::ContactsService contacts(server, [&circle](int64_t userId) {
    std::vector<std::string> photos;
    const auto posts = circle.posts();
    for (auto post = posts.rbegin(); post != posts.rend(); ++post) {
      if (post->userId != userId || !post->feed || !post->feed->photoList()) continue;
      for (const std::string& photo : *post->feed->photoList()) photos.push_back(photo);
    }
    return photos;
  });
  server.addService(contacts.asService());
  const auto noticeStorage = qkl::ObjectStorageConfig::fromAppConfig(appConfig());
  const std::vector<std::string> photoBases =
      qkl::devserver::PortalService::bucketBases(noticeStorage.endpoint, noticeStorage.imageBucket);
  qkl::devserver::NoticesService::Options noticeOptions;
  noticeOptions.photoUrl = [photoBases](int index) {
    return (photoBases.empty() ? std::string("http://localhost:8082/") : photoBases.front()) + "notice/demo_" +
           std::to_string(index) + ".jpg";
  };
  noticeOptions.isStoredPhoto = [photoBases](const std::string& url) {
    return std::any_of(photoBases.begin(), photoBases.end(), [&url](const std::string& base) { return url.rfind(base, 0) == 0; });
  };
  // The school's receiver list as its staff (20003) gets it.
  noticeOptions.receiverIds = [&contacts] {
    std::set<int64_t> ids;
    auto reply = std::dynamic_pointer_cast<QKLGetReceiverListRsp>(contacts.handle("GetReceiverListReq", "", 20003).body);
    if (!reply) return ids;
    for (const auto& groups : {reply->organizations(), reply->classes()}) {
      if (!groups) continue;
      for (const auto& group : *groups) {
        if (!group || !group->memberList()) continue;
        for (const auto& member : *group->memberList()) ids.insert(member->userId());
      }
    }
    return ids;
  };
  noticeOptions.webBase = "https://127.0.0.1:" + std::to_string(line->webPort);
  // Before the notices: it answers the homework's confirmations and passes the notices' on.
  qkl::devserver::HomeworkService::Options homeworkOptions;
  homeworkOptions.paperUrl = [photoBases](int index) {
    return (photoBases.empty() ? std::string("http://localhost:8082/") : photoBases.front()) + "review/paper_" +
           std::to_string(index) + ".jpg";
  };
  homeworkOptions.voiceUrl = (photoBases.empty() ? std::string("http://localhost:8082/") : photoBases.front()) +
                             "review/voice.amr";
  homeworkOptions.webBase = "https://127.0.0.1:" + std::to_string(line->webPort);
  qkl::devserver::HomeworkService homework(server, std::move(homeworkOptions));
  // Homework is published through the notices service and listed by the homework service.
  noticeOptions.homeworkPublished = [&homework](QKLHomework& published, int64_t creator) {
    homework.addPublished(published, creator);
  };
  server.addService(homework.asService());
  qkl::devserver::NoticesService notices(server, std::move(noticeOptions));
  server.addService(notices.asService());
  qkl::devserver::ReportsService::Options reportOptions;
  reportOptions.webBase = "https://127.0.0.1:" + std::to_string(line->webPort);
  qkl::devserver::ReportsService reports(server, std::move(reportOptions));
  server.addService(reports.asService());
  qkl::devserver::SplashService splash(qkl::devserver::SplashService::demoList(
      "http://127.0.0.1:" + std::to_string(line->port) + "/demo/splash.png"));
  server.addService(splash.asService());
  // Before the shell's banners: a school with portal pictures answers position 1 itself.
  const auto pictureStorage = qkl::ObjectStorageConfig::fromAppConfig(appConfig());
  qkl::devserver::PortalService portal([&server](int64_t userId) { return server.userInfo(userId); },
                                       qkl::devserver::PortalService::bucketBases(pictureStorage.endpoint,
                                                                                   pictureStorage.imageBucket));
  server.addService(portal.asService());
  qkl::devserver::NewsService::Options newsOptions;
  newsOptions.userInfo = [&server](int64_t userId) { return server.userInfo(userId); };
  newsOptions.pictureBase = "http://127.0.0.1:" + std::to_string(line->port) + "/demo/news/";
  // The demo pictures of news and credits are objects of the image bucket (put there below).
  if (!photoBases.empty()) newsOptions.pictureBase = photoBases.front() + "demo/news/";
  newsOptions.articlePage = "https://127.0.0.1:" + std::to_string(line->webPort) + "/news/article.html";
  qkl::devserver::NewsService news(newsOptions);
  server.addService(news.asService());
  qkl::devserver::CreditsService::Options creditOptions;
  creditOptions.userInfo = [&server](int64_t userId) { return server.userInfo(userId); };
  creditOptions.exchangeSite = "https://127.0.0.1:" + std::to_string(line->webPort) + "/exchange.html";
  creditOptions.pictureBase = "http://127.0.0.1:" + std::to_string(line->port) + "/demo/";
  if (!photoBases.empty()) creditOptions.pictureBase = photoBases.front() + "demo/credits/";
  qkl::devserver::CreditsService credits(creditOptions);
  server.addService(credits.asService());
  qkl::devserver::ShellService shell;
  if (!photoBases.empty()) shell.setPictureBase(photoBases.front() + "demo/shell/");
  shell.setRoleOf(
      [&server](int64_t userId) -> std::optional<int32_t> {
        auto user = server.userInfo(userId);
        return user ? std::optional<int32_t>(user->role()) : std::nullopt;
      },
      "https://127.0.0.1:" + std::to_string(line->webPort));
  server.addService(shell.asService());
  counts = &shell;
  if (server.listen(line->port) == 0) return cannotListen("message server", line->port);
  std::cout << "message server: http://127.0.0.1:" << server.port() << std::endl;

  // Object storage with the configured key pair and buckets.
  std::unique_ptr<qkl::devserver::ObjectStorageService> storage;
  const auto storageConfig = qkl::ObjectStorageConfig::fromAppConfig(appConfig());
  if (line->withStorage && storageConfig.isComplete()) {
    qkl::devserver::ObjectStorageService::Options storageOptions;
    storageOptions.accessKeyId = storageConfig.accessKeyId;
    storageOptions.accessKeySecret = storageConfig.accessKeySecret;
    storageOptions.buckets = {storageConfig.imageBucket, storageConfig.avatarBucket};
    storage = std::make_unique<qkl::devserver::ObjectStorageService>(storageOptions);
    int storagePort = 0;
    if (line->storagePort) {
      storagePort = *line->storagePort;
    } else {
      const std::string& endpoint = storageConfig.endpoint;
      const std::optional<int> configured = portNumber(endpoint.substr(endpoint.rfind(':') + 1));
      if (!configured || *configured == 0) {
        std::cerr << "qkl_devserver: the storage endpoint \"" << endpoint << "\" names no port; give --storage-port\n";
        return 1;
      }
      storagePort = *configured;
    }
    // Twelve photos of the class circle's demo posts, each of its own colour; the first nine are
    // also the demo notices' photos.
    for (int i = 0; i < 12; ++i) {
      qkl::RgbImage image;
      image.width = 360 + 40 * (i % 3);
      image.height = 360 - 30 * (i % 4);
      image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
      for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
          uint8_t* pixel = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
          pixel[0] = fold(i * 53 + x / 3);
          pixel[1] = fold(i * 97 + y / 3);
          pixel[2] = static_cast<uint8_t>((i * 29 + 128) % 256);
        }
      }
      if (auto jpeg = qkl::JpegScaler::encode(image, 0.8)) {
        storage->putObject(storageConfig.imageBucket, "circle_" + std::to_string(i) + ".jpg", "image/jpeg",
                           std::string(jpeg->begin(), jpeg->end()));
        // The demo notices show up to nine photos, notice/demo_0.jpg to demo_8.jpg.
        if (i < 9) {
          storage->putObject(storageConfig.imageBucket, "notice/demo_" + std::to_string(i) + ".jpg", "image/jpeg",
                             std::string(jpeg->begin(), jpeg->end()));
        }
      }
    }
    // The news topics' icons and articles' covers, and the credit ranking's avatars: a tint each.
    std::vector<std::string> demoPictures;
    for (int i = 1; i <= 8; ++i) demoPictures.push_back("demo/news/topic" + std::to_string(i) + ".png");
    for (int i = 1; i <= 5; ++i) demoPictures.push_back("demo/news/news" + std::to_string(i) + ".png");
    for (const char* name : {"wang", "liu", "sun", "zhou", "wu", "zheng"}) {
      demoPictures.push_back(std::string("demo/credits/avatar_") + name + ".png");
    }
    // The course entries' icons and the banner strips' pictures.
    for (const std::string& name : qkl::devserver::ShellService::pictureNames()) demoPictures.push_back("demo/shell/" + name);
    // The demo activities' covers and their posts' photos.
    for (const std::string& name : activities.pictureNames()) demoPictures.push_back("activity/" + name);
    for (size_t n = 0; n < demoPictures.size(); ++n) {
      qkl::RgbImage tint;
      tint.width = 240;
      tint.height = 160;
      tint.pixels.resize(static_cast<size_t>(tint.width) * tint.height * 3);
      for (int y = 0; y < tint.height; ++y) {
        for (int x = 0; x < tint.width; ++x) {
          uint8_t* pixel = &tint.pixels[(static_cast<size_t>(y) * tint.width + x) * 3];
          pixel[0] = fold(static_cast<int>(n) * 71 + x / 2);
          pixel[1] = fold(static_cast<int>(n) * 37 + 90 + y / 2);
          pixel[2] = static_cast<uint8_t>((n * 113 + 60) % 256);
        }
      }
      if (auto jpeg = qkl::JpegScaler::encode(tint, 0.8)) {
        storage->putObject(storageConfig.imageBucket, demoPictures[n], "image/jpeg", std::string(jpeg->begin(), jpeg->end()));
      }
    }
    // The reviewed homework's four paper photos, review/paper_0.jpg to paper_3.jpg: ruled pages
    // in portrait, each with its own tint and a column of answer boxes.
    for (int i = 0; i < 4; ++i) {
      qkl::RgbImage page;
      page.width = 600;
      page.height = 800;
      page.pixels.resize(static_cast<size_t>(page.width) * page.height * 3);
      for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
          const bool rule = y % 40 == 0 && y > 60;
          const bool box = x > 420 && x < 560 && (y % 160) > 90 && (y % 160) < 140 && (x == 421 || x == 559 || y % 160 == 91 || y % 160 == 139);
          uint8_t* pixel = &page.pixels[(static_cast<size_t>(y) * page.width + x) * 3];
          const uint8_t paper = static_cast<uint8_t>(246 - 6 * i);
          pixel[0] = rule || box ? 120 : paper;
          pixel[1] = rule || box ? 150 : static_cast<uint8_t>(paper - 4);
          pixel[2] = rule || box ? 200 : static_cast<uint8_t>(paper - 14 + 4 * i);
        }
      }
      if (auto jpeg = qkl::JpegScaler::encode(page, 0.8)) {
        storage->putObject(storageConfig.imageBucket, "review/paper_" + std::to_string(i) + ".jpg", "image/jpeg",
                           std::string(jpeg->begin(), jpeg->end()));
      }
    }
    // The behaviour marks' icons: a disc on white in the colour the browse screen's legend gives
    // its kind (1 "表扬" green, 2 "待改进" red, others "一般" grey); the "_op" ones, the record
    // screen's buttons, darker.
    for (const auto& [name, kind] : server.data().behaviourIcons()) {
      const int red = kind == 1 ? 0x3c : kind == 2 ? 0xe8 : 0xaa;
      const int green = kind == 1 ? 0xb3 : kind == 2 ? 0x4c : 0xaa;
      const int blue = kind == 1 ? 0x4a : kind == 2 ? 0x3d : 0xaa;
      const int shade = name.find("_op") != std::string::npos ? 40 : 0;
      qkl::RgbImage icon;
      icon.width = 48;
      icon.height = 48;
      icon.pixels.assign(static_cast<size_t>(icon.width) * icon.height * 3, 0xff);
      for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
          const int dx = 2 * x + 1 - icon.width;
          const int dy = 2 * y + 1 - icon.height;
          if (dx * dx + dy * dy > 44 * 44) continue;
          uint8_t* pixel = &icon.pixels[(static_cast<size_t>(y) * icon.width + x) * 3];
          pixel[0] = static_cast<uint8_t>(std::max(0, red - shade));
          pixel[1] = static_cast<uint8_t>(std::max(0, green - shade));
          pixel[2] = static_cast<uint8_t>(std::max(0, blue - shade));
        }
      }
      if (auto jpeg = qkl::JpegScaler::encode(icon, 0.9)) {
        storage->putObject(storageConfig.imageBucket, "demo/behaviour/" + name, "image/jpeg",
                           std::string(jpeg->begin(), jpeg->end()));
      }
    }
    // The chat administrator's avatar ("IMAdminAvatarURL" of the configuration): a blue disc.
    {
      qkl::RgbImage avatar;
      avatar.width = avatar.height = 120;
      avatar.pixels.assign(static_cast<size_t>(avatar.width) * avatar.height * 3, 255);
      for (int y = 0; y < avatar.height; ++y) {
        for (int x = 0; x < avatar.width; ++x) {
          const int dx = x - 60;
          const int dy = y - 60;
          if (dx * dx + dy * dy > 56 * 56) continue;
          uint8_t* pixel = &avatar.pixels[(static_cast<size_t>(y) * avatar.width + x) * 3];
          pixel[0] = 0x2a;
          pixel[1] = 0x82;
          pixel[2] = 0xe4;
        }
      }
      if (auto jpeg = qkl::JpegScaler::encode(avatar, 0.9)) {
        storage->putObject(storageConfig.avatarBucket, "admin.jpg", "image/jpeg", std::string(jpeg->begin(), jpeg->end()));
      }
    }
    const int bound = storage->listen(storagePort);
    if (bound == 0) return cannotListen("object storage", storagePort);
    std::cout << "object storage: http://127.0.0.1:" << bound << " (configured endpoint " << storageConfig.endpoint << ")"
              << std::endl;
  }

  // The push endpoint, on the port of the configured "PushServer" address (8083 without one).
  qkl::devserver::PushService push([&shell](int64_t userId, const nlohmann::json& count) {
    shell.setCount(userId, count["key"].get<std::string>(), count.value("type", 2),
                   count.contains("value") && count["value"].is_string() ? std::optional(count["value"].get<std::string>())
                                                                         : std::nullopt);
  });
  // The feedback service, standing in for the hosted one, shares the push endpoint's port (the
  // configured "FeedbackServer" names the same address).
  qkl::devserver::FeedbackService feedback;
  push.alsoServe([&feedback](httplib::Server& routes) { feedback.mount(routes); });
  const std::string pushAddress = configText("PushServer").value_or("http://127.0.0.1:8083");
  const int pushPort = portNumber(pushAddress.substr(pushAddress.rfind(':') + 1)).value_or(8083);
  if (push.listen(pushPort) == 0) return cannotListen("push endpoint", pushPort);
  std::cout << "push endpoint: http://127.0.0.1:" << push.port() << " (and the feedback service)" << std::endl;

  qkl::devserver::WebPageServer web;
  // The score report page reads the exam of the pupil of the message server's session.
  web.setScoreReportSource([&reports](const std::string& token, const std::string& userId, const std::string& examId) {
    return reports.scoreReportPage(token, userId, examId);
  });
  // The demo buy page opens the service for the user of the session that bought it.
  web.setPurchaseSink([&server, &notices, &homework, &reports](const std::string& token, const std::string& service) {
    return qkl::devserver::demoPurchase(server, token, service, {
        [&notices, &homework, &reports](int64_t userId) {
          notices.openService(userId);
          homework.openService(userId);
          reports.openService(userId);
        },
        [&homework](int64_t userId) { homework.setServiceState(userId, 2); }});
  });
  if (line->withWeb) {
    const int bound = web.listenHttps(line->cert, line->key, line->webPort);
    if (bound == 0) return cannotListen("web pages", line->webPort);
    std::cout << "web pages: https://127.0.0.1:" << bound << "/bridge.html" << std::endl;
  }

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (gStop == 0) pause();
  push.stop();
  server.stop();
  web.stop();
  if (storage) storage->stop();
  if (account) account->stop();
  return 0;
}
