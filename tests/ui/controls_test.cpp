// Alerts, text input rules, buttons, the screen registry and the Qt main queue.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <chrono>
#include <optional>
#include <thread>

#include "UiTestSupport.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/QtMainQueue.h"
#include "ui/QtTextMeasurer.h"
#include "ui/ScreenRegistry.h"
#include "ui/Switch.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/View.h"

namespace qkl {
namespace {

using Journal = std::vector<std::string>;

// The application scope is declared first, so it is destroyed last, after the window with its
// widgets.
class ControlsTest : public ::testing::Test {
 protected:
  test::ApplicationScope app_;
  std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
  Window window_;
};

TEST_F(ControlsTest, AnAlertActionDismissesFirstAndThenRunsItsHandler) {
  auto root = std::make_shared<test::JournalScreen>("R", journal_);
  window_.setRootViewController(root);
  window_.show();
  // Drops the root's own load and appearance notes, so that anything found afterwards was caused
  // by the alert.
  journal_->clear();
  auto alert = AlertController::alertController("请重新登录", "", AlertControllerStyle::kAlert);
  // Starts true and is overwritten in the handler with whether the root still presents something.
  // Ending up false shows both that the handler ran and that the alert was dismissed before it.
  bool presentedWhenHandled = true;
  alert->addAction({"取消", AlertActionStyle::kCancel, {}});
  alert->addAction({"确定", AlertActionStyle::kDefault, [&] { presentedWhenHandled = root->presentedViewController(); }});
  root->presentViewController(alert, true);
  EXPECT_TRUE(journal_->empty()) << "the screen below an alert stays on screen";
  EXPECT_TRUE(root->view()->isVisible());

  // Actions are counted from 0 in the order they were added, so 1 is the confirming one.
  Button* ok = alert->buttonForAction(1);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->title(), "确定");
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(presentedWhenHandled);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // A second tap on the gone alert does nothing.
  alert->performAction(1);
}

TEST_F(ControlsTest, ATapBesideAnActionSheetIsItsCancelAction) {
  auto root = std::make_shared<test::JournalScreen>("R", journal_);
  window_.setRootViewController(root);
  window_.show();
  Journal picked;
  auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
  sheet->addAction({"拍照", AlertActionStyle::kDefault, [&] { picked.push_back("camera"); }});
  sheet->addAction({"取消", AlertActionStyle::kCancel, [&] { picked.push_back("cancel"); }});
  sheet->addAction({"再取消", AlertActionStyle::kCancel, [&] { picked.push_back("second cancel"); }});
  EXPECT_EQ(sheet->actions().size(), 2u) << "one cancel action per sheet";
  root->presentViewController(sheet, false);
  // The sheet has to be laid out first, or the position clicked below would not yet lie beside its
  // buttons.
  test::settle();
  QTest::mouseClick(sheet->view(), Qt::LeftButton, {}, QPoint(100, 40));
  EXPECT_EQ(picked, (Journal{"cancel"}));
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ControlsTest, TextFieldRulesRefuseTypedAndPastedTextBeyondTheirLimits) {
  TextField field;
  field.show();
  field.setKeyboardType(KeyboardType::kPhonePad);
  field.setMaxLength(11);
  std::vector<std::string> texts;
  auto subscription = field.textSignal().subscribeNext([&](const std::string& text) { texts.push_back(text); });
  // Thirteen digits are typed. The field takes the first eleven and refuses the last two key by
  // key, leaving the text as it was.
  QTest::keyClicks(&field, "1380013800099");
  EXPECT_EQ(field.textString(), "13800138000") << "typing stops at 11 units";
  QTest::keyClicks(&field, "a");
  EXPECT_EQ(field.textString(), "13800138000");
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.textString(), "1380013800") << "deleting is always taken";
  // Subscribing delivers the current text straight away, so the first entry is the empty text from
  // before any typing.
  EXPECT_EQ(texts.front(), "");
  EXPECT_EQ(texts.back(), "1380013800");

