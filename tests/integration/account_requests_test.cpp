// The message server's account requests against the development server: codes and their limits,
// registration, numbers, names, avatars and passwords, and what the next sign-in shows of them.
#include <gtest/gtest.h>

#include "AccountServerFixture.h"
#include "platform/Crypto.h"

namespace qkl::testing {
namespace {

using qkl::devserver::ProfileService;

// Helpers that build account requests and send them through the client core. Refusals come back as
// error codes in the Outcome, which the tests compare with the service's constants.
class AccountRequestsTest : public AccountServerFixture {
 protected:
  // A code of `type` to `phone`; its action id (0 on failure).
  int64_t sendCode(const std::string& phone, int32_t type) {
    Outcome sent = send(QKLSendShortMsgReq::initWithPhoneNumber(phone, type));
    // The cast gives null both for an error outcome and for a reply of another type, so either one
    // fails the expectation and yields action id 0.
    auto reply = std::dynamic_pointer_cast<QKLSendShortMsgRsp>(sent.value);
    EXPECT_TRUE(reply) << (sent.error ? sent.error->reason : "");
    return reply ? reply->actionId() : 0;
  }
  // Unlike sendCode(), this records no failure of its own, because one test expects the refusal; 0
  // then means that no code was issued.
  int64_t sendCodeToNewNumber(const std::string& phone) {
    auto request = std::make_shared<QKLSendShortMsgToNewNumberReq>();
    request->setPhoneNumber(phone);
    Outcome sent = send(request);
    auto reply = std::dynamic_pointer_cast<QKLSendShortMsgToNewNumberRsp>(sent.value);
    return reply ? reply->actionId() : 0;
  }
  // A reset of `account`'s password by code.
  Outcome reset(const std::string& account, int64_t actionId, const std::string& code, const std::string& password) {
    auto request = std::make_shared<QKLChangeUserInfoReq>();
    // Type 1 changes the password; the avatar requests further down use type 0. The user name
    // selects the account, so no session is needed.
    request->setType(1);
    request->setNewValue(qkl::md5Hex(password));
    request->setActionId(actionId);
    request->setContent(code);
    request->setUserName(account);
    return send(request);
  }
  // Each mask bit names the field to change. The tests use 8 for the birthday, 16 for the gender,
  // 32 for the phone number, 128 for the custom id and 256 for the nickname; the caller then sets
  // the matching fields.
  std::shared_ptr<QKLModifyUserInfoReq> modify(int64_t mask) {
    auto request = std::make_shared<QKLModifyUserInfoReq>();
    request->setModifyMask(mask);
    return request;
  }
  // A well-formed code that is certain to be wrong: "000000" gives "111111", and every other code
  // gives "000000".
  static std::string otherThan(const std::string& code) { return code == "000000" ? "111111" : "000000"; }
  // 0 stands for "no error"; the reply itself is not looked at.
  static int64_t codeOf(const Outcome& outcome) { return outcome.error ? outcome.error->code : 0; }
  // The role whose id equals the reply's login user id, since a reply can list several. Null when
  // sign-in is refused or no role matches. A successful call also leaves the client signed in,
  // which is how the tests choose the account that later requests act on.
  std::shared_ptr<QKLUserInfo> signedInUser(const std::string& name, const std::string& password) {
    Outcome signedIn = signIn(name, password);
    auto reply = std::dynamic_pointer_cast<QKLLoginRsp>(signedIn.value);
    if (!reply || !reply->userInfoList()) return nullptr;
    for (const auto& role : *reply->userInfoList()) {
      if (role->userId() == reply->loginUserId()) return role;
    }
    return nullptr;
  }
};

TEST_F(AccountRequestsTest, ACodeIsGoodForItsNumberFiveAttemptsTenMinutesAndOnce) {
  const std::string phone = "13800000002";  // parent_li
  int64_t action = sendCode(phone, 0);
  std::string code = smsCodeFromLog(phone);
  ASSERT_EQ(code.size(), 6u) << "the code is in the server's log";
  for (int attempt = 1; attempt <= 5; ++attempt) {
    EXPECT_EQ(codeOf(reset(phone, action, otherThan(code), "guess111")), ProfileService::kWrongCode) << attempt;
  }
  // The correct code is sent this time, so only the five spent attempts can explain the refusal.
  EXPECT_EQ(codeOf(reset(phone, action, code, "guess111")), ProfileService::kWrongCode) << "five wrong attempts spend it";
  // The old password still works, so none of the six resets took effect.
  EXPECT_TRUE(signedInUser("parent_li", "demo123"));

  // A code belongs to the action that sent it, and serves once.
  action = sendCode(phone, 0);
  code = smsCodeFromLog(phone);
  // This and the next request are refused, yet the same code is accepted afterwards: fewer than
  // five failed attempts leave it usable.
  EXPECT_EQ(codeOf(reset(phone, action + 1, code, "second22")), ProfileService::kWrongCode);
  EXPECT_EQ(codeOf(reset("13800000003", action, code, "second22")), ProfileService::kWrongCode) << "another account";
  EXPECT_EQ(codeOf(reset(phone, action, code, "second22")), 0);
  EXPECT_EQ(codeOf(reset(phone, action, code, "third333")), ProfileService::kWrongCode) << "used once";
  EXPECT_FALSE(signedInUser("parent_li", "demo123"));
  EXPECT_TRUE(signedInUser("parent_li", "second22"));

  // Ten minutes later the code is gone.
  clockShift_ = -600;
  // With the clock 600 seconds back, the code is issued ten minutes in the past; restoring the
  // shift makes it that old at once, without waiting. The log still shows the right code, so its
  // age is what gets it refused.
  action = sendCode(phone, 0);
  clockShift_ = 0;
  EXPECT_EQ(codeOf(reset(phone, action, smsCodeFromLog(phone), "third333")), ProfileService::kWrongCode);
}

TEST_F(AccountRequestsTest, RegistrationByMobileNumberOpensASessionAndSignsInLater) {
  const std::string phone = "13912345678";
  // Type 1 asks for a registration code, so a number that already has an account, here
  // teacher_wang's, is refused at this step. The resets above use type 0, which expects an
  // existing account.
  EXPECT_EQ(codeOf(send(QKLSendShortMsgReq::initWithPhoneNumber("13800000001", 1))), ProfileService::kPhoneTaken);
  const int64_t action = sendCode(phone, 1);
  auto request = std::make_shared<QKLRegisterUserReq>();
  request->setTel(phone);
  request->setVerifyCode(smsCodeFromLog(phone));
  request->setActionId(action);
  request->setPassword(qkl::md5Hex("fresh123"));
  Outcome registered = send(request);
  auto reply = std::dynamic_pointer_cast<QKLRegisterUserRsp>(registered.value);
  ASSERT_TRUE(reply && reply->userInfoList()) << (registered.error ? registered.error->reason : "");
  ASSERT_EQ(reply->userInfoList()->size(), 1u);
  EXPECT_EQ(reply->userInfoList()->front()->userId(), reply->loginUserId());
  EXPECT_EQ(reply->userInfoList()->front()->mobilePhone(), phone);
  // The client's cookie and the server's token table are checked against the same user id, so both
  // ends agree on who is signed in.
  EXPECT_EQ(login_->cookie()->userId(), reply->loginUserId()) << "the reply opened the session";
  EXPECT_EQ(server_->userForToken(login_->cookie()->token().value_or("")), reply->loginUserId());

  // The identical request, code included, is answered with kPhoneTaken and not kWrongCode.
  EXPECT_EQ(codeOf(send(request)), ProfileService::kPhoneTaken) << "a number registers once";
  EXPECT_TRUE(signedInUser(phone, "fresh123"));
}

TEST_F(AccountRequestsTest, ANumberBelongsToOneAccountAndMovesWithThePassword) {
  // The requests below name no account; they act on the one signed in here.
  ASSERT_TRUE(signedInUser("teacher_wang", "demo123"));
  EXPECT_EQ(sendCodeToNewNumber("13800000002"), 0) << "parent_li's number";

  const std::string phone = "13700000001";
  int64_t action = sendCodeToNewNumber(phone);
  ASSERT_GT(action, 0);
  // Without the bind flag this replaces the account's number, which takes the password as well as
  // the code sent to the new number.
  auto change = modify(32);
  change->setTel(phone);
  change->setActionId(action);
  change->setVerifyCode(smsCodeFromLog(phone));
  change->setPassword(qkl::md5Hex("wrong1"));
  EXPECT_EQ(codeOf(send(change)), ProfileService::kWrongPassword);
  // The same request goes out again with only the password corrected, so the code has to have
  // survived the refusal.
  change->setPassword(qkl::md5Hex("demo123"));
  EXPECT_EQ(codeOf(send(change)), 0) << "a refused request left the code usable";

  // The old number is released and the new one leads to exactly one account, so the change moved
  // the number and did not add a second.
  EXPECT_TRUE(accounts_->accountsOfPhone("13800000001").empty());
  ASSERT_EQ(accounts_->accountsOfPhone(phone).size(), 1u);
  auto user = signedInUser(phone, "demo123");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->accountName(), "teacher_wang") << "a custom account name stays";
  EXPECT_EQ(user->mobilePhone(), phone);

