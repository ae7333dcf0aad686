// The profile's view models against scripted message-server replies, with a recording window:
// which rows each role sees, what a tap asks for, what each change sends and announces, and the
// feedback conversation's rows and messages.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../account/AccountCoreFixture.h"
#include "ProfileTestUI.h"
#include "common/ProfileCountSource.h"
#include "config/InfoPlist.h"
#include "config/QKLConfigManager.h"
#include "foundation/ErrorReason.h"
#include "platform/FixedTextMeasurer.h"
#include "profile/QKLFeedbackViewModel.h"
#include "profile/QKLSettingViewModel.h"
#include "profile/QKLUserDetailViewModel.h"
#include "profile/QKLUserProfileForVisitorModel.h"
#include "profile/QKLUserProfileViewModel.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/news/NewsTypes.h"
#include "protocol/vq/VqTypes.h"
#include "storage/FakeKeyValueStore.h"
#include "transport/QKLMessageCipher.h"

namespace qkl::testing {
namespace {

// Reduces a section to its titles in order, so one comparison covers which rows there are and
// where they stand.
std::vector<std::string> titles(const ProfileSection& section) {
  std::vector<std::string> out;
  for (const auto& row : section.rows) out.push_back(row.content.title);
  return out;
}

std::shared_ptr<VQPlugin> plugin(const std::string& key, const std::string& title, const std::string& url) {
  auto entry = std::make_shared<VQPlugin>();
  entry->setKey(key);
  entry->setTitle(title);
  entry->setJumpUrl(url);
  return entry;
}

// A feedback client whose conversation the test writes; posts succeed or fail as told.
class ScriptedFeedback : public FeedbackClient {
 public:
  void post(const Message& message, Completion completion) override {
    // The message is recorded before the outcome is decided, so `posted` counts failed posts too.
    posted.push_back(message);
    // A successful post joins the conversation as the user's own entry, which is how the model
    // gets its new row; a failed one leaves the conversation as it was.
    if (!failPosts) entries.push_back({{"type", "user_reply"}, {"content", message.at("content")}});
    if (completion) completion(failPosts ? std::optional<Error>(errorWithCode(-1, std::string("反馈未能保存"))) : std::nullopt);
  }
  void updateContact(const Message& contact, Completion done) override {
    contacts.push_back(contact);
    if (done) done(std::nullopt);
  }
  std::vector<Entry> conversation() const override { return entries; }

  std::vector<Entry> entries;
  std::vector<Message> posted;
  std::vector<Message> contacts;
  bool failPosts = false;
};

// Gives each view model the account core of the base fixture, the recording window and callbacks
// that note their arguments in the fields below. A test signs in a role, sets those fields, builds
// a model from services(), acts on it and, where a request was sent, answers it as the server.
class ProfileModelsTest : public AccountCoreFixture {
 protected:
  void SetUp() override {
    AccountCoreFixture::SetUp();
    // The profile tab reads and stores its plug-in list in this database, so tests can fill it
    // before a model is built.
    core_->storage().setUserDB(FakeKeyValueStore::create("user"));
  }
  void TearDown() override {
    // The answers a test left hold the services, which hold this window.
    *ui_ = RecordingProfileUI();
    AccountCoreFixture::TearDown();
  }

  // The result points into the fixture and its callbacks capture `this`, so a model built from it
  // must not be used after the fixture is gone. The callbacks read their fields when called, so a
  // test may still change those after building the model.
  ProfileServices services() {
    ProfileServices s;
    s.session = &core_->session();
    s.profile = &core_->profile();
    s.login = &core_->login();
    s.storage = &core_->storage();
    s.config = &config_;
    s.roleSwitchChannel = &roleSwitch_;
    s.clearCount = [this](const std::string& key) {
      cleared_.push_back(key);
      // Noted among the opened pages as well, so one list shows whether a count was cleared before
      // or after its page opened.
      ui_->opened.push_back("clear:" + key);
    };
    s.feedback = feedback_;
    s.portalBanners = [this] { return banners_; };
    s.portalPicturesChanged = [this](const std::vector<std::string>& urls) { portalChanges_.push_back(urls); };
    s.clearVoiceCache = [this](std::function<void(bool)> done) {
      ++voiceClears_;
      done(voicesCleared_);
    };
    s.canBeShared = [this] { return canShare_; };
    s.statistic = [this](const std::string& id, const std::map<std::string, std::string>&) { events_.push_back(id); };
    s.measurer = std::make_shared<FixedTextMeasurer>(10, 20);
    s.screenWidth = 375;
    s.ui = ui_;
    return s;
  }

  // Returns the very record that is set as the login user, so a test can alter it later and see
  // what the models make of it. An empty mobile argument leaves the number untouched on the
  // record.
  std::shared_ptr<QKLUserInfo> signIn(int32_t kind, const std::string& mobile = "13800000000") {
    signedInAs(20001);
    auto user = role(20001, kind, "王老师", "班主任", "实验小学");
    if (!mobile.empty()) user->setMobilePhone(mobile);
    core_->profile().setLoginUser(user);
    return user;
  }

