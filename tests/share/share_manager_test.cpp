// What the share manager posts and the targets send, apart from the sheet.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "share/QKLCircleActivity.h"
#include "share/QKLClassCircleActivity.h"
#include "share/QKLQQActivity.h"
#include "share/QKLQzoneActivity.h"
#include "share/QKLShareManager.h"
#include "share/QKLWeChatActivity.h"

namespace qkl {
namespace {

// The share address already has a query, so the marker added on sharing must join with "&".
// Without a jump address or cover those fields are passed on as nullopt.
std::shared_ptr<QKLShare> item(std::optional<std::string> jumpUrl, std::optional<std::string> cover = std::nullopt) {
  auto share = std::make_shared<QKLShare>();
  share->setTitle(std::string("秋季运动会"));
  share->setSummary(std::string("周五上午九点"));
  share->setShareURL(std::string("https://m.school.example/act?id=7"));
  share->setJumpUrl(std::move(jumpUrl));
  share->setCoverURL(std::move(cover));
  return share;
}

class ShareManagerTest : public ::testing::Test {
 protected:
  // The tests in one process share this file name, so it is removed before each test; otherwise
  // recorded() would also return the lines of the test before.
  void SetUp() override {
    file_ = std::filesystem::temp_directory_path() / ("qkl_share_" + std::to_string(::getpid()) + ".jsonl");
    std::filesystem::remove(file_);
    // The notice callback holds a raw pointer to the fixture, so the SDK must not be used once the
    // test is over.
    sdk_ = std::make_shared<FileShareSDK>(file_, [this](const std::string& text) { notices_.push_back(text); });
  }
  // The shared instance is global and would keep the SDK, with its callback into this fixture,
  // alive into the next test.
  void TearDown() override {
    std::filesystem::remove(file_);
    QKLShareManager::setSharedInstance(nullptr);
  }
  // Both sources are optional: without them the manager works from the configured title, address,
  // text, picture and image host alone.
  std::shared_ptr<QKLShareManager> manager(QKLShareManager::OnlineParams online = nullptr,
                                           QKLShareManager::ImageFetch fetch = nullptr) {
    QKLShareManager::Defaults defaults{"家校通", "https://m.school.example/app", "下载家校通", "share_logo",
                                       "http://img.school.example/"};
    return std::make_shared<QKLShareManager>(sdk_, defaults, std::move(online), std::move(fetch));
  }
  // Reads one JSON object per line, in the order of the shares. A file that was never written
  // gives an empty list, while a broken line makes parse throw and fails the test.
  std::vector<nlohmann::json> recorded() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  std::filesystem::path file_;
  std::vector<std::string> notices_;
  std::shared_ptr<FileShareSDK> sdk_;
};

TEST_F(ShareManagerTest, TargetsRecordTheItemForTheirPlatform) {
  // The targets are built without a manager and find it through the shared instance, so it must be
  // set before any of them performs.
  QKLShareManager::setSharedInstance(manager());
  std::vector<std::shared_ptr<QKLSNSShareActivity>> targets = {
      std::make_shared<QKLWeChatActivity>(), std::make_shared<QKLCircleActivity>(), std::make_shared<QKLQQActivity>(),
      std::make_shared<QKLQzoneActivity>()};
  const std::vector<std::shared_ptr<qkl::ProtocolStruct>> items = {item(std::nullopt, "http://img.school.example/a")};
  int finished = 0;
  for (auto& target : targets) {
    target->prepareWithActivityItems(items);
    // Adds 1 for a finish reported as done and 0 otherwise, so four successes give exactly 4.
    target->setDidFinish([&](bool done) { finished += done; });
    target->performActivity();
  }
  EXPECT_EQ(finished, 4);
  // Nothing leaves this machine; the user is told so, naming the app that is missing.
  EXPECT_EQ(notices_, (std::vector<std::string>{"本机没有微信，分享内容已记录", "本机没有微信，分享内容已记录",
                                                "本机没有QQ，分享内容已记录", "本机没有QQ，分享内容已记录"}));
  const auto lines = recorded();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["platform"], "wxsession");
  EXPECT_EQ(lines[1]["platform"], "wxtimeline");
  EXPECT_EQ(lines[2]["platform"], "qq");
  EXPECT_EQ(lines[3]["platform"], "qzone");
  EXPECT_EQ(lines[0]["url"], "https://m.school.example/act?id=7&type=share");
  EXPECT_EQ(lines[0]["imageURL"], "http://img.school.example/a@250h_250w_1e_1c_1o_100Q_1x.jpg");
  EXPECT_EQ(lines[0]["title"], "秋季运动会");
}

TEST_F(ShareManagerTest, AddressesAndCovers) {
  // The marker starts a query with "?" when there is none and otherwise joins with "&". It goes in
  // front of a fragment, since text after "#" is not sent to a server.
  EXPECT_EQ(QKLShareManager::sharedURLOf("https://a.example/x"), "https://a.example/x?type=share");
  EXPECT_EQ(QKLShareManager::sharedURLOf("https://a.example/x?id=1#top"), "https://a.example/x?id=1&type=share#top");
  // Only a cover under the configured image host gets the size suffix, which that host's addresses
  // use; the one on cdn.example is left as it is.
  EXPECT_EQ(QKLShareManager::coverOf("http://img.school.example/p", "http://img.school.example/"),
            "http://img.school.example/p@250h_250w_1e_1c_1o_100Q_1x.jpg");
  EXPECT_EQ(QKLShareManager::coverOf("http://cdn.example/p", "http://img.school.example/"), "http://cdn.example/p");

  // Sharing straight through the manager needs no target and no shared instance; the platform name
  // is passed by hand.
  manager()->share(*item(std::nullopt), "qq");
  const auto lines = recorded();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["imageName"], "share_logo") << "no cover: the configured picture";
  EXPECT_FALSE(lines[0].contains("imageURL"));
}