  // Binding a number another account holds is refused, whatever the code.
  ASSERT_TRUE(signedInUser("pupil_zhang", "demo123"));
  auto bind = modify(32);
  bind->setTel(phone);
  bind->setIsBind(true);
  // The action id is left over from the teacher's finished change and the code is made up, so
  // kPhoneTaken can only come back if the number's owner is checked before the code.
  bind->setActionId(action);
  bind->setVerifyCode("123456");
  EXPECT_EQ(codeOf(send(bind)), ProfileService::kPhoneTaken);
}

TEST_F(AccountRequestsTest, NamesAvatarAndPasswordShowOnTheNextSignIn) {
  ASSERT_TRUE(signedInUser("parent_li", "demo123"));
  auto nick = modify(256);
  nick->setNickname("李老师");
  EXPECT_EQ(codeOf(send(nick)), 0);
  auto custom = modify(128);
  custom->setIsBind(true);
  // A phone number also works as a sign-in name, so a custom id equal to another account's number
  // would make that name ambiguous.
  custom->setCustomId("13800000001");
  EXPECT_EQ(codeOf(send(custom)), ProfileService::kNameTaken) << "another account's number";
  custom->setCustomId("lili2024");
  EXPECT_EQ(codeOf(send(custom)), 0);
  auto avatar = std::make_shared<QKLChangeUserInfoReq>();
  avatar->setType(0);
  avatar->setNewValue("http://127.0.0.1/avatar/li.jpg");
  EXPECT_EQ(codeOf(send(avatar)), 0);

  auto password = std::make_shared<QKLChangeUserInfoReq>();
  password->setType(1);
  password->setNewValue(qkl::md5Hex("newpass1"));
  // Being signed in is not enough to change a password: the request needs the old one, or a code
  // as in reset().
  EXPECT_EQ(codeOf(send(password)), ProfileService::kUnknownAccount) << "no old password and no code";
  password->setOldValue(qkl::md5Hex("wrong1"));
  EXPECT_EQ(codeOf(send(password)), ProfileService::kWrongPassword);
  password->setOldValue(qkl::md5Hex("demo123"));
  EXPECT_EQ(codeOf(send(password)), 0);

  EXPECT_FALSE(signedInUser("parent_li", "demo123"));
  // A fresh sign-in by the new name and password brings the profile from the server, so the values
  // below are what the service stored.
  auto user = signedInUser("lili2024", "newpass1");
  ASSERT_TRUE(user) << "the custom name signs in";
  EXPECT_EQ(user->nickName(), "李老师");
  EXPECT_EQ(user->customId(), "lili2024");
  EXPECT_EQ(user->avatarURL(), "http://127.0.0.1/avatar/li.jpg");
}

TEST_F(AccountRequestsTest, MalformedRequestsAreRefusedAndChangeNothing) {
  // Ten digits, one short of the eleven in the numbers used elsewhere.
  EXPECT_EQ(codeOf(send(QKLSendShortMsgReq::initWithPhoneNumber("1380000000", 0))), ProfileService::kBadRequest);
  // Has to run before the sign-in below. The message server itself refuses it, hence a constant of
  // that class and not of ProfileService.
  EXPECT_EQ(codeOf(send(modify(256))), qkl::devserver::MessageServer::kSessionInvalid) << "no session";
  ASSERT_TRUE(signedInUser("parent_li", "demo123"));
  EXPECT_EQ(codeOf(send(modify(256))), ProfileService::kBadRequest) << "an empty nickname";
  // Bit 20, 1048576, matches none of the fields these tests change.
  EXPECT_EQ(codeOf(send(modify(1 << 20))), ProfileService::kBadRequest);
  auto avatar = std::make_shared<QKLChangeUserInfoReq>();
  avatar->setType(0);
  // Refused for its scheme; the avatar test above has an http address accepted.
  avatar->setNewValue("file:///etc/passwd");
  EXPECT_EQ(codeOf(send(avatar)), ProfileService::kBadRequest);
  auto user = signedInUser("parent_li", "demo123");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->nickName(), "李妈妈");
  EXPECT_EQ(user->avatarURL(), "");
}