  // Waits for the request that the view model sent, then answers it.
  void answer(int32_t code, std::shared_ptr<ProtocolStruct> body) {
    // Sending may depend on work queued on the main queue, so the loop pumps it and sleeps by
    // turns until the request is there, for at most 200 rounds of about a millisecond.
    for (int i = 0; i < 200 && http_->pendingCount() == 0; ++i) {
      main_->runUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    answerLast(code, std::move(body));
    for (int i = 0; i < 200 && http_->pendingCount() > 0; ++i) {
      main_->runUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last request can finish after the final pump in the loop, so work queued by its reply
    // gets one more run here.
    main_->runUntilIdle();
  }

  // Pumps the main queue until `done` holds (replies come back through the HTTP client's thread).
  void pumpUntil(const std::function<bool()>& done) {
    // Gives up after 2000 rounds, about two seconds of sleep. The failed expectation is recorded,
    // but the test goes on with its next line.
    for (int i = 0; i < 2000 && !done(); ++i) {
      main_->runUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done());
  }

  template <class T>
  std::optional<Error> runAny(Signal<T> signal, std::function<void()> reply) {
    // Each value becomes true, so signals of any type fit one run(). The caller learns whether the
    // signal failed, not what it delivered.
    return run(signal.map([](const T&) { return true; }), std::move(reply));
  }

  template <class T>
  std::shared_ptr<T> lastSent() {
    // Undoes the packing of the newest request: its body is decrypted, decoded as a QKLRequest
    // envelope, and the envelope's own body is then decoded as T. Nothing here checks that T is
    // the type that was sent, so the caller must name the one belonging to the last request.
    const auto key = QKLMessageCipher::keyFromText(kBodyKey);
    QKLRequest envelope;
    envelope.decode(toString(*QKLMessageCipher::ECB3DESDecryptByKey(http_->requests().back().request.body, key)));
    auto body = std::make_shared<T>();
    body->decode(envelope.body().value_or(""));
    return body;
  }

  // Several tests expect these texts back: the about page starts from About, the invitation falls
  // back on the share texts and JumpUrl, and the greeting contains the contact lines. The group
  // number has nine digits in a row so that it could be mistaken for a phone number.
  QKLConfigManager config_{nlohmann::json{{"AppName", "家校通"},
                                          {"About", "https://about.example.com/about.html"},
                                          {"WeChat_publicNo", "微信公众号：jxt"},
                                          {"QQGroup", "QQ群：123456789"},
                                          {"ServiceTel", "400-820-8820"},
                                          {"ServiceTime", "9:00-18:00"},
                                          {"Share_title", "家校通"},
                                          {"Share_subtitle", "老师家长都在用"},
                                          {"JumpUrl", "https://example.com/app"}}};
  Channel<std::optional<bool>> roleSwitch_;
  // Cleared by assigning a fresh object to *ui_, never by replacing the pointer, because models
  // built earlier share this one.
  std::shared_ptr<RecordingProfileUI> ui_ = std::make_shared<RecordingProfileUI>();
  std::shared_ptr<ScriptedFeedback> feedback_ = std::make_shared<ScriptedFeedback>();
  std::vector<std::shared_ptr<QKLBanner>> banners_;
  std::vector<std::vector<std::string>> portalChanges_;
  std::vector<std::string> cleared_;
  std::vector<std::string> events_;
  int voiceClears_ = 0;
  bool voicesCleared_ = true;
  bool canShare_ = true;
};

// ----- Settings

TEST_F(ProfileModelsTest, SettingsShowThePortalRowToSchoolStaffOnly) {
  auto banner = std::make_shared<QKLBanner>();
  banner->setPicUrl("http://127.0.0.1:8082/image/portal.jpg");
  // portalPicture is compared for role 3 alone, since its portal row comes first in the table.
  struct Case {
    int32_t role;
    bool withBanner;
    std::vector<std::string> rows;
    std::optional<std::string> portalPicture;
  };
  const std::vector<std::string> common = {"修改密码", "清除缓存", "关于家校通", "当前版本号"};
  std::vector<std::string> staff = common;
  staff.insert(staff.begin(), "学校微门户主页");
  // Roles 0 and 1 have a banner here and still get no portal row, while role 3 keeps the row
  // without one: the role decides about the row, the banner only about its icon.
  for (const Case& c : {Case{1, true, common, {}}, Case{0, true, common, {}}, Case{7, false, common, {}},
                        Case{3, true, staff, banner->picUrl()}, Case{3, false, staff, std::nullopt}}) {
    SCOPED_TRACE(c.role);
    signIn(c.role);
    banners_ = c.withBanner ? std::vector<std::shared_ptr<QKLBanner>>{banner} : std::vector<std::shared_ptr<QKLBanner>>{};
    QKLSettingViewModel model(services());
    model.buildLayoutStorage();
    ASSERT_EQ(model.table().sections.size(), 1u);
    EXPECT_EQ(titles(model.table().sections[0]), c.rows);
    if (c.role == 3) {
      EXPECT_EQ(model.table().sections[0].rows[0].content.iconUrl, c.portalPicture);
    }
    const ProfileRow* version = model.table().rowTitled("当前版本号");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->content.detail, InfoPlist::fullVersion());
    EXPECT_FALSE(version->action) << "the version row cannot be tapped";
  }
}

TEST_F(ProfileModelsTest, ClearingTheCachesSaysDoneOnlyOnceBothAreGone) {
  struct Case {
    const char* name;
    int chosen;  // -1: the sheet is cancelled
    std::optional<Error> imageError;
    bool voicesCleared;
    int voiceClears;
    std::vector<std::string> overlay;
  };
  const Error failure = errorWithCode(-1, std::string("图片缓存未能清除"));
  // The pictures go first. If they fail, the voices are not tried, so voiceClears stays 0, and the
  // reason of the picture error is shown. If the voices fail afterwards, the error is the sole
  // message, although the pictures are already gone.
  for (const Case& c : {Case{"cancelled", -1, std::nullopt, true, 0, {}},
                        Case{"both cleared", 0, std::nullopt, true, 1, {"success:清除完成"}},
                        Case{"images stay", 0, failure, true, 0, {"error:图片缓存未能清除"}},
                        Case{"voices stay", 0, std::nullopt, false, 1, {"error:语音缓存未能清除"}}}) {
    SCOPED_TRACE(c.name);
    signIn(1);
    *ui_ = RecordingProfileUI();
    ui_->imageCacheError = c.imageError;
    voicesCleared_ = c.voicesCleared;
    // This counter lives in the fixture and would carry over to the next case, whereas the
    // window's counters are reset by the fresh object above.
    voiceClears_ = 0;
    QKLSettingViewModel model(services());
    model.buildLayoutStorage();
    ASSERT_TRUE(model.selectTitled("清除缓存"));
    ASSERT_EQ(ui_->sheets.size(), 1u);
    EXPECT_EQ(ui_->sheets[0][0].title, "确定清除缓存");
    EXPECT_TRUE(ui_->sheets[0][0].destructive);
    // Cancelling is played by not calling the callback at all, so neither cache may be touched and
    // no message shown.
    if (c.chosen >= 0) ui_->sheetChosen(c.chosen);
    EXPECT_EQ(ui_->imageCacheClears, c.chosen >= 0 ? 1 : 0);
    EXPECT_EQ(voiceClears_, c.voiceClears);
    EXPECT_EQ(ui_->overlay, c.overlay);
  }
}

TEST_F(ProfileModelsTest, TheAboutPageCarriesTheClientIdentity) {
  signIn(1);
  QKLSettingViewModel model(services());
  model.buildLayoutStorage();
  ASSERT_TRUE(model.selectTitled("关于家校通"));
  ASSERT_EQ(ui_->opened.size(), 1u);
  // The client's identity is appended to the configured address as the query parameter `qua`.
  EXPECT_EQ(ui_->opened[0], "web:https://about.example.com/about.html?qua=" + InfoPlist::qua());
  EXPECT_EQ(ui_->lastWebType, 2);
  EXPECT_EQ(events_, std::vector<std::string>{"40000_05"});
}

TEST_F(ProfileModelsTest, APortalPostChangesTheBannersOnlyOnItsReply) {
  signIn(3);
  QKLSettingViewModel model(services());
  // The refusal comes first and the same model posts again afterwards, so a refused post must not
  // block a later one.
  for (bool refused : {true, false}) {
    SCOPED_TRACE(refused);
    portalChanges_.clear();
    std::optional<Error> error = runAny(model.postPortalBannersWithPhotoUrls({"http://s/a.jpg", "http://s/b.jpg"}), [&] {
      // The reply body is the same in both passes; the code alone tells success from refusal.
      answer(refused ? 5001 : 0, std::make_shared<QKLPostSchoolBackgroundImgRsp>());
    });
    auto sent = lastSent<QKLPostSchoolBackgroundImgReq>();
    ASSERT_TRUE(sent->urlList());
    EXPECT_EQ(*sent->urlList(), (std::vector<std::string>{"http://s/a.jpg", "http://s/b.jpg"}));
    EXPECT_EQ(error.has_value(), refused);
    EXPECT_EQ(portalChanges_.size(), refused ? 0u : 1u) << "a refused post changes no banner";
  }
}

// ----- Feedback

TEST_F(ProfileModelsTest, AnEmptyConversationShowsTheGreetingWithoutTheGroupNumberAsAPhone) {
  signIn(1);
  QKLFeedbackViewModel model(services());
  // Work that the constructor left on the main queue is finished before the rows are read.
  main_->runUntilIdle();
  ASSERT_EQ(model.cellCount(), 1);
  const ChatDataModel& greeting = model.dataSource()->front();
  EXPECT_EQ(greeting.cellIdentifier, ChatDataModel::kOther);
  EXPECT_EQ(greeting.name, "家校通小秘书");
  EXPECT_NE(greeting.content.text.find("微信公众号：jxtQQ群：123456789\n客服电话：400-820-8820"), std::string::npos);
  bool phone = false;
  // Every link is checked for the group number, and at least one must call the service number,
  // whose hyphens may be kept or dropped in the link.
  for (const LabelLink& link : greeting.contentLinks) {
    EXPECT_EQ(link.target->find("123456789"), std::string::npos) << "the group number is no phone to call";
    phone = phone || link.target == std::optional<std::string>("telprompt://400-820-8820") ||
            link.target == std::optional<std::string>("telprompt://4008208820");
  }
  EXPECT_TRUE(phone) << "the service number stays tappable";
  FixedTextMeasurer measurer(10, 20);
  // The text wraps at 375 - 115 = 260 points. If it took 5 lines, the measurer would give 100, and
  // the cell would be 100 + 6 * 4 + 50 = 174 high, since five lines have four gaps.
  const double fitted = measurer.sizeOfText(greeting.content.text, Font{"", greeting.content.style.fontSize, false}, 375 - 115).height;
  // The bubble's lines are 6 points apart; the frame around the text takes 50.
  EXPECT_DOUBLE_EQ(greeting.cellHeight, fitted + 6 * (fitted / 20 - 1) + 50);
  // Building the model sends one contact update by itself. The signed-in user has a mobile number
  // too, so its absence shows that it was left out on purpose.
  ASSERT_EQ(feedback_->contacts.size(), 1u);
  EXPECT_EQ(feedback_->contacts[0], (FeedbackClient::Message{{"name", "王老师"}})) << "the nickname alone";
}

TEST_F(ProfileModelsTest, EachUserSeesHisOwnMessagesAndEveryReply) {
  signIn(1);
  auto mine = nlohmann::json{{"content", "  我的问题 "}, {"userId", 20001}}.dump();
  auto other = nlohmann::json{{"content", "别人的问题"}, {"userId", 20002}}.dump();
  auto anonymous = nlohmann::json{{"content", "没有用户"}}.dump();
  // Six entries give three rows after the greeting. Kept are the user's own message, the
  // developer's reply and the text that is not JSON. Dropped are the message with another user's
  // id, the JSON message without any id, and the entry without content.
  feedback_->entries = {{{"type", "user_reply"}, {"content", mine}},
                        {{"type", "user_reply"}, {"content", other}},
                        {{"type", "user_reply"}, {"content", anonymous}},
                        {{"type", "dev_reply"}, {"content", "您好，已收到"}},
                        {{"type", "user_reply"}, {"content", "旧版的纯文本"}},
                        {{"type", "user_reply"}}};
  QKLFeedbackViewModel model(services());
  main_->runUntilIdle();
  ASSERT_EQ(model.cellCount(), 4);
  const auto& rows = *model.dataSource();
  // The blanks around the stored text are trimmed for display.
  EXPECT_EQ(rows[1].content.text, "我的问题");
  EXPECT_EQ(rows[1].cellIdentifier, ChatDataModel::kMine);
  // The user's own rows carry the nickname followed directly by the role's name.
  EXPECT_EQ(rows[1].name, "王老师班主任");
  EXPECT_EQ(rows[2].content.text, "您好，已收到");
  EXPECT_EQ(rows[2].name, "家校通小秘书");
  EXPECT_FALSE(rows[2].avatarUrl);
  EXPECT_EQ(rows[3].content.text, "旧版的纯文本");
  // Index 99 lies past the four rows and gives height 0 instead of a read beyond the list.
  EXPECT_DOUBLE_EQ(model.cellHeightForIndexPath(99), 0);
}

TEST_F(ProfileModelsTest, APostedMessageCarriesNoNumberAccountOrAddress) {
  struct Case {
    int32_t role;
    bool hasRole;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(c.role);
    auto user = signIn(c.role);
    // The record now has an account name as well as a mobile number, so their keys are missing
    // because the message omits them and not for want of a value.
    user->setAccountName("13800000000");
    const nlohmann::json message = nlohmann::json::parse(QKLFeedbackViewModel::messageText("登录不了", user.get()));
    EXPECT_EQ(message["content"], "登录不了");
    EXPECT_EQ(message["userId"], 20001);
    EXPECT_EQ(message["nickName"], "王老师");
    EXPECT_EQ(message["qua"], InfoPlist::qua());
    EXPECT_EQ(message.contains("role"), c.hasRole) << "a parent (role 0) sends no role";
    for (const char* secret : {"mobilePhone", "accountName", "accountId", "serverAddress"}) {
      EXPECT_FALSE(message.contains(secret)) << secret;
    }
  }
}

TEST_F(ProfileModelsTest, AFailedPostIsReportedAndTheConversationStays) {
  signIn(1);
  QKLFeedbackViewModel model(services());
  main_->runUntilIdle();
  for (bool fail : {true, false}) {
    SCOPED_TRACE(fail);
    feedback_->failPosts = fail;
    // The outer optional tells whether the completion ran at all, the inner one whether it brought
    // an error.
    std::optional<std::optional<Error>> outcome;
    model.postFeedback("打不开相册", [&](const std::optional<Error>& error) { outcome = error; });
    main_->runUntilIdle();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->has_value(), fail);
    // The greeting is the one row after the failure; the successful post adds the second.
    EXPECT_EQ(model.cellCount(), fail ? 1 : 2);
  }
  model.postFeedback("", [&](const std::optional<Error>&) { ADD_FAILURE() << "an empty text is not posted"; });
  // The two posts are those of the loop, the failed one included; the empty text did not reach the
  // client.
  EXPECT_EQ(feedback_->posted.size(), 2u);
}

// ----- Profile tab

TEST_F(ProfileModelsTest, TheProfileTabHasTheRowsOfTheRole) {
  struct Case {
    int32_t role;
    bool plugins;
    bool share;
    std::vector<std::vector<std::string>> sections;
  };
  const std::vector<std::string> last = {"设置", "产品意见反馈", "邀请家长/老师使用"};
  // Sharing switched off removes the invitation, shown with role 2. A stored plug-in gets a
  // section of its own before the last one, and roles 1 and 3 have a second row beside the album.
  for (const Case& c : {Case{0, false, true, {{"王老师"}, {"相册"}, last}},
                        Case{2, false, false, {{"王老师"}, {"相册"}, {"设置", "产品意见反馈"}}},
                        Case{1, true, true, {{"王老师"}, {"相册", "园丁花园"}, {"成长档案"}, last}},
                        Case{3, false, true, {{"王老师"}, {"相册", "园丁花园"}, last}}}) {
    SCOPED_TRACE(c.role);
    signIn(c.role);
    canShare_ = c.share;
    // The database lasts through the whole loop, so without this the plug-in stored for role 1
    // would still be there for role 3.
    core_->storage().userDB()->remove(QKLUserProfileViewModel::kPluginStoreKey);
    if (c.plugins) {
      core_->storage().userDB()->put(QKLUserProfileViewModel::kPluginStoreKey,
                                     std::vector<std::shared_ptr<VQPlugin>>{plugin("profile.growth", "成长档案", "https://e.com/g")});
    }
    QKLUserProfileViewModel model(services());
    model.buildLayoutStorage();
    std::vector<std::vector<std::string>> shown;
    for (const auto& section : model.table().sections) shown.push_back(titles(section));
    EXPECT_EQ(shown, c.sections);
  }
}

TEST_F(ProfileModelsTest, TheHeaderWarnsUntilAMobileNumberIsBound) {
  // The right side of the header changes as a whole: title, colour and icon must all switch from
  // the warning to the edit state once a number is there.
  for (const std::string mobile : {"", "13800000000"}) {
    SCOPED_TRACE(mobile);
    signIn(1, mobile);
    QKLUserProfileViewModel model(services());
    model.buildLayoutStorage();
    const ProfileRowContent& header = model.table().sections[0].rows[0].content;
    EXPECT_EQ(header.rightTitle, mobile.empty() ? "绑定手机号" : "");
    EXPECT_EQ(header.rightTitleColor, mobile.empty() ? "#F65136" : "#337FA6");
    EXPECT_EQ(header.rightIcon, mobile.empty() ? "icon_warning" : "icon_edit");
    EXPECT_TRUE(header.hideAccessory);
    EXPECT_EQ(header.role, std::optional<std::string>("班主任"));
  }
}

TEST_F(ProfileModelsTest, PluginsAreAskedOncePerUserAndAgainAfterAFailure) {
  signIn(1);
  QKLUserProfileViewModel model(services());
  model.buildLayoutStorage();
  auto reply = std::make_shared<VQGetUserProfilePluginListRsp>();
  reply->setPluginList(std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>(
      1, plugin("profile.growth", "成长档案", "https://e.com/g")));

  // Requests are counted from here, so any sent while signing in or building the model do not
  // matter.
  const size_t before = http_->requests().size();
  model.setActive(true);
  // The uid marks the user whose plug-ins were asked for. It is set as soon as the request goes
  // out, and the failure below puts it back to 0, which is what allows another attempt.
  EXPECT_EQ(model.uid(), 20001);
  answer(5000, nullptr);
  pumpUntil([&] { return model.uid() == 0; });  // a failed request is asked again
  EXPECT_EQ(http_->requests().size(), before + 1);
  // The failure by itself sent nothing new, as the count above shows; leaving the tab and coming
  // back triggers the second request.
  model.setActive(false);
  model.setActive(true);
  answer(0, reply);
  // The fourth section is the plug-in's, so waiting for it shows that the table was rebuilt from
  // the reply without another call from the test.
  pumpUntil([&] { return model.table().sections.size() == 4u; });  // the reply's completion rebuilds
  EXPECT_EQ(http_->requests().size(), before + 2);
  EXPECT_TRUE(core_->storage().userDB()->get<std::vector<std::shared_ptr<VQPlugin>>>(QKLUserProfileViewModel::kPluginStoreKey));
  model.setActive(false);
  model.setActive(true);
  main_->runUntilIdle();
  // After a success the uid stays set, so a further activation finds the user already served and
  // the count remains at two.
  EXPECT_EQ(http_->requests().size(), before + 2) << "once per user";
}

TEST_F(ProfileModelsTest, TappingABadgedRowClearsItsCountBeforeItOpens) {
  signIn(1);
  core_->storage().userDB()->put(QKLUserProfileViewModel::kPluginStoreKey,
                                 std::vector<std::shared_ptr<VQPlugin>>{plugin("profile.growth", "成长档案", "https://e.com/g"),
                                                                        plugin("profile.local", "本地", "file:///etc/passwd")});
  QKLUserProfileViewModel model(services());
  model.buildLayoutStorage();
  // The web plug-in gives two entries in the list, the count cleared and then the page. The one
  // with a file address gives the first entry alone: its count is cleared although nothing opens.
  // The feedback row clears a count under a key of its own.
  ASSERT_TRUE(model.selectTitled("成长档案"));
  ASSERT_TRUE(model.selectTitled("本地"));
  ASSERT_TRUE(model.selectTitled("产品意见反馈"));
  EXPECT_EQ(ui_->opened, (std::vector<std::string>{"clear:profile.growth", "web:https://e.com/g", "clear:profile.local",
                                                   "clear:profile.feedbackReply", "QKLFeedbackViewController"}))
      << "a page that is not on the web does not open";
}

TEST_F(ProfileModelsTest, TheInvitationTakesTheOnlineParametersPresent) {
  signIn(1);
  ProfileServices s = services();
  // Only the title is answered online. The summary and the address must therefore come from the
  // configuration, each value falling back separately, and the cover, for which neither source has
  // anything, stays unset.
  s.shareParameter = [](const std::string& name) -> std::optional<std::string> {
    if (name == "share_title") return "在线标题";
    return std::nullopt;
  };
  QKLUserProfileViewModel model(s);
  model.buildLayoutStorage();
  ASSERT_TRUE(model.selectTitled("邀请家长/老师使用"));
  ASSERT_EQ(ui_->shared.size(), 1u);
  EXPECT_EQ(ui_->shared[0].title, "在线标题");
  EXPECT_EQ(ui_->shared[0].summary, "老师家长都在用");
  EXPECT_EQ(ui_->shared[0].shareURL, "https://example.com/app");
  EXPECT_FALSE(ui_->shared[0].coverURL);
}

TEST_F(ProfileModelsTest, TheTabsRebuildOnProfileUpdatesAndCompletedSwitchesOnly) {
  auto user = signIn(7);
  core_->profile().updateChannel().leadingTerminal().sendNext(true);  // before the tab: not replayed
  QKLUserProfileForVisitorModel model(services());
  int built = 0;
  Disposable watch = model.storageValues().skip(1).subscribeNext([&](const auto&) { ++built; });
  EXPECT_EQ(built, 0);
  model.buildLayoutStorage();
  // The table was built with the old name, so the new one can appear at the end only if the table
  // is built again from the changed record.
  user->setNickName("赵同学");
  core_->profile().updateChannel().leadingTerminal().sendNext(true);
  roleSwitch_.leadingTerminal().sendNext(false);
  EXPECT_EQ(built, 2);
  EXPECT_EQ(model.table().sections[0].rows[0].content.title, "赵同学");
  // The callback counts into a local variable by reference, so it is ended before that variable
  // goes away.
  watch.dispose();
}

TEST_F(ProfileModelsTest, TheVisitorTabHasTwoSectionsAndTheSettingsRows) {
  for (bool share : {true, false}) {
    SCOPED_TRACE(share);
    signIn(7);
    canShare_ = share;
    QKLUserProfileForVisitorModel model(services());
    model.buildLayoutStorage();
    ASSERT_EQ(model.table().sections.size(), 2u);
    std::vector<std::string> rows = {"修改密码", "清除缓存", "关于家校通", "产品意见反馈"};
    if (share) rows.push_back("邀请家长/老师使用");
    EXPECT_EQ(titles(model.table().sections[1]), rows);
    // Unlike the header on the other profile tab, which hides its accessory, this one shows it.
    EXPECT_TRUE(model.table().sections[0].rows[0].action) << "the header shows the disclosure arrow";
    EXPECT_FALSE(model.table().sections[0].rows[0].content.hideAccessory);
  }
  *ui_ = RecordingProfileUI();
  QKLUserProfileForVisitorModel model(services());
  model.buildLayoutStorage();
  // The entry has the same title as the one in the settings, but success is announced here once
  // the pictures are cleared, without waiting for the voices.
  model.selectTitled("清除缓存");
  ui_->sheetChosen(0);
  EXPECT_EQ(voiceClears_, 0) << "the visitor's entry clears the pictures only";
  EXPECT_EQ(ui_->overlay, std::vector<std::string>{"success:清除完成"});
}

// ----- Own details

TEST_F(ProfileModelsTest, TheOwnDetailsHaveTheRowsOfTheRole) {
  struct Case {
    int32_t role;
    std::vector<std::vector<std::string>> sections;
  };
  // Roles differ in grouping as well as in rows: role 0 has the account rows in the picture's
  // section, the other roles listed keep the picture alone. Role 7 has a third section that is
  // present but empty, and role 5 has no sections at all, yet still the sign-out footer.
  for (const Case& c : {Case{0, {{"头像", "帐号", "已绑定手机号"}, {"姓名", "性别", "生日", "学校", "班级"}}},
                        Case{1, {{"头像"}, {"帐号", "已绑定手机号", "姓名", "性别"}, {"学校", "班级"}}},
                        Case{3, {{"头像"}, {"帐号", "已绑定手机号", "姓名", "性别"}, {"职务"}}},
                        Case{7, {{"头像"}, {"帐号", "已绑定手机号", "姓名"}, {}}},
                        Case{2, {{"头像"}, {"帐号", "已绑定手机号", "姓名", "性别", "生日", "学校", "班级"}, {"家长手机号"}}},
                        Case{5, {}}}) {
    SCOPED_TRACE(c.role);
    auto user = signIn(c.role);
    user->setGender(2);  // not set
    QKLUserDetailViewModel model(services());
    model.setUserInfo(user);
    model.buildLayoutStorage();
    std::vector<std::vector<std::string>> shown;
    for (const auto& section : model.table().sections) shown.push_back(titles(section));
    EXPECT_EQ(shown, c.sections);
    EXPECT_EQ(model.table().footerHeight, 71) << "the sign-out footer is always there";
    if (c.role == 2) {
      const ProfileRow* gender = model.table().rowTitled("性别");
      EXPECT_FALSE(gender->action) << "a pupil's gender is read-only";
      // Gender 2 is displayed as the prompt to set it rather than as a value.
      EXPECT_EQ(gender->content.detail, std::optional<std::string>("点击设置性别"));
      EXPECT_EQ(model.table().rowTitled("生日")->content.detail, std::optional<std::string>(""));
    }
  }
}

TEST_F(ProfileModelsTest, ClassNamesSplitAtCommasAndBlanks) {
  // `stored` is the text left in the user's record after the table was built, because building
  // trims it in place.
  struct Case {
    std::string classNames;
    std::optional<std::string> detail;
    bool tappable;
    std::string stored;
  };
  // Two names leave the detail empty and make the row tappable, whether a blank or a comma parts
  // them. One name is shown directly and needs no tap, and an empty text has nothing to open. The
  // blanks at both ends of the first case are gone from the record, while separators stay as they
  // were.
  for (const Case& c : {Case{" 一年级1班 二年级2班 ", "", true, "一年级1班 二年级2班"},
                        Case{"一年级1班,二年级2班", "", true, "一年级1班,二年级2班"},
                        Case{"三年级1班", "三年级1班", false, "三年级1班"},
                        Case{"", "", false, ""}}) {
    SCOPED_TRACE(c.classNames);
    auto user = signIn(1);
    user->setClassNames(c.classNames);
    QKLUserDetailViewModel model(services());
    model.setUserInfo(user);
    model.buildLayoutStorage();
    const ProfileRow* row = model.table().rowTitled("班级");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->content.detail, c.detail);
    EXPECT_EQ(static_cast<bool>(row->action), c.tappable);
    EXPECT_EQ(user->classNames().value_or(""), c.stored);
  }
}

TEST_F(ProfileModelsTest, GenderAndBirthdayChangesSendTheirMasksAndAnnounce) {
  auto user = signIn(0);
  QKLUserDetailViewModel model(services());
  model.setUserInfo(user);
  model.buildLayoutStorage();
  int announced = 0;
  // Only true counts as an announcement; false or an empty value adds nothing.
  Disposable watch = core_->profile().updateChannel().followingTerminal().signal().subscribeNext(
      [&](const std::optional<bool>& value) { announced += value.value_or(false) ? 1 : 0; });

  ASSERT_TRUE(model.selectTitled("性别"));
  ASSERT_EQ(ui_->sheets.back().size(), 2u);
  // The second button sends gender 1. The record, the row and the announcement are checked after
  // the reply, since the change takes effect when the server accepts it.
  ui_->sheetChosen(1);
  answer(0, std::make_shared<QKLModifyUserInfoRsp>());
  pumpUntil([&] { return announced == 1; });
  // The mask tells the server which field of the request to take over: 16 goes with the gender
  // here, and 8 with the birthday below.
  EXPECT_EQ(lastSent<QKLModifyUserInfoReq>()->modifyMask(), 16);
  EXPECT_EQ(lastSent<QKLModifyUserInfoReq>()->gender(), 1);
  EXPECT_EQ(user->gender(), 1);
  EXPECT_EQ(model.table().rowTitled("性别")->content.detail, std::optional<std::string>("女"));

  ASSERT_TRUE(model.selectTitled("生日"));
  ASSERT_TRUE(ui_->datePicked);
  ui_->datePicked("2010-03-05");
  answer(0, std::make_shared<QKLModifyUserInfoRsp>());
  pumpUntil([&] { return announced == 2; });
  EXPECT_EQ(lastSent<QKLModifyUserInfoReq>()->modifyMask(), 8);
  EXPECT_EQ(lastSent<QKLModifyUserInfoReq>()->birthday(), std::optional<std::string>("2010-03-05"));
  EXPECT_EQ(announced, 2);

  ASSERT_TRUE(model.selectTitled("性别"));
  // The first button is chosen while the record holds 1. As the server answers with an error code,
  // the gender must still be 1 afterwards and the announcements must stay at two.
  ui_->sheetChosen(0);
  answer(10401, nullptr);
  pumpUntil([&] { return ui_->overlay.back().rfind("error:", 0) == 0; });
  EXPECT_EQ(user->gender(), 1) << "a refused change leaves the record";
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(ui_->overlay.back().rfind("error:", 0), 0u);
  watch.dispose();
}

TEST_F(ProfileModelsTest, AnAvatarChangeReachesTheStoredBook) {
  auto user = signIn(1);
  user->setAvatarURL("http://s/old.jpg");
  // Collects what the address book is told, so a missing, repeated or wrongly addressed update
  // would show in one comparison.
  std::vector<std::pair<int64_t, std::string>> book;
  ProfileServices s = services();
  s.addressBookAvatarChanged = [&](int64_t id, const std::string& url) { book.emplace_back(id, url); };
  QKLUserDetailViewModel model(s);
  model.setUserInfo(user);
  // runAny returns the error, so false means that the change was accepted.
  ASSERT_FALSE(runAny(model.updateUserAvatar("http://s/new.jpg"), [&] { answer(0, std::make_shared<QKLChangeUserInfoRsp>()); }));
  auto sent = lastSent<QKLChangeUserInfoReq>();
  EXPECT_EQ(sent->type(), 0);
  // The request carries the old address too, so it has to be built before the record takes the new
  // one.
  EXPECT_EQ(sent->oldValue(), std::optional<std::string>("http://s/old.jpg"));
  EXPECT_EQ(user->avatarURL(), std::optional<std::string>("http://s/new.jpg"));
  EXPECT_EQ(book, (std::vector<std::pair<int64_t, std::string>>{{20001, "http://s/new.jpg"}}));
}

TEST_F(ProfileModelsTest, SignOutRecordsSignsOutAndShowsTheSignIn) {
  auto user = signIn(1);
  // Both channels write into one list, which makes the order between them visible: cleaning is
  // signalled first, with NO, and the change to the sign-in screen follows with YES.
  std::vector<std::string> steps;
  Disposable clean = core_->login().cleanUserData().signal().subscribeNext(
      [&](const bool& value) { steps.push_back(std::string("clean:") + (value ? "YES" : "NO")); });
  Disposable exchange = core_->login().exchangeUI().signal().subscribeNext(
      [&](const bool& value) { steps.push_back(std::string("exchange:") + (value ? "YES" : "NO")); });
  QKLUserDetailViewModel model(services());
  model.setUserInfo(user);
  model.buildLayoutStorage();
  // The footer's block hands the window the button's tap.
  ASSERT_TRUE(model.storage()->tableFooter());
  // A null widget will do, because the recording window ignores it and keeps only the tap.
  model.storage()->tableFooter()->configFooter(nullptr);
  ASSERT_TRUE(ui_->logoutTap);
  ui_->logoutTap(nullptr);
  ASSERT_EQ(ui_->sheets.back()[0].title, "退出登录");
  EXPECT_TRUE(steps.empty()) << "nothing before the sheet's choice";
  // Confirming the sheet records the event, cleans and switches the screen; up to this point the
  // tap has changed nothing.
  ui_->sheetChosen(0);
  EXPECT_EQ(events_, std::vector<std::string>{"40100_04"});
  EXPECT_EQ(steps, (std::vector<std::string>{"clean:NO", "exchange:YES"}));
  // The login service is not owned by this test body, while the callbacks write into its local
  // list, so both subscriptions end here.
  clean.dispose();
  exchange.dispose();
}

}  // namespace
}  // namespace qkl::testing
