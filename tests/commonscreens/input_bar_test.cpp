// The shared comment bar, the input bar and the emotion keyboard, offscreen.

#include <gtest/gtest.h>

#include <QTest>

#include "ui/UiTestSupport.h"
#include "common/screens/EmojiFaceView.h"
#include "common/screens/EmotionsView.h"
#include "common/screens/InputBar.h"
#include "common/screens/JSMessageInputView.h"
#include "common/screens/Keyboard.h"
#include "common/screens/PageControl.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Types, deletes and sends through the comment bar, the input bar and the emotion keyboard, and
// checks the resulting text, the callbacks and the place on screen. Keys of the emotion keyboard
// reach a bar through the keyboard's delegate, and the bar changes its text view or sends. The
// comment bar is one shared instance that outlives each test, so its limit, text, handlers and
// keyboard kind carry over unless they are put back. The helper here builds texts of an exact
// length for the limit of 500.
std::string repeat(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// Puts the shared bar on a fresh window for each test and collects what its two handlers receive.
// Sending and dismissing are recorded apart, since a send also closes the bar and so runs both.
class CommentBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::make_shared<ViewController>();
    window_.setRootViewController(root_);
    window_.show();
    test::settle();
    // Set anew each time, because the shared bar still has whatever the test before left in it.
    bar().setMaxTextLength(500);
    bar().setText("");
    bar().showInputBarWithCompleteHandler([this](const std::string& t) { sent_.push_back(t); },
                                          [this](const std::string& t) { dismissed_.push_back(t); });
  }
  void TearDown() override {
    // The bar outlives the test: it must not keep handlers that point into it.
    bar().showInputBarWithCompleteHandler({}, {});
    bar().dismissInputBar();
    bar().setText("");
    // An alert from a refused change may still be up when a test ends.
    if (root_->presentedViewController()) root_->dismissViewController(false);
  }

  static JSMessageInputView& bar() { return JSMessageInputView::sharedInstance(); }
  // The keyboard's send key.
  bool pressSend() { return bar().shouldChangeText(*bar().textView(), 0, 0, QStringLiteral("\n")); }
  bool alertShown() const { return dynamic_cast<AlertController*>(root_->presentedViewController()) != nullptr; }

  test::ApplicationScope app_;
  Window window_;
  std::shared_ptr<ViewController> root_;
  std::vector<std::string> sent_;
  std::vector<std::string> dismissed_;
};

TEST_F(CommentBarTest, SendHandsOverTheTextUpToTheLimitAndEmptiesTheBar) {
  EXPECT_EQ(bar().inputSuperView(), root_->view());
  // Each of these characters is three bytes in UTF-8, 1500 in all, and still passes: the limit
  // does not count bytes.
  bar().setText(repeat("字", 500));
  // False means that the return is used up as the send key and no line break is inserted.
  EXPECT_FALSE(pressSend());
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0], repeat("字", 500));
  EXPECT_EQ(bar().text(), "");
  // The bar is emptied before it closes, so the dismiss handler gets an empty text and not the one
  // just sent.
  EXPECT_EQ(dismissed_, std::vector<std::string>{""});
  EXPECT_FALSE(alertShown());
}

TEST_F(CommentBarTest, AChangePastTheLimitIsRefusedWholeWithTheAlert) {
  bar().setText(repeat("a", 499));
  // This only asks and inserts nothing, so the text stays at 499 for the next question: 499 + 1
  // just fits, 499 + 2 does not, and not even the b is let in.
  EXPECT_TRUE(bar().shouldChangeText(*bar().textView(), 499, 0, QStringLiteral("b")));
  EXPECT_FALSE(bar().shouldChangeText(*bar().textView(), 499, 0, QStringLiteral("bc")));
  EXPECT_TRUE(alertShown());
  auto* alert = dynamic_cast<AlertController*>(root_->presentedViewController());
  EXPECT_EQ(alert->message(), "您输入的字数过多");
  // Typed for real: the paste inserts nothing.
  root_->dismissViewController(false);
  // Goes through the real editor, to show that the answer is heeded there as well.
  bar().textView()->internalTextView()->moveCursor(QTextCursor::End);
  bar().textView()->internalTextView()->insertPlainText(QStringLiteral("xy"));
  EXPECT_EQ(bar().text(), repeat("a", 499));
}

