// The account screens' view models against scripted message-server replies: what each request
// carries, what a reply changes in the profile, the login history and the session, and what a
// reply that does not fit leaves alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "AccountCoreFixture.h"
#include "account/QKLBindMobileViewModel.h"
#include "account/QKLPersonRegisterViewModel.h"
#include "account/QKLSchoolRegisterViewModel.h"
#include "account/QKLUserMobileViewModel.h"
#include "account/SetPwdViewModel.h"
#include "account/SetUserImageViewModel.h"
#include "account/UpdatePwdViewModel.h"
#include "platform/Crypto.h"
#include "platform/LocalFeedbackClient.h"

namespace qkl::testing {
namespace {

// Adds two things to the core fixture: a count of user-data loads, and helpers that decrypt what a
// view model posted so a test can check its fields.
class AccountModelsTest : public AccountCoreFixture {
 protected:
  void SetUp() override {
    AccountCoreFixture::SetUp();
    // Each announcement of a user-data load raises the counter, which a test sets back to 0 before
    // the step it measures.
    loads_ = core_->login().loadUserData().signal().subscribeNext([this](const bool&) { ++loaded_; });
  }
  void TearDown() override {
    // The subscriber writes to this object, so it is cut off before the base class pumps the main
    // queue and destroys the core.
    loads_.dispose();
    AccountCoreFixture::TearDown();
  }

  // The request struct of the last post.
  template <class T>
  std::shared_ptr<T> lastSent() {
    // The posts are encrypted with the body key that the fixture put into the bundle, so the same
    // key opens them.
    const auto key = QKLMessageCipher::keyFromText(kBodyKey);
    // The signed-in user's configuration check may follow the request under test: skip it.
    QKLRequest envelope;
    const auto& requests = http_->requests();
    // Goes from the newest post back and stops at the first one that is not a configuration check;
    // an envelope without a header stops it too. With a login post followed by a check, the first
    // pass decodes the check and the second leaves the login in the envelope.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      envelope.decode(toString(*QKLMessageCipher::ECB3DESDecryptByKey(it->request.body, key)));
      if (!envelope.header() || envelope.header()->requestName() != "CheckConfigUpdateReq") break;
    }
    auto body = std::make_shared<T>();
    body->decode(envelope.body().value_or(""));
    return body;
  }

  template <class T>
  std::optional<Error> runAny(Signal<T> signal, std::function<void()> answer) {
    // The fixture's run takes only a Signal<bool>, so the value is dropped here; tests that use
    // this look at the error and at the state left behind.
    return run(signal.map([](const T&) { return true; }), std::move(answer));
  }

  // A signed-in user with `accountName` and `mobile`, and a second role of the account.
  void signedInUser(const std::string& accountName, const std::string& mobile) {
    // The session comes first, then the profile that belongs to it. The same user object is handed
    // to the role list, the login user and the history, while the second role exists so that tests
    // can see whether an edit reaches the account's other roles.
    signedInAs(20001);
    auto user = role(20001, 1, "王老师");
    user->setAccountName(accountName);
    user->setMobilePhone(mobile);
    auto other = role(20002, 0, "王老师");
    other->setAccountName(accountName);
    other->setMobilePhone(mobile);
    core_->profile().setRoleList(std::make_shared<QKLUserProfileManager::UserList>(QKLUserProfileManager::UserList{user, other}));
    core_->profile().setLoginUser(user);
    core_->login().setLoginHistorys({user});
  }