  // A password-style rule from the owner: ASCII letters and digits only.
  TextField password;
  password.setShouldChangeText([](int, int, const QString& replacement) {
    for (QChar c : replacement) {
      // isLetterOrNumber() also accepts letters of other scripts, such as Chinese characters, so
      // the bound of 0x80 is needed to keep to ASCII.
      if (!(c.isLetterOrNumber() && c.unicode() < 0x80)) return false;
    }
    return true;
  });
  password.show();
  QTest::keyClicks(&password, "ab1!");
  EXPECT_EQ(password.textString(), "ab1");
  password.setTextString("代码");  // from code: not filtered
  EXPECT_EQ(password.textString(), "代码");
  int returns = 0;
  password.setShouldReturn([&](TextField&) { return ++returns > 0; });
  QTest::keyClick(&password, Qt::Key_Return);
  EXPECT_EQ(returns, 1);
}

TEST_F(ControlsTest, TextViewLimitCountsUtf16UnitsAndReturnCanSend) {
  TextView view;
  view.setMaxLength(4);
  view.show();
  for (const char* text : {"好", "😀"}) {
    // The key event carries the character as its text, much as committed input would, because
    // keyClicks is meant for plain keyboard characters.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(text));
    QApplication::sendEvent(&view, &key);
  }
  // 1 unit for the Chinese character and 2 for the emoji, a surrogate pair, make 3. One unit is
  // left under the limit of 4, so of the "ab" typed next only the "a" goes in.
  EXPECT_EQ(view.toPlainText().size(), 3) << "an emoji is two units";
  QTest::keyClicks(&view, "ab");
  EXPECT_EQ(view.toPlainText().size(), 4);

  int sent = 0;
  view.setShouldReturn([&](TextView&) {
    ++sent;
    // Returning false keeps the Return key from inserting a line break, so the handler can use it
    // to send.
    return false;
  });
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(sent, 1);
  EXPECT_FALSE(view.toPlainText().contains('\n'));
}

TEST_F(ControlsTest, ButtonStatesFallBackToNormalAndHitInsetsWidenTheTouchArea) {
  Button button;
  button.resize(40, 30);
  button.setTitle("关注");
  button.setTitle("已关注", ControlState::kSelected);
  EXPECT_EQ(button.currentState(), ControlState::kNormal);
  button.setSelected(true);
  EXPECT_EQ(button.currentState(), ControlState::kSelected);
  button.setEnabled(false);
  // Disabled wins over selected: the button is still selected here, and is shown so again once it
  // is enabled.
  EXPECT_EQ(button.currentState(), ControlState::kDisabled);
  button.setEnabled(true);

  int taps = 0;
  button.setTapAction([&] { ++taps; });
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(-8, 10));
  EXPECT_EQ(taps, 0);
  // Negative insets move the edges outward. The 40 wide button now takes taps from x = -10 to 50,
  // so the same click at -8 that was ignored before counts.
  button.setHitEdgeInsets({-10, -10, -10, -10});
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(-8, 10));
  EXPECT_EQ(taps, 1) << "8 points outside the left edge";

  Switch toggle;
  std::vector<bool> changes;
  toggle.setValueChangedAction([&](bool on) { changes.push_back(on); });
  // Switching on from code leaves the list empty. The click then turns the switch off, which gives
  // the single false.
  toggle.setOn(true);
  toggle.show();
  QTest::mouseClick(&toggle, Qt::LeftButton);
  EXPECT_EQ(changes, (std::vector<bool>{false})) << "only the user's change is reported";
}