TEST_F(CommentBarTest, EmojiMayPassTheLimitButNeitherSendKeySendsThen) {
  bar().setText(repeat("a", 499));
  // Inserting an emoji skips the limit. It counts as two UTF-16 units, so the text is now 499 + 2
  // = 501 long and sending is refused.
  bar().insertEmojiFace("😊");
  EXPECT_EQ(bar().text(), repeat("a", 499) + "😊");
  EXPECT_FALSE(pressSend());
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(alertShown());
  root_->dismissViewController(false);
  bar().emotionViewClickSendButton();
  EXPECT_TRUE(sent_.empty());
  // Deleting brings it back within the limit.
  bar().deleteEmojiFace();
  // Back at 499 units the same key sends, and the text that was refused twice was kept in the
  // meantime.
  bar().emotionViewClickSendButton();
  EXPECT_EQ(sent_, std::vector<std::string>{repeat("a", 499)});
}

TEST_F(CommentBarTest, DeleteRemovesOneWholeCharacter) {
  struct Case {
    std::string before;
    std::string after;
  };
  // A character as the reader sees it may be several units: ❤ is one, 😊 two, and a thumb with a
  // skin tone or a flag is two code points of two units each. Removing less would leave a broken
  // half behind. An empty text stays empty.
  for (const Case& c : {Case{"a❤", "a"}, Case{"a😊", "a"}, Case{"ab", "a"}, Case{"x", ""}, Case{"", ""},
                        Case{"a🍎", "a"}, Case{"a👍🏽", "a"}, Case{"a🇨🇳", "a"}}) {
    bar().setText(c.before);
    bar().deleteEmojiFace();
    EXPECT_EQ(bar().text(), c.after) << c.before;
  }
}

TEST_F(CommentBarTest, RidesOnTheKeyboardAndGrowsUpwards) {
  // The keyboard's top is at 667 - 216 = 451, and the bar's bottom edge has to sit there.
  Keyboard::shared().postWillShow(QRectF(0, 667 - 216, 375, 216));
  EXPECT_EQ(bar().height(), bar().textView()->height() + 12);
  EXPECT_EQ(bar().y() + bar().height(), 667 - 216);
  // Kept to show that a growing text raises the top edge while the bottom one stays on the
  // keyboard.
  const int bottom = bar().y() + bar().height();
  bar().setText(repeat("很长的评论内容", 20));
  EXPECT_GT(bar().textView()->height(), 34);
  EXPECT_EQ(bar().height(), bar().textView()->height() + 10);
  EXPECT_EQ(bar().y() + bar().height(), bottom);
  // No more than five lines.
  const int fiveLines = bar().textView()->height();
  bar().setText(repeat("很长的评论内容", 80));
  EXPECT_EQ(bar().textView()->height(), fiveLines);
  Keyboard::shared().postWillHide();
  // Hidden means moved to just below the screen's view, not merely left at its bottom edge.
  EXPECT_EQ(bar().y(), root_->view()->height());
}

TEST_F(CommentBarTest, SwitchesToTheEmotionKeyboardAndStaysUp) {
  bar().showUtility();
  EXPECT_TRUE(bar().showEmotionBtn()->isSelected());
  auto* emotions = qobject_cast<EmotionsView*>(bar().textView()->inputView());
  ASSERT_NE(emotions, nullptr);
  EXPECT_LT(bar().y(), root_->view()->height() - 200);
  // The argument is the key's tag, which is the index in the emoji list; 0 is 😊.
  emotions->pages()[0]->selected(0);
  EXPECT_EQ(bar().text(), "😊");
  emotions->sendButton()->click();
  EXPECT_EQ(sent_, std::vector<std::string>{"😊"});
  // Sending closed the bar but left it on the emotion keyboard. Opened again, one more switch
  // therefore leads back to the text keyboard, which has no input view.
  bar().showInputBarWithCompleteHandler({}, {});
  bar().showUtility();
  EXPECT_FALSE(bar().showEmotionBtn()->isSelected());
  EXPECT_EQ(bar().textView()->inputView(), nullptr);
}