  Disposable loads_;
  int loaded_ = 0;
};

TEST_F(AccountModelsTest, RegistrationLoadsTheUserOnlyWhenTheReplyNamesTheUser) {
  struct Case {
    const char* name;
    int64_t loginUserId;
    bool signsIn;
  };
  // The reply's list holds only user 60001 in both cases, so 60001 is found and 99 is not.
  for (const Case& c : {Case{"names the user", 60001, true}, Case{"names no role of the list", 99, false}}) {
    SCOPED_TRACE(c.name);
    // The configuration check that followed the last sign-in fails, so no reply meant for a
    // request of this case goes to it.
    for (int i = 0; i < 10 && http_->pendingCount() > 0; ++i) {
      // Each pass answers one waiting post with HTTP 500 and lets the main queue handle it; ten
      // passes are the limit.
      http_->enqueue(FakeHttpClient::reply(500));
      main_->runUntilIdle();
    }
    // The first case leaves a login user and a load count behind, and the second case expects
    // neither.
    loaded_ = 0;
    core_->profile().setLoginUser(nullptr);
    QKLPersonRegisterViewModel model(core_->session(), core_->profile(), core_->login());
    // The reply's action id 77 has to be remembered by the model, because the registration below
    // must send it back together with the code.
    ASSERT_FALSE(runAny(model.fetchSMS("13912345678"), [&] { answerLast(0, QKLSendShortMsgRsp::initWithActionId(77)); }));
    EXPECT_EQ(lastSent<QKLSendShortMsgReq>()->type(), 1) << "a registration's code";

    auto reply = std::make_shared<QKLRegisterUserRsp>();
    // The body carries empty tokens; the session is granted through the header that
    // granting(60001) shapes.
    reply->setToken("");
    reply->setRefresh_token("");
    reply->setUserInfoList(std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>(1, role(60001, 7, "新同学")));
    reply->setLoginUserId(c.loginUserId);
    std::optional<Error> error = runAny(model.registerWithPhone("13912345678", "first123", "123456"),
                                        [&] { answerLast(0, reply, granting(60001)); });
    auto sent = lastSent<QKLRegisterUserReq>();
    EXPECT_EQ(sent->actionId(), 77);
    // The password travels as its MD5 hex digest, not as the typed text.
    EXPECT_EQ(sent->password(), md5Hex(std::string("first123")));
    if (c.signsIn) {
      EXPECT_FALSE(error);
      ASSERT_TRUE(core_->profile().loginUser());
      EXPECT_EQ(core_->profile().loginUser()->userId(), 60001);
      EXPECT_EQ(loaded_, 1);
      ASSERT_FALSE(core_->login().loginHistorys().empty());
      EXPECT_EQ(core_->login().loginHistorys().front()->userId(), 60001);
    } else {
      // The header granted a session for 60001 here as well, yet the sign-in must fail, because
      // the body's login user id 99 matches no role in the list.
      ASSERT_TRUE(error);
      EXPECT_EQ(error->code, QKLPersonRegisterViewModel::kNoLoginUserCode);
      EXPECT_EQ(error->reason, "未找到有效的登录用户");
      EXPECT_FALSE(core_->profile().loginUser());
      EXPECT_FALSE(core_->profile().roleList());
      EXPECT_EQ(loaded_, 0) << "no user data is loaded for a reply without the user";
    }
  }
}

TEST_F(AccountModelsTest, ANewNumberRenamesOnlyAnAccountNamedByItsNumber) {
  struct Case {
    const char* accountName;
    const char* expectedName;
  };
  // In the first case the account name equals the old number, so it follows the change to
  // 13700000001. In the second it is a chosen name and has to survive.
  for (const Case& c : {Case{"13800000001", "13700000001"}, Case{"teacher_wang", "teacher_wang"}}) {
    SCOPED_TRACE(c.accountName);
    signedInUser(c.accountName, "13800000001");
    int announced = 0;
    Disposable watch = core_->profile().updateChannel().followingTerminal().signal().subscribeNext(
        [&](const std::optional<bool>& v) { announced += v.value_or(false) ? 1 : 0; });
    // Drops whatever the subscription itself delivered, so only the announcement caused by the
    // change is counted.
    announced = 0;
    QKLBindMobileViewModel model(core_->session(), core_->profile(), core_->login());
    ASSERT_FALSE(runAny(model.ModifyUserMobile("13700000001", "123456"),
                        [&] { answerLast(0, std::make_shared<QKLModifyUserInfoRsp>()); }));
    auto sent = lastSent<QKLModifyUserInfoReq>();
    EXPECT_EQ(sent->modifyMask(), 32);
    EXPECT_TRUE(sent->isBind());
    EXPECT_EQ(sent->actionId(), 0) << "no code was asked for on this screen";
    // Both roles of the account get the new number, not just the one that is signed in.
    for (const auto& user : *core_->profile().roleList()) {
      EXPECT_EQ(user->mobilePhone(), "13700000001");
      EXPECT_EQ(user->accountName(), c.expectedName);
    }
    EXPECT_EQ(core_->login().loginHistorys().front()->accountName(), c.expectedName);
    // Two roles change, but the listeners are told once.
    EXPECT_EQ(announced, 1);
    // The listener refers to the counter of this loop pass, so it has to go before the pass ends.
    watch.dispose();
  }
}

TEST_F(AccountModelsTest, ANumberChangeSendsThePasswordDigestAndARefusalChangesNothing) {
  signedInUser("13800000001", "13800000001");
  QKLUserMobileViewModel model(core_->session(), core_->profile(), core_->login());
  // Any result code other than 0 would do as a refusal; the reply has no body, and the profile and
  // history must keep the old number.
  std::optional<Error> error = runAny(model.ModifyUserMobile("13700000001", "demo123", "1234", 88),
                                      [&] { answerLast(3104, nullptr); });
  ASSERT_TRUE(error);
  auto sent = lastSent<QKLModifyUserInfoReq>();
  EXPECT_EQ(sent->password(), md5Hex(std::string("demo123")));
  EXPECT_EQ(sent->actionId(), 88);
  // Passes when the flag is absent and also when it is present but false; only a set, true flag
  // fails.
  EXPECT_FALSE(sent->isBindIsSet() && sent->isBind());
  EXPECT_EQ(core_->profile().loginUser()->mobilePhone(), "13800000001");
  EXPECT_EQ(core_->login().loginHistorys().front()->accountName(), "13800000001");
}

TEST_F(AccountModelsTest, PasswordRequestsCarryDigestsAndAResetNeverAnEmptyOldPassword) {
  signedInAs(20001);
  UpdatePwdViewModel change(core_->session());
  ASSERT_FALSE(runAny(change.changePassword("old12345", "new12345"),
                      [&] { answerLast(0, std::make_shared<QKLChangeUserInfoRsp>()); }));
  auto changed = lastSent<QKLChangeUserInfoReq>();
  EXPECT_EQ(changed->type(), 1);
  EXPECT_EQ(changed->oldValue(), md5Hex(std::string("old12345")));
  EXPECT_EQ(changed->newValue(), md5Hex(std::string("new12345")));

  // An old password that was never given and one that is empty have to lead to the same request,
  // with the field left out entirely.
  for (const std::optional<std::string>& old : {std::optional<std::string>(), std::optional<std::string>("")}) {
    SetPwdViewModel reset(core_->session());
    reset.setOldPassword(old);
    reset.setAccount("user2");
    reset.setActionID(5);
    reset.setVerifyCode("654321");
    ASSERT_FALSE(runAny(reset.updatePassword("fresh123"), [&] { answerLast(0, std::make_shared<QKLChangeUserInfoRsp>()); }));
    auto sent = lastSent<QKLChangeUserInfoReq>();
    EXPECT_FALSE(sent->oldValueIsSet()) << "no digest of an empty password";
    EXPECT_EQ(sent->type(), 1) << "a password change unless a caller says otherwise";
    EXPECT_EQ(sent->userName(), "user2");
    EXPECT_EQ(sent->actionId(), 5);
    EXPECT_EQ(sent->content(), "654321");
  }
}

TEST_F(AccountModelsTest, ANewAvatarReachesTheProfileAndTheLoginHistory) {
  signedInUser("teacher_wang", "13800000001");
  SetUserImageViewModel model(core_->session(), core_->profile(), core_->login());
  ASSERT_FALSE(runAny(model.setAvatarWithURLString("http://cdn.test/a.jpg"),
                      [&] { answerLast(0, std::make_shared<QKLChangeUserInfoRsp>()); }));
  // An avatar change uses the same request as a password change and differs by type: 0 here, 1
  // there.
  EXPECT_EQ(lastSent<QKLChangeUserInfoReq>()->type(), 0);
  EXPECT_EQ(core_->profile().loginUser()->avatarURL(), "http://cdn.test/a.jpg");
  EXPECT_EQ(core_->login().loginHistorys().front()->avatarURL(), "http://cdn.test/a.jpg");

  // The refused second address must not replace the first one, so the profile still shows a.jpg.
  std::optional<Error> refused = runAny(model.setAvatarWithURLString("http://cdn.test/b.jpg"), [&] { answerLast(3101, nullptr); });
  ASSERT_TRUE(refused);
  EXPECT_EQ(core_->profile().loginUser()->avatarURL(), "http://cdn.test/a.jpg");
}

// Keeps each message and completes it before post returns. The outcome is whatever failure holds
// at that moment: empty for success, or an error that the test sets beforehand.
class ScriptedFeedback : public FeedbackClient {
 public:
  void post(const Message& message, Completion completion) override {
    posted.push_back(message);
    completion(failure);
  }
  std::vector<Message> posted;
  std::optional<Error> failure;
};

TEST_F(AccountModelsTest, ASchoolApplicationGoesToTheFeedbackServiceAsIndentedJson) {
  auto feedback = std::make_shared<ScriptedFeedback>();
  QKLSchoolRegisterViewModel model(feedback);
  std::optional<QKLSchoolRegisterViewModel::Form> sent;
  ASSERT_FALSE(run(model.requestRegisterWithSchoolName("阳光小学", "张校长", "01088886666", "学生|家长")
                       .map([&](const QKLSchoolRegisterViewModel::Form& form) {
                         // The map step doubles as a probe: it keeps the form the signal emits and
                         // turns it into the bool that run expects.
                         sent = form;
                         return true;
                       })));
  ASSERT_EQ(feedback->posted.size(), 1u);
  const std::string content = feedback->posted[0].at("content");
  // The line break and two spaces before the key exist only in indented output. Parsing would
  // accept compact JSON as well, so the layout is checked on the raw text.
  EXPECT_NE(content.find("\n  \"角色\": \"学生|家长\""), std::string::npos) << content;
  auto parsed = nlohmann::json::parse(content);
  EXPECT_EQ(parsed["学校名称"], "阳光小学");
  EXPECT_EQ(parsed["联系电话"], "01088886666");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->at("联系人"), "张校长");

