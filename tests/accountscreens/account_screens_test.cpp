// The account screens without a server: the SMS-code countdown on a virtual clock, the checks
// that keep their buttons disabled, the school application's form and the avatar's camera entry.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "account/AccountSignIn.h"
#include "account/screens/AccountServices.h"
#include "account/screens/QKLBindMobileController.h"
#include "account/screens/QKLBindUserNameController.h"
#include "account/screens/QKLSelectUserController.h"
#include "account/screens/QKLShoolRegisterViewController.h"
#include "account/screens/QKLUpdateNickNameViewController.h"
#include "account/screens/QKLUserMobileController.h"
#include "account/screens/SetPwdViewController.h"
#include "account/screens/SetUserImageViewController.h"
#include "account/screens/SmsCountdown.h"
#include "account/screens/SuccessDetailsOverlay.h"
#include "account/screens/VerCodeController.h"
#include "account/screens/VerCodeViewController.h"
#include "common/PhotoPicker.h"
#include "common/QNSystemLimitsHelper.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/MainQueue.h"
#include "foundation/VirtualMainQueue.h"
#include "platform/FakeDevicePermissions.h"
#include "platform/FeedbackClient.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Each test runs real widgets in a real window, but on a virtual main queue: timers and posted
// work move only when the test advances or drains clock_. The tests therefore check long waits,
// such as a sixty-second countdown, without real time passing. No server is involved; an empty
// AccountServices stands for having nothing to send a request through.
class AccountScreensTest : public ::testing::Test {
 protected:
  // setCurrent hands back the queue it replaces. It is kept so that TearDown can put it back;
  // otherwise later tests in the same process would go on posting to this fixture's clock.
  void SetUp() override { previous_ = MainQueue::setCurrent(clock_); }
  void TearDown() override { MainQueue::setCurrent(previous_); }

  // Puts the screen under a navigation controller as the window's root, then lets the layout and
  // pending events settle. It returns the same pointer, so a test can create and show a screen in
  // one expression while keeping its concrete type. A second call replaces the screen shown
  // before.
  template <class T>
  std::shared_ptr<T> show(std::shared_ptr<T> screen) {
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    return screen;
  }
  // Replaces the field's text as a person would. ASCII goes in key by key, so the field's own
  // rules see every character; Chinese text has no plain key clicks and is inserted in one step.
  // An empty text counts as ASCII and sends no keys, which leaves the field cleared.
  static void type(TextField* field, const QString& text) {
    field->setFocus();
    field->clear();
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
      QTest::keyClicks(field, text);
    } else {
      field->insert(text);
    }
  }

  // Declared first so that the application exists before window_ is built and is still there when
  // window_ is destroyed, since members go in reverse order.
  test::ApplicationScope app_;
  std::shared_ptr<VirtualMainQueue> clock_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  Window window_;
};

TEST_F(AccountScreensTest, TheCodeButtonCountsDownFromFiftyNineAndStopsWithItsScreen) {
  Button button;
  button.setTitle("获取验证码");
  auto countdown = std::make_unique<SmsCountdown>(&button);
  // Starting disables the button at once but leaves the title alone; the first change comes with
  // the first tick, one second later.
  countdown->start();
  EXPECT_FALSE(button.isEnabled());
  EXPECT_EQ(button.title(), "获取验证码") << "nothing changes before the first second";
  clock_->advance(std::chrono::seconds(1));
  EXPECT_EQ(button.title(), "59秒后重发");
  // 1 + 58 = 59 seconds have now passed, so 60 - 59 = 1 is shown. The button must still be
  // disabled here; only the sixtieth second frees it and brings back the original title.
  clock_->advance(std::chrono::seconds(58));
  EXPECT_EQ(button.title(), "1秒后重发");
  EXPECT_FALSE(button.isEnabled());
  clock_->advance(std::chrono::seconds(1));
  EXPECT_EQ(button.title(), "获取验证码");
  EXPECT_TRUE(button.isEnabled());
  EXPECT_EQ(clock_->pendingCount(), 0u) << "the timer stopped";

  // The same object can be started again after it has run out, and counts from the top: after five
  // seconds the title stands at 55.
  countdown->start();
  clock_->advance(std::chrono::seconds(5));
  // Destroying the countdown leaves one tick waiting in the queue. When that tick runs a second
  // later it must not touch the destroyed object or post a successor, so the title stays at 55 and
  // nothing is left pending.
  countdown.reset();  // the screen goes
  clock_->advance(std::chrono::seconds(1));
  EXPECT_EQ(button.title(), "55秒后重发");
  EXPECT_EQ(clock_->pendingCount(), 0u) << "the next tick finds nothing and stops";
}