// Clicked with the mouse, as a person does: the keys of the emotion keyboard type into the bar
// and leave it open, several in a row, and its send key sends.
TEST_F(CommentBarTest, EmotionKeysClickedKeepTheBarOpen) {
  // Key focus goes to an active window, and the first-responder check below depends on it.
  window_.activateWindow();
  bar().showUtility();
  auto* emotions = qobject_cast<EmotionsView*>(bar().textView()->inputView());
  ASSERT_NE(emotions, nullptr);
  test::settle();
  QTest::mouseClick(emotions->pages()[0]->cells()[0], Qt::LeftButton);
  test::settle();
  EXPECT_TRUE(bar().textView()->isFirstResponder());
  EXPECT_TRUE(emotions->isVisible());
  EXPECT_LT(bar().y(), root_->view()->height() - 200) << "still above the keyboard";
  // Waits past the double-click time, so that the next press counts as a click of its own.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mouseClick(emotions->pages()[0]->cells()[1], Qt::LeftButton);
  test::settle();
  EXPECT_EQ(QString::fromStdString(bar().text()).size(), 4) << "two emoji of two UTF-16 units each";
  QTest::mouseClick(emotions->sendButton(), Qt::LeftButton);
  test::settle();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(QString::fromStdString(sent_[0]).size(), 4);
  bar().showInputBarWithCompleteHandler({}, {});
  bar().showUtility();  // back to the text keyboard
}

TEST_F(CommentBarTest, ShowingAgainReplacesTheHandlersAndDismissHandsOverTheText) {
  const QRect before = bar().geometry();
  std::vector<std::string> second;
  // Shown while already up, the bar stays in place and only its handlers change. The old dismiss
  // handler is not run for this, nor at the dismissal that follows.
  bar().showInputBarWithCompleteHandler({}, [&](const std::string& t) { second.push_back(t); });
  EXPECT_EQ(bar().geometry(), before);
  bar().setText("草稿");
  bar().dismissInputBar();
  EXPECT_EQ(second, std::vector<std::string>{"草稿"});
  EXPECT_TRUE(dismissed_.empty());
  // The draft is handed to the handler first and cleared after; the bar does not keep it for the
  // next opening.
  EXPECT_EQ(bar().text(), "");
  EXPECT_FALSE(bar().isAddKeyboardObserver());
}

TEST_F(CommentBarTest, AClosedBarTakesNoFocusThatAHiddenButtonLeaves) {
  bar().setText("好的");
  // Sending closes the bar. From here on its text view must not be picked up as the next widget in
  // Qt's focus order.
  pressSend();
  ASSERT_EQ(sent_, std::vector<std::string>{"好的"});
  // A button of the screen, focused by its tap, then hidden as a row that shows it is filled
  // again: Qt hands its focus to the next widget that takes it.
  auto* button = new Button(root_->view());
  button->setGeometry(10, 100, 60, 30);
  button->show();
  window_.activateWindow();
  button->setFocus(Qt::MouseFocusReason);
  test::settle();
  button->hide();
  test::settle();
  EXPECT_FALSE(bar().textView()->isFirstResponder());
  EXPECT_FALSE(bar().isVisible());
  // The position is checked as well as the visibility: gaining focus must not have brought the bar
  // up from below the screen.
  EXPECT_GE(bar().y(), root_->view()->height());
  // Opened again, it shows.
  bar().showInputBarWithCompleteHandler({}, {});
  EXPECT_TRUE(bar().isVisible());
  delete button;
}

// A screen presented by one inside a navigation stack, not by the root: the bar rides over the
// presented screen; under the root's view it would be out of sight.
TEST(CommentBarHostTest, RidesOverAScreenPresentedFromInsideANavigationStack) {
  test::ApplicationScope app;
  Window window;
  auto inner = std::make_shared<ViewController>();
  window.setRootViewController(std::make_shared<NavigationController>(inner));
  window.show();
  test::settle();
  auto presented = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  inner->presentViewController(presented, false);
  test::settle();
  JSMessageInputView& bar = JSMessageInputView::sharedInstance();
  bar.showInputBarWithCompleteHandler({}, {});
  EXPECT_EQ(bar.inputSuperView(), presented->view());
  EXPECT_TRUE(bar.isVisible());
  // The bar leaves first, while the screen whose view it rides on is still up.
  bar.dismissInputBar();
  inner->dismissViewController(false);
  test::settle();
}