// A filled button shows when it cannot be tapped: its own disabled fill if it has one, else its
// fill faded toward what lies behind it, with the title faded too.
TEST_F(ControlsTest, ADisabledFilledButtonPaintsUnlikeAnEnabledOne) {
  const QColor green(0x39, 0xb5, 0x4a);
  auto render = [&](bool enabled, std::optional<QColor> disabledFill) {
    QWidget page;
    // A disabled fill is blended with what lies behind the button, so the page needs a known
    // colour for the expected values to be worked out.
    page.setStyleSheet("background: white;");
    page.resize(120, 44);
    auto* button = new Button(&page);
    button->setGeometry(0, 0, 120, 44);
    button->setTitle("提交");
    button->setTitleColor(Qt::white);
    button->setBackgroundColor(green);
    if (disabledFill) button->setBackgroundColor(*disabledFill, ControlState::kDisabled);
    button->setCornerRadius(4);
    button->setEnabled(enabled);
    return page.grab().toImage();
  };
  auto whitest = [](const QImage& image) {  // inside the rounded corners, where the title is
    int best = 0;
    for (int y = 6; y < image.height() - 6; ++y) {
      // Red plus green tells the title from the fill: the green fill gives 57 + 181 = 238, pure
      // white 510. The brightest pixel found is therefore one of the title's.
      for (int x = 6; x < image.width() - 6; ++x) best = std::max(best, qGreen(image.pixel(x, y)) + qRed(image.pixel(x, y)));
    }
    return best;
  };
  const QImage enabled = render(true, std::nullopt);
  const QImage faded = render(false, std::nullopt);
  const QImage own = render(false, QColor(0xa5, 0xdc, 0xae));
  // Halfway down the left side: outside the corner radius of 4 and left of the centred title, so
  // the pixel shows the fill alone.
  const QPoint inFill(6, 22);
  EXPECT_EQ(enabled.pixelColor(inFill), green);
  const QColor fadedFill = faded.pixelColor(inFill);
  // Each channel is 0.45 * tint + 0.55 * 255: red 57 gives 165.9, green 181 gives 221.7 and blue
  // 74 gives 173.6. The tolerance of 2 absorbs rounding in the blend.
  EXPECT_NEAR(fadedFill.red(), 166, 2) << "the tint at 45% over white";
  EXPECT_NEAR(fadedFill.green(), 222, 2);
  EXPECT_NEAR(fadedFill.blue(), 174, 2);
  EXPECT_LT(whitest(faded), whitest(enabled)) << "the white title is faded too";
  EXPECT_EQ(own.pixelColor(inFill), QColor(0xa5, 0xdc, 0xae)) << "a disabled fill of its own is drawn as it is";
  EXPECT_EQ(whitest(own), whitest(enabled)) << "and the title keeps its colour";
}

class Registered : public ViewController {};

TEST_F(ControlsTest, RegistryMakesScreensByNameAndReportsAnUnknownName) {
  ScreenRegistry registry;
  registry.add<Registered>("QKLRegisteredViewController");
  std::optional<Error> error;
  auto screen = registry.instantiate<Registered>("QKLRegisteredViewController", &error);
  EXPECT_NE(screen, nullptr);
  EXPECT_FALSE(error);
  auto nav = registry.instantiateWithNavigationBar("QKLRegisteredViewController", &error);
  ASSERT_NE(nav, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<Registered>(nav->topViewController()), nullptr);

  EXPECT_EQ(registry.instantiate("Missing", &error), nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, kScreenRegistryErrorDomain);
  EXPECT_EQ(error->code, kScreenErrorUnknownName);
  EXPECT_NE(error->reason.find("Missing"), std::string::npos);
  // The name is known but stands for a Registered, which is no NavigationController. The caller
  // gets null and an error of its own, apart from the one for unknown names.
  EXPECT_EQ(registry.instantiate<NavigationController>("QKLRegisteredViewController", &error), nullptr);
  EXPECT_EQ(error->code, kScreenErrorWrongClass);
}

TEST_F(ControlsTest, QtMainQueueRunsPostedTasksInOrderOnTheMainThread) {
  QtMainQueue queue;
  EXPECT_TRUE(queue.isMainThread());
  Journal order;
  bool ranInline = true;
  queue.post([&] { order.push_back("post"); });
  // A task run inside post() would already have left its entry here; a posted task must wait for
  // the event loop even when posted from the main thread.
  ranInline = !order.empty();
  queue.postAfter(std::chrono::milliseconds(30), [&] { order.push_back("later 1"); });
  queue.postAfter(std::chrono::milliseconds(30), [&] { order.push_back("later 2"); });
  queue.postAfter(std::chrono::milliseconds(0), [&] { order.push_back("zero"); });
  bool offThread = true;
  // The thread only posts; its task touches the unlocked list on the main thread. Joining at once
  // puts that task in the queue behind "zero", which makes the expected order certain.
  std::thread([&] {
    offThread = !queue.isMainThread();
    queue.post([&] { order.push_back("from thread"); });
  }).join();
  EXPECT_FALSE(ranInline);
  EXPECT_TRUE(offThread);
  // A lost task would keep the count below 5 for good; the deadline turns that into a failed
  // comparison and not an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (order.size() < 5 && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(order, (Journal{"post", "zero", "from thread", "later 1", "later 2"}));
}

// Notes its layout passes in a journal; `duringLayout` runs inside each pass.
class JournalView : public View {
 public:
  // Only a reference to the journal is kept, so the journal must be declared before the views and
  // outlive them.
  JournalView(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}
  std::function<void()> duringLayout;