TEST_F(AccountScreensTest, TheBindButtonWantsAValidNumberAndACode) {
  auto screen = show(std::make_shared<QKLBindMobileController>(AccountServices{}));
  struct Case {
    const char* phone;
    const char* code;
    bool enabled;
  };
  // Each refused case breaks a single condition: no code, ten digits instead of eleven, and a
  // number that does not begin with 1. The last case meets them all. The same screen serves every
  // case, so the button has to follow each edit.
  for (const Case& c : {Case{"13800000001", "", false}, Case{"1380000000", "1234", false}, Case{"23800000001", "1234", false},
                        Case{"13800000001", "1234", true}}) {
    type(screen->phoneTextField(), c.phone);
    type(screen->codeTextField(), c.code);
    EXPECT_EQ(screen->comfirmButton()->isEnabled(), c.enabled) << c.phone << " / " << c.code;
  }
  // Twelve digits are typed and the twelfth is dropped, leaving the first eleven.
  type(screen->phoneTextField(), "138000000012");
  EXPECT_EQ(screen->phoneTextField()->text(), "13800000001") << "typing stops at eleven";
  // The length limit must not swallow deletions: from a full field, backspace still has to give
  // ten digits.
  screen->phoneTextField()->backspace();
  EXPECT_EQ(screen->phoneTextField()->text(), "1380000000");
  type(screen->phoneTextField(), "1380000000");
  // With ten digits the code button can still be pressed, but the press ends in an error text. The
  // button staying enabled shows that no countdown began for a refused number.
  QTest::mouseClick(screen->codeButton(), Qt::LeftButton);
  EXPECT_EQ(StatusOverlay::text(), "请输入有效的手机号码");
  EXPECT_TRUE(screen->codeButton()->isEnabled());
}

TEST_F(AccountScreensTest, TheSchoolApplicationChecksItsFieldsAndSendsTheChosenRole) {
  struct Recording : FeedbackClient {
    // Records the message and completes inside the call with no error, which the screen takes as a
    // successful submission.
    void post(const Message& message, Completion completion) override {
      posted.push_back(message);
      completion(std::nullopt);
    }
    std::vector<Message> posted;
  };
  auto feedback = std::make_shared<Recording>();
  AccountServices services;
  services.feedback = feedback;
  auto screen = show(std::make_shared<QKLShoolRegisterViewController>(services));
  type(screen->schoolNameTextField(), "阳光小学");
  type(screen->nameTextField(), "张校长");
  type(screen->phoneTextField(), "01088886666");
  // All three text fields are acceptable at this point, so the missing role is the only thing that
  // keeps the button disabled.
  EXPECT_FALSE(screen->confirmButton()->isEnabled()) << "no role chosen";
  QTest::mouseClick(screen->role1(), Qt::LeftButton);
  // The roles exclude each other: pressing the second takes the selection away from the first.
  QTest::mouseClick(screen->role2(), Qt::LeftButton);
  EXPECT_FALSE(screen->role1()->isSelected());
  EXPECT_TRUE(screen->role2()->isSelected());
  EXPECT_TRUE(screen->confirmButton()->isEnabled());

  struct NameCase {
    const char* name;
    bool valid;
  };
  // The names test both ends of the length range: two characters fail, three pass, twenty pass and
  // twenty-one fail. Length is counted in characters and not in UTF-8 bytes, as three Chinese
  // characters already take nine bytes. The last name is long enough but fails because of its dot.
  for (const NameCase& c : {NameCase{"阳光", false}, NameCase{"阳光小", true}, NameCase{"一二三四五六七八九十一二三四五六七八九十", true},
                            NameCase{"一二三四五六七八九十一二三四五六七八九十一", false}, NameCase{"阳光.小学", false}}) {
    EXPECT_EQ(QKLShoolRegisterViewController::isvalidateSchoolName(c.name), c.valid) << c.name;
  }
  // Sixteen digits are too many, a hyphen or a space is refused, and so is an empty number. Eight
  // digits pass below, as did the eleven typed into the form above.
  for (const char* phone : {"1234567890123456", "010-8888", "010 8888", ""}) {
    EXPECT_FALSE(QKLShoolRegisterViewController::isValidatePhone(phone)) << phone;
  }
  EXPECT_TRUE(QKLShoolRegisterViewController::isValidatePhone("88886666"));

  QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
  // Work that the press put on the main queue does not run by itself here, so it is drained before
  // the results are checked.
  clock_->runUntilIdle();
  ASSERT_EQ(feedback->posted.size(), 1u);
  // The content must name the role pressed last, which shows that the first choice was not the one
  // sent.
  EXPECT_NE(feedback->posted[0].at("content").find("学生|家长"), std::string::npos);
  EXPECT_EQ(StatusOverlay::text(), "您的申请已提交成功！");
}