// Records what the screen of an InputBar is asked.
class ScreenDelegate : public GrowingTextViewDelegate {
 public:
  // Refuses the line break and allows the rest, as a screen does that takes return as its send
  // key.
  bool shouldChangeText(GrowingTextView&, int location, int length, const QString& replacement) override {
    changes.push_back(replacement.toStdString());
    return replacement != QStringLiteral("\n");
  }
  std::vector<std::string> changes;
};

TEST(InputBarTest, EmotionKeysReachTheScreenAsTypingDoes) {
  test::ApplicationScope app;
  Window window;
  auto root = std::make_shared<ViewController>();
  window.setRootViewController(root);
  window.show();
  auto* bar = new InputBar(root->view());
  ScreenDelegate screen;
  bar->textView()->setDelegate(&screen);
  // Makes the emotion keyboard the text view's input view; switching it off below takes it away
  // again.
  bar->setShowEmoji(true);
  auto* emotions = qobject_cast<EmotionsView*>(bar->textView()->inputView());
  ASSERT_NE(emotions, nullptr);
  emotions->pages()[0]->selected(1);
  emotions->pages()[0]->selected(0);
  EXPECT_EQ(bar->textView()->text(), "😃😊");
  // The delete key comes through the same call as the emoji, told apart by its tag, and removes
  // the last emoji whole.
  emotions->pages()[0]->selected(EmojiGrid::kDeleteTag);
  EXPECT_EQ(bar->textView()->text(), "😃");
  emotions->sendButton()->click();
  // The send key asks the delegate about a line break, just as a typed return does. The delegate
  // refuses it, so the text stays unchanged.
  EXPECT_EQ(screen.changes.back(), "\n");
  // A typed return asks the same question.
  screen.changes.clear();
  QTest::keyClick(bar->textView()->internalTextView(), Qt::Key_Return);
  EXPECT_EQ(screen.changes, std::vector<std::string>{"\n"});
  EXPECT_EQ(bar->textView()->text(), "😃");
  bar->setShowEmoji(false);
  EXPECT_EQ(bar->textView()->inputView(), nullptr);
  // Without a delegate nothing is inserted.
  bar->textView()->setDelegate(nullptr);
  // An emoji goes in only after the delegate has allowed it, so with none to ask the text stays as
  // it was.
  bar->insertEmojiFace("😊");
  EXPECT_EQ(bar->textView()->text(), "😃");
}

// Keeps the keys in the order they were pressed, with markers in angle brackets for delete and
// send so that they cannot be confused with an emoji.
class Recorder : public DDEmotionsViewDelegate {
 public:
  void insertEmojiFace(const std::string& emoji) override { events.push_back(emoji); }
  void deleteEmojiFace() override { events.push_back("<delete>"); }
  void emotionViewClickSendButton() override { events.push_back("<send>"); }
  std::vector<std::string> events;
};

TEST(EmotionsViewTest, PagesKeysAndPageControl) {
  test::ApplicationScope app;
  EmotionsView keyboard;
  Recorder recorder;
  keyboard.setDelegate(&recorder);
  keyboard.resize(375, 210);
  keyboard.show();
  // The phone window stands for a 750 x 1334 screen: 4 pages of 8 columns.
  ASSERT_EQ(keyboard.pages().size(), 4u);
  EXPECT_EQ(keyboard.height(), 210);
  // One cell more than the page has emoji, 23 + 1 and 18 + 1, for the delete key at the end of
  // each page.
  EXPECT_EQ(keyboard.pages()[0]->cells().size(), 24u);
  EXPECT_EQ(keyboard.pages()[3]->cells().size(), 19u);
  keyboard.pages()[0]->cells().back()->click();
  keyboard.pages()[1]->cells()[0]->click();
  keyboard.emojiTabButton()->click();
  keyboard.sendButton()->click();
  // Four clicks, three events: the tab button reports nothing. The first key of page 1 is emoji 23
  // of the list, since page 0 holds 0 to 22.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"<delete>", "😱", "<send>"}));
  EXPECT_EQ(keyboard.pageControl()->numberOfPages(), 4);
  keyboard.scrollView()->setContentOffset(QPointF(375 * 1.75, 0));
  // The page is rounded down: at 1.75 pages the control still shows 1, not the nearer 2.
  EXPECT_EQ(keyboard.pageControl()->currentPage(), 1);
}

}  // namespace
}  // namespace qkl