TEST_F(ShareManagerTest, OnlineParametersReplaceOnlyWhatTheySet) {
  // Three situations in one table: a title that is set but empty, a text that is set, and an
  // address with no entry at all. Only the text may replace its configured value.
  std::map<std::string, std::string> online = {{"share_title", ""}, {"share_content", "新版本"},
                                               {"share_image_url", "http://img.school.example/new.png"}};
  // The fetch only parks its completion here, so the test decides when the picture load ends and
  // with what result.
  std::function<void(std::optional<std::string>)> pending;
  auto m = manager([&](const std::string& key) -> std::optional<std::string> {
    const auto found = online.find(key);
    return found == online.end() ? std::nullopt : std::optional(found->second);
  }, [&](const std::string&, std::function<void(std::optional<std::string>)> done) { pending = std::move(done); });
  m->updateParams();
  EXPECT_EQ(m->sharedTitle(), "家校通") << "an empty online title keeps the configured one";
  EXPECT_EQ(m->sharedUrl(), "https://m.school.example/app");
  EXPECT_EQ(m->sharedContent(), "新版本");
  ASSERT_TRUE(pending);
  // An empty result plays a failed load.
  pending(std::nullopt);
  EXPECT_EQ(m->sharedImage(), "share_logo") << "a picture that failed to load keeps the configured one";
  // A second update starts a new fetch and so puts a fresh completion into pending; this one is
  // answered with an address, which then becomes the shared picture.
  m->updateParams();
  pending("http://img.school.example/new.png");
  EXPECT_EQ(m->sharedImage(), "http://img.school.example/new.png");
  EXPECT_FALSE(m->canBeShared()) << "neither app on Linux";
}

TEST(ShareTargetsTest, ItemsAndTheClassCircleFeed) {
  // An empty list and an item that is not a share are both refused, so a target is offered only
  // when there is something it can send.
  EXPECT_FALSE(QKLSNSShareActivity::canPerformWithActivityItems({}));
  EXPECT_FALSE(QKLSNSShareActivity::canPerformWithActivityItems({std::make_shared<QKLLinkText>()}));
  EXPECT_TRUE(QKLSNSShareActivity::canPerformWithActivityItems({item(std::nullopt)}));

  struct Case {
    std::optional<std::string> jumpUrl;
    bool invitation;
  } cases[] = {
      {"qkl://activity?activityId=9", true}, {"qkl://activity", true},    {"qkl://news?id=1", false},
      {"https://m.school.example/", false},  {"QKL://Activity", false},   {std::nullopt, false},
      {"qkl://activity/extra", false},
  };
  for (const auto& c : cases) {
    const auto request = QKLClassCircleActivity::feedRequestFor(item(c.jumpUrl));
    EXPECT_EQ(request->feedType(), 1);
    ASSERT_TRUE(request->share());
    EXPECT_EQ(request->share()->title(), "秋季运动会");
    EXPECT_FALSE(request->photoListIsSet());
    // Every item is posted with its share, whatever the link; only an activity link adds the
    // invitation text, and the others leave the content null.
    EXPECT_EQ(request->content() != nullptr, c.invitation) << c.jumpUrl.value_or("(none)");
    if (c.invitation) {
      EXPECT_EQ(request->content()->text(), QKLClassCircleActivity::kInvitationText);
    }
  }
}

}  // namespace
}  // namespace qkl