TEST_F(AccountScreensTest, TheCameraEntryAsksAboutTheCameraNotTheLibrary) {
  auto permissions = std::make_shared<FakeDevicePermissions>();
  // The two permissions are set to opposite answers on purpose. Code that asked about the photo
  // library would find it allowed and show no alert, so the test tells the two questions apart.
  permissions->setStatus(DeviceResource::kPhotoLibrary, AuthorizationStatus::kAuthorized);
  permissions->setStatus(DeviceResource::kCamera, AuthorizationStatus::kDenied);
  auto screen = show(std::make_shared<SetUserImageViewController>(AccountServices{}, nullptr, permissions));
  screen->takePhoto();
  test::settle();
  ASSERT_TRUE(screen->presentedViewController()) << "a refused camera is said, though the library is allowed";
  auto* alert = dynamic_cast<AlertController*>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  bool said = false;
  // The title is looked for among all labels in the alert's view, so the test does not depend on
  // how the alert arranges them.
  for (Label* label : alert->view()->findChildren<Label*>()) {
    said = said || label->text() == QString::fromUtf8(QNSystemLimitsHelper::kCameraDeniedTitle);
  }
  EXPECT_TRUE(said);
}

TEST_F(AccountScreensTest, ChoosingAnAccountOpensItsNewPasswordScreenWithTheListsCode) {
  auto list = std::make_shared<QKLSelectUserController>(AccountServices{});
  // The code and the action number are given to the list before it is shown. The list must pass
  // both on to the password screen, where they are read back below.
  list->setVerifyCode("654321");
  list->setActionID(9);
  auto navigation = std::make_shared<NavigationController>(list);
  window_.setRootViewController(navigation);
  window_.show();
  test::settle();
  ASSERT_EQ(list->tableView()->numberOfRows(0), 3);
  // Section and row count from zero, so {0, 1} is the second account, the one named user2.
  auto* second = list->tableView()->cellForRow({0, 1});
  ASSERT_TRUE(second);
  QTest::mouseClick(second, Qt::LeftButton);
  test::settle();
  auto next = std::dynamic_pointer_cast<SetPwdViewController>(navigation->topViewController());
  ASSERT_TRUE(next);
  EXPECT_EQ(next->account(), "user2");
  EXPECT_EQ(next->verifyCode(), "654321");
  EXPECT_EQ(next->actionID(), 9);
  EXPECT_EQ(next->title(), "重置密码");
  EXPECT_FALSE(next->tip()->isVisible());
  EXPECT_TRUE(next->navigationItem()->rightBarButtonItems().empty()) << "no skip outside a first sign-in";
  // Five characters are too few, six are enough and seventeen are too many. The field is retyped
  // on the same screen, so the button has to switch on and then off again.
  for (const auto& [text, enabled] : {std::pair{"abcde", false}, std::pair{"abcdef", true},
                                      std::pair{"abcdefghijklmnopq", false}}) {
    type(next->pwdTf(), text);
    EXPECT_EQ(next->submitBtn()->isEnabled(), enabled) << text;
  }
}