TEST_F(AccountRequestsTest, GenderAndBirthdayChangeOnlyForTheRolesWhoseRowsAreEditable) {
  // Both lambdas act on whichever account signed in last and return 0 on success, the value that
  // `allowed` stands for.
  auto gender = [this](int32_t value) {
    auto request = modify(16);
    request->setGender(value);
    return codeOf(send(request));
  };
  auto birthday = [this](const std::string& value) {
    auto request = modify(8);
    request->setBirthday(value);
    return codeOf(send(request));
  };
  const int64_t allowed = 0;
  const int64_t refused = ProfileService::kNotAllowed;
  const struct {
    const char* account;
    int64_t gender;
    int64_t birthday;
  } cases[] = {
      {"parent_li", allowed, allowed},      // the child's details
      {"teacher_wang", allowed, refused},   // the teacher's own gender, no birthday row
      {"pupil_zhang", refused, refused},    // read-only rows
      {"visitor_zhao", refused, refused},   // no rows at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.account);
    auto before = signedInUser(c.account, "demo123");
    ASSERT_TRUE(before);
    // For teacher_wang the gender request returns 0 and the birthday request kNotAllowed; the
    // second sign-in must then show gender 1 and the birthday seen before.
    EXPECT_EQ(gender(1), c.gender);
    EXPECT_EQ(birthday("2010-03-05"), c.birthday);
    auto after = signedInUser(c.account, "demo123");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->gender(), c.gender == allowed ? 1 : before->gender()) << "a refusal changes nothing";
    EXPECT_EQ(after->birthday(), c.birthday == allowed ? std::optional<std::string>("2010-03-05") : before->birthday());
  }
  // The loop ends signed in as visitor_zhao, who would get kNotAllowed; parent_li may edit both
  // fields, so a refusal here is about the value.
  ASSERT_TRUE(signedInUser("parent_li", "demo123"));
  EXPECT_EQ(gender(2), ProfileService::kBadRequest);
  // In turn: month and day without leading zeros, a day February does not have, another field
  // order, and no date at all.
  for (const char* date : {"2010-3-5", "2010-02-30", "05/03/2010", ""}) EXPECT_EQ(birthday(date), ProfileService::kBadRequest) << date;
}

}  // namespace
}  // namespace qkl::testing