  // The same model now meets a failing service, and the service's own reason has to come through
  // unchanged.
  feedback->failure = Error{kAppErrorDomain, -1, "反馈服务不可用", {}};
  std::optional<Error> error = run(model.requestRegisterWithSchoolName("阳光小学", "张校长", "1", "").map(
      [](const QKLSchoolRegisterViewModel::Form&) { return true; }));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, "反馈服务不可用");
}

TEST_F(AccountModelsTest, TheLocalFeedbackFileKeepsEveryMessageForItsOwnerOnly) {
  // The fixture creates only dir_, so the client has to make the "feedback" folder itself before
  // it can write.
  LocalFeedbackClient client(dir_ / "feedback" / "Feedback");
  std::vector<std::optional<Error>> results;
  client.post({{"content", "一"}}, [&](const std::optional<Error>& e) { results.push_back(e); });
  // The second message must be appended: the file is read back below as one JSON object per line,
  // in posting order.
  client.post({{"content", "二"}}, [&](const std::optional<Error>& e) { results.push_back(e); });
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0]);
  std::ifstream in(dir_ / "feedback" / "Feedback");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(nlohmann::json::parse(first)["content"], "一");
  EXPECT_EQ(nlohmann::json::parse(second)["content"], "二");
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "feedback" / "Feedback").c_str(), &info), 0);
  // The mask keeps the nine permission bits and drops the file type; 0600 means read and write for
  // the owner and nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600);

  // This path treats the regular file written above as a folder, so opening it fails whatever
  // rights the test runs with.
  LocalFeedbackClient unwritable(dir_ / "feedback" / "Feedback" / "inside-a-file");
  std::optional<Error> failure;
  unwritable.post({{"content", "三"}}, [&](const std::optional<Error>& e) { failure = e; });
  ASSERT_TRUE(failure) << "a message that cannot be kept is an error, not a success";
}

}  // namespace
}  // namespace qkl::testing