 protected:
  void layoutSubviews() override {
    journal_.push_back(name_);
    if (duringLayout) duringLayout();
  }

 private:
  std::string name_;
  Journal& journal_;
};

TEST_F(ControlsTest, LayoutPassesWaitForTheTurnAndRunOnceEachInTheOrderAsked) {
  test::settle();
  Journal passes;
  JournalView a("a", passes), b("b", passes), c("c", passes);
  auto* gone = new JournalView("gone", passes);
  b.setNeedsLayout();
  gone->setNeedsLayout();
  a.setNeedsLayout();
  b.setNeedsLayout();
  // Deleted while its pass is still waiting: the pending list must forget it, or the turn would
  // call into a destroyed view.
  delete gone;
  a.duringLayout = [&] { c.setNeedsLayout(); };  // asked within a pass: runs before the turn ends
  EXPECT_TRUE(passes.empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);  // what a frame runs before it paints
  // The requests were b, gone, a, b. The repeated b keeps its first place and adds no second pass,
  // the deleted view drops out, and c, asked for during a's pass, comes last.
  EXPECT_EQ(passes, (Journal{"b", "a", "c"}));

  // A pass run at once is not run again by the queued call.
  passes.clear();
  a.duringLayout = nullptr;
  a.setNeedsLayout();
  a.layoutIfNeeded();
  test::settle();
  EXPECT_EQ(passes, (Journal{"a"}));

  // A view that asks again in every pass gets a few passes per turn, not the whole loop.
  passes.clear();
  a.duringLayout = [&] { a.setNeedsLayout(); };
  a.setNeedsLayout();
  // Runs the waiting passes directly, without the event loop. The number of passes per turn is
  // limited, so this returns although a asks again each time.
  View::layoutPendingViews();
  const size_t firstTurn = passes.size();
  EXPECT_GT(firstTurn, 1u);
  EXPECT_LT(firstTurn, 100u);
  a.duringLayout = nullptr;
  test::settle();
  // When the turn hit its limit one request was still open. With the callback gone, that pass asks
  // for nothing more, so exactly one is added.
  EXPECT_EQ(passes.size(), firstTurn + 1) << "the pass it asked for last still runs";
}

TEST_F(ControlsTest, QtTextMeasurerWrapsChineseTextToTheWidth) {
  QtTextMeasurer measurer;
  const Font font{{}, 14, false};
  // A width of 0 means no limit, so this is the size of a single line of four characters, the unit
  // for the checks below.
  const Size one = measurer.sizeOfText("家校通知", font, 0);
  EXPECT_GT(one.width, 4 * 10.0);
  // Twelve characters in the room of four make three lines; the extra 1 keeps rounding from
  // pushing the fourth character to the next line.
  const Size wrapped = measurer.sizeOfText("家校通知家校通知家校通知", font, one.width + 1);
  EXPECT_NEAR(wrapped.height, 3 * one.height, 1.0);
  EXPECT_LE(wrapped.width, one.width + 1);
  // Empty text takes no room at all, not the height of an empty line.
  EXPECT_EQ(measurer.sizeOfText("", font, 100), (Size{0, 0}));
  EXPECT_NEAR(measurer.sizeOfText("a\nb", font, 0).height, 2 * measurer.sizeOfText("a", font, 0).height, 1.0);
}

TEST_F(ControlsTest, QtTextMeasurerLimitsLinesAndTellsWhetherItCut) {
  QtTextMeasurer measurer;
  const Font font{{}, 14, false};
  const Size one = measurer.sizeOfText("家校通知", font, 0);
  const std::string text = "家校通知家校通知家校通知";  // three lines at this width
  const LimitedSize two = measurer.sizeOfTextInLines(text, font, one.width + 1, 2);
  EXPECT_TRUE(two.cut);
  EXPECT_NEAR(two.size.height, 2 * one.height, 1.0);
  const LimitedSize three = measurer.sizeOfTextInLines(text, font, one.width + 1, 3);
  // The count is of the lines kept, not of the three the whole text would need; cut is what tells
  // that some are left out.
  EXPECT_EQ(two.lines, 2);
  EXPECT_FALSE(three.cut) << "exactly as many lines as allowed is not cut";
  EXPECT_EQ(three.lines, 3);
  EXPECT_EQ(three.size, measurer.sizeOfText(text, font, one.width + 1));
}

}  // namespace
}  // namespace qkl