TEST_F(AccountScreensTest, ANewPasswordWithNothingToSendItThroughSaysSoAndFreesTheButton) {
  // A password screen can be opened with or without an old password. Both ways must end in the
  // same error when no service is there to take the request.
  for (bool withOldPassword : {true, false}) {
    SCOPED_TRACE(withOldPassword);
    auto screen = std::make_shared<SetPwdViewController>(AccountServices{});
    if (withOldPassword) screen->setOldPassword("old1234");
    show(screen);
    type(screen->pwdTf(), "fresh123");
    // The overlay is shared by all screens, so the error left by the first round is cleared;
    // otherwise the second round could pass without showing anything itself.
    StatusOverlay::dismiss();
    QTest::mouseClick(screen->submitBtn(), Qt::LeftButton);
    EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kError);
    EXPECT_EQ(StatusOverlay::text(), AccountSignIn::kUnavailableText);
    // A button left disabled after the failure would keep the person from trying again.
    EXPECT_TRUE(screen->submitBtn()->isEnabled());
  }
}

// Every press that would send a request says so when there is nothing to send it through,
// rather than leaving the person waiting on a screen that does nothing.
TEST_F(AccountScreensTest, EveryRequestWithNothingToSendItThroughSaysSo) {
  // The name labels a failure through SCOPED_TRACE. The press builds its own screen and fills in
  // valid values, so that the missing service is the only reason left for the request to fail.
  struct Case {
    const char* name;
    std::function<void()> press;
  };
  const Case cases[] = {
      {"bind mobile: code",
       [&] {
         auto screen = show(std::make_shared<QKLBindMobileController>(AccountServices{}));
         type(screen->phoneTextField(), "13800000001");
         QTest::mouseClick(screen->codeButton(), Qt::LeftButton);
       }},
      {"bind mobile: confirm",
       [&] {
         auto screen = show(std::make_shared<QKLBindMobileController>(AccountServices{}));
         type(screen->phoneTextField(), "13800000001");
         type(screen->codeTextField(), "1234");
         QTest::mouseClick(screen->comfirmButton(), Qt::LeftButton);
       }},
      {"account name: save",
       [&] {
         auto screen = show(std::make_shared<QKLBindUserNameController>(AccountServices{}));
         type(screen->userNameTextField(), "wang2024");
         // The action is called directly instead of through a click, so what is tested is the
         // action itself and not the button that leads to it.
         screen->saveAction();
       }},
      {"nickname: confirm",
       [&] {
         auto screen = show(std::make_shared<QKLUpdateNickNameViewController>(AccountServices{}));
         type(screen->nameTextField(), "王老师");
         screen->confirmAction();
       }},
      {"change of mobile: code",
       [&] {
         auto screen = show(std::make_shared<QKLUserMobileController>(AccountServices{}));
         type(screen->mobileTextField(), "13800000009");
         QTest::mouseClick(screen->getIdentifyCodeButton(), Qt::LeftButton);
       }},
      {"change of mobile: confirm",
       [&] {
         auto screen = show(std::make_shared<QKLUserMobileController>(AccountServices{}));
         type(screen->mobileTextField(), "13800000009");
         type(screen->passwordTextField(), "demo123");
         type(screen->codeTextField(), "1234");
         screen->confirmAction();
       }},
      {"forgotten password: next",
       [&] {
         auto screen = show(std::make_shared<VerCodeViewController>(AccountServices{}));
         type(screen->phoneNumber(), "13800000001");
         type(screen->pwdTf(), "fresh123");
         type(screen->verCodeTf(), "1234");
         QTest::mouseClick(screen->nextBtn(), Qt::LeftButton);
       }},
      {"picture code: another picture",
       [&] {
         auto screen = show(std::make_shared<VerCodeController>(AccountServices{}));
         QTest::mouseClick(screen->codeImage(), Qt::LeftButton);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before each press, so that the error found afterwards must come from this case and
    // not from the one before it.
    StatusOverlay::dismiss();
    c.press();
    EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kError);
    EXPECT_EQ(StatusOverlay::text(), AccountSignIn::kUnavailableText);
  }
  // The overlay's state outlives the test, so the last error is taken away before another test
  // looks at it.
  StatusOverlay::dismiss();
}

TEST_F(AccountScreensTest, ASuccessWithDetailsStaysThreeSecondsWithItsLabelApart) {
  auto root = show(std::make_shared<QKLSelectUserController>(AccountServices{}));
  int hidden = 0;
  // The details contain a line break, so they need at least two lines. The height check below
  // would fail if they were cut to one line like the label.
  SuccessDetailsOverlay::show("帐号更新成功!", "恭喜！您的手机号码已经更新为\n13700000009, 下次记得使用此号码", [&] { ++hidden; });
  SuccessDetailsOverlay* overlay = SuccessDetailsOverlay::current();
  ASSERT_TRUE(overlay);
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(overlay->label()->text(), "帐号更新成功!");
  EXPECT_TRUE(overlay->details()->text().startsWith("恭喜！")) << "the details apart from the label";
  EXPECT_GT(overlay->details()->height(), overlay->label()->height()) << "the details' lines all show";
  // At 2900 ms the overlay must still be the same object and the callback must not have run. The
  // last 100 ms complete the 3000, after which the overlay is gone and the callback has run
  // exactly once.
  clock_->advance(std::chrono::milliseconds(2900));
  EXPECT_EQ(SuccessDetailsOverlay::current(), overlay);
  EXPECT_EQ(hidden, 0);
  clock_->advance(std::chrono::milliseconds(100));
  EXPECT_EQ(SuccessDetailsOverlay::current(), nullptr);
  EXPECT_EQ(hidden, 1);
}

TEST_F(AccountScreensTest, APickedPhoneAvatarIsDecodedUpright) {
  // A 64 x 32 JPEG whose EXIF says "turn 90 degrees clockwise", as a phone stores a portrait.
  QImage sideways(64, 32, QImage::Format_RGB888);
  sideways.fill(Qt::darkGreen);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(sideways.save(&buffer, "JPEG"));
  const char exif[] = {'\xFF', '\xE1', 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                       0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  // The block goes in at offset 2, directly behind the two-byte marker that opens a JPEG. The
  // length is passed explicitly because the array contains zero bytes, at which a plain C string
  // would end.
  jpeg.insert(2, QByteArray(exif, sizeof exif));
  QTemporaryDir dir;
  const std::filesystem::path file = dir.filePath("portrait.jpg").toStdString();
  QFile out(QString::fromStdString(file.string()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(jpeg);
  // Closing writes out what is still buffered, so the complete picture is on disk before the
  // picker hands over its path.
  out.close();

  struct OnePhoto : PhotoPicker {
    // Ignores the requested number of photos and answers at once with the single prepared path.
    void pickPhotos(int64_t, Completion completion) override { completion({path}); }
    std::filesystem::path path;
  };
  auto picker = std::make_shared<OnePhoto>();
  picker->path = file;
  auto screen = show(std::make_shared<SetUserImageViewController>(AccountServices{}, picker,
                                                                  std::make_shared<FakeDevicePermissions>()));
  screen->chooseFromAlbum();
  // The stored pixels are 64 wide and 32 high. Turned by a quarter they become 32 x 64, so the
  // swapped size proves that the orientation was applied while decoding.
  EXPECT_EQ(screen->picImg()->image().size(), QSizeF(32, 64));
}

}  // namespace
}  // namespace qkl
