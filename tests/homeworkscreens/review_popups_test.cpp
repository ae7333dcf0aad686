// The adopt and refuse popups on their own, offscreen: the stars, a confirmation without a rating,
// the comment limit at character boundaries, the same-tutor choice, the card over a keyboard; the
// reasons' single choice, an empty list, cancel and the mask.

#include <gtest/gtest.h>

#include <QPropertyAnimation>
#include <QTest>
#include <optional>

#include "common/screens/Keyboard.h"
#include "common/screens/ProgressOverlay.h"
#include "homework/screens/PopRadioButton.h"
#include "homework/screens/ReviewPopups.h"
#include "ui/TextView.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

// The defaults differ from what the star test expects (2 and false), so a match there shows that
// the handler really wrote the fields. An empty optional around this struct means that the handler
// never ran.
struct Handed {
  int32_t rate = -1;
  std::string comment;
  bool same = true;
};

class ReviewPopupsTest : public ::testing::Test {
 protected:
  ReviewPopupsTest() {
    window_.resize(375, 667);
    window_.show();
  }
  // The overlay is reached through static functions and not through the window, so a notice left
  // by one test could be found by the next one's current().
  ~ReviewPopupsTest() override { ProgressOverlay::hide(); }

  QKLHomeworkCheckingAdoptController* presentAdopt(std::optional<Handed>* handed) {
    auto* popup = new QKLHomeworkCheckingAdoptController;
    // The handler writes through the caller's pointer, so the optional has to be declared in the
    // test before the popup and live as long as the popup can still confirm.
    popup->setConfirmHandler([handed](int32_t rate, const std::string& comment, bool same) {
      *handed = Handed{rate, comment, same};
    });
    popup->presentPopupControllerAnimated(&window_, false);
    test::settle();
    return popup;
  }
  // Runs the popup's animations to their ends.
  static void finishAnimations(QObject* popup) {
    // Setting the time to the full duration puts a running animation at its end value and finishes
    // it without waiting. Only animations that are children of the popup are found. The settle
    // afterwards lets the work that follows an animation's end take place.
    for (auto* animation : popup->findChildren<QPropertyAnimation*>()) animation->setCurrentTime(animation->duration());
    test::settle();
  }

  test::ApplicationScope app_;
  QWidget window_;
};

// The numbers hang together: a card 300 wide with a margin of 16 on both sides leaves 268 for the
// comment field and for the same-tutor button.
TEST_F(ReviewPopupsTest, TheCardStacksItsContentOnTheThemesWidth) {
  std::optional<Handed> handed;
  // A QPointer turns null when its object is destroyed, which is how the end of this test can see
  // that cancelling removed the popup.
  QPointer<QKLHomeworkCheckingAdoptController> popup = presentAdopt(&handed);
  EXPECT_EQ(popup->geometry(), window_.rect()) << "the mask covers the window";
  EXPECT_EQ(popup->popupView()->width(), 300);
  EXPECT_EQ(popup->textView()->geometry(), QRect(16, popup->textView()->y(), 268, 50));
  EXPECT_EQ(popup->sameButton()->x(), 16);
  EXPECT_EQ(popup->sameButton()->width(), 268);
  // QRect::bottom() is the last row inside the rectangle, top + height - 1, so a bar that ends
  // flush with the card gives the card's height less one.
  EXPECT_EQ(popup->confirmButton()->parentWidget()->geometry().bottom(), popup->popupView()->height() - 1)
      << "the button bar sits on the card's bottom edge";
  EXPECT_EQ(popup->popupView()->geometry().center(), window_.rect().center());
  // The card is 300 wide and centred in 375, which leaves about 37 free on the left, so the point
  // (5, 5) falls on the mask.
  QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(5, 5));
  test::settle();
  EXPECT_TRUE(popup && popup->isVisible()) << "a tap on the mask does nothing";
  popup->cancelButton()->click();
  finishAnimations(popup);
  // Objects given to deleteLater die only when their DeferredDelete event is delivered; this
  // delivers it now, before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(popup) << "cancel removes the popup";
  EXPECT_FALSE(handed) << "cancel hands nothing back";
}

TEST_F(ReviewPopupsTest, StarsReportTheTappedOneAndConfirmNeedsARating) {
  std::optional<Handed> handed;
  auto* popup = presentAdopt(&handed);
  popup->confirmButton()->click();
  // Without a rating the handler is not called: the popup stays open and the overlay asks for a
  // rating instead.
  EXPECT_FALSE(handed);
  ASSERT_TRUE(ProgressOverlay::current());
  EXPECT_EQ(ProgressOverlay::current()->labelText(), QStringLiteral("请先评价老师的讲解"));
  EXPECT_TRUE(popup->isVisible());

  RatingBar* bar = popup->ratingBar();
  EXPECT_EQ(bar->starWidth(), 25);
  struct Tap {
    double x;
    int rate;
    double litWidth;
  };
  // With stars 25 wide, a tap at 60 falls in the third (50 to 75), so the rate is 3 and 75 is lit.
  // At 125.5 the place counts as a sixth star: the rate stays at 5 while the lit width becomes
  // 150. The last tap, at 26, leaves the rate of 2 that is confirmed below.
  const Tap taps[] = {{3, 1, 25}, {124, 5, 125}, {60, 3, 75}, {125.5, 5, 150}, {26, 2, 50}};
  for (const Tap& tap : taps) {
    // A simulated click takes whole pixels inside the widget, so a place at or beyond the bar's
    // width goes to tapAt, which accepts a fraction.
    if (tap.x < bar->width()) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(static_cast<int>(tap.x), 12));
    } else {
      bar->tapAt(tap.x);  // a tap that ends just past the last star
    }
    EXPECT_EQ(popup->rate(), tap.rate) << tap.x;
    EXPECT_EQ(bar->topView()->width(), tap.litWidth) << tap.x;
  }
  // Two clicks bring the choice back to where it started, which is off.
  popup->sameButton()->click();
  popup->sameButton()->click();
  popup->confirmButton()->click();
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->rate, 2);
  EXPECT_EQ(handed->comment, "") << "no comment typed";
  EXPECT_FALSE(handed->same) << "toggled twice";
}

TEST_F(ReviewPopupsTest, TheCommentKeepsWholeCharactersWithin30Units) {
  struct Case {
    std::string before;
    std::string pasted;
    std::string after;
  };
  // Four bytes in UTF-8 but a surrogate pair in the UTF-16 text of the field, so a cut between its
  // two units would leave half a character.
  const std::string smile = "\xF0\x9F\x98\x80";  // two units
  const std::string accented = "e\xCC\x81";     // e and its combining accent: one character of two units
  // The limit counts UTF-16 units but drops whole characters. After 29 letters a smile would end
  // at unit 31, so all of it goes; after 28 the first smile ends exactly at 30 and stays, and the
  // second goes. The Chinese character is one unit, though three bytes, so 29 letters fit after
  // it.
  const Case cases[] = {
      {"", std::string(40, 'x'), std::string(30, 'x')},
      {std::string(29, 'a'), "bcd", std::string(29, 'a') + "b"},
      {std::string(29, 'a'), smile, std::string(29, 'a')},
      {std::string(28, 'a'), smile + smile, std::string(28, 'a') + smile},
      {std::string(29, 'a'), accented, std::string(29, 'a')},
      {"", "好" + std::string(30, 'y'), "好" + std::string(29, 'y')},
  };
  std::optional<Handed> handed;
  auto* popup = presentAdopt(&handed);
  TextView* comment = popup->textView();
  for (const Case& c : cases) {
    comment->setPlainText(QString::fromStdString(c.before));
    // setPlainText leaves the cursor at the start, and the paste has to land at the end for these
    // cases.
    comment->moveCursor(QTextCursor::End);
    comment->insertPlainText(QString::fromStdString(c.pasted));  // a paste
    EXPECT_EQ(comment->textString(), c.after) << c.before.size() << " + " << c.pasted;
  }
  // A paste inside the text gives up its own tail, not the text after it.
  comment->setPlainText(QString::fromStdString(std::string(20, 'a') + std::string(5, 'z')));
  QTextCursor cursor = comment->textCursor();
  cursor.setPosition(20);
  comment->setTextCursor(cursor);
  comment->insertPlainText(QString::fromStdString(std::string(10, 'm')));
  EXPECT_EQ(comment->textString(), std::string(20, 'a') + std::string(5, 'm') + std::string(5, 'z'));

  // Confirming is refused without a rating, so one star is tapped before the comment can be handed
  // over.
  popup->ratingBar()->tapAt(1);
  popup->confirmButton()->click();
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->comment, std::string(20, 'a') + std::string(5, 'm') + std::string(5, 'z'));
}

TEST_F(ReviewPopupsTest, CompositionStartsOnlyWithinTheLimitAndItsCommitIsCut) {
  std::optional<Handed> handed;
  auto* popup = presentAdopt(&handed);
  TextView* comment = popup->textView();
  comment->setFocus();
  comment->setPlainText(QString::fromStdString(std::string(29, 'a')));
  comment->moveCursor(QTextCursor::End);
  // The text of this constructor is preedit text: it is displayed while composing but does not
  // belong to the document, so the field still reports 29 letters.
  QInputMethodEvent composing(QStringLiteral("ni"), {});
  QCoreApplication::sendEvent(comment, &composing);
  EXPECT_EQ(comment->textString(), std::string(29, 'a')) << "the composition is not text yet";
  QInputMethodEvent committed;
  // The commit brings two characters for one free unit: 29 + 2 is 31, so the second one is
  // dropped.
  committed.setCommitString(QStringLiteral("你好"));
  QCoreApplication::sendEvent(comment, &committed);
  EXPECT_EQ(comment->textString(), std::string(29, 'a') + "你") << "cut to 30 once composing ends";
  // The field now holds 30 units, so neither this composition nor the commit that follows it
  // changes the text.
  QInputMethodEvent more(QStringLiteral("hao"), {});
  QCoreApplication::sendEvent(comment, &more);
  QInputMethodEvent late;
  late.setCommitString(QStringLiteral("好"));
  QCoreApplication::sendEvent(comment, &late);
  EXPECT_EQ(comment->textString(), std::string(29, 'a') + "你") << "no composition starts at the limit";
}

TEST_F(ReviewPopupsTest, ACoveringKeyboardRaisesTheCardAndADesktopsLeavesIt) {
  std::optional<Handed> handed;
  auto* popup = presentAdopt(&handed);
  // Taken before any keyboard notice, as the place the card has to keep on a desktop and return to
  // after hiding.
  const QPoint centred = popup->popupView()->geometry().center();
  // A frame of height 0 at the window's lower edge covers nothing, so the card must not move.
  Keyboard::shared().postWillShow(QRectF(0, 667, 375, 0));  // a desktop
  finishAnimations(popup);
  EXPECT_EQ(popup->popupView()->geometry().center(), centred);

  // The keyboard leaves the upper 409 of 667, so the card's centre should come to 204.5; the
  // tolerance of 1 is there because widget positions are whole pixels.
  Keyboard::shared().postWillShow(QRectF(0, 667 - 258, 375, 258));
  finishAnimations(popup);
  EXPECT_NEAR(popup->popupView()->geometry().center().y(), (667 - 258) / 2.0, 1);
  EXPECT_EQ(popup->popupView()->geometry().center().x(), centred.x());
  Keyboard::shared().postWillHide();
  finishAnimations(popup);
  EXPECT_EQ(popup->popupView()->geometry().center(), centred);
}

TEST_F(ReviewPopupsTest, OneReasonIsChosenAtATimeFromTheFirst) {
  // A list and not a single string, so that the comparison at the end also proves that the handler
  // ran exactly once.
  std::vector<std::string> handed;
  auto* popup = new QKLHomeworkCheckingRefuseController({"讲解有误", "批改太慢", "没有讲解"});
  popup->setConfirmHandler([&handed](const std::string& reason) { handed.push_back(reason); });
  popup->presentPopupControllerAnimated(&window_, false);
  test::settle();
  const auto& buttons = popup->radioButtons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_TRUE(buttons[0]->isSelected());
  EXPECT_EQ(popup->refuseReason(), "讲解有误");
  QTest::mouseClick(buttons[2], Qt::LeftButton);
  // The second click on the same button checks that a chosen reason cannot be switched off, which
  // would leave the popup with none.
  QTest::mouseClick(buttons[2], Qt::LeftButton);
  EXPECT_FALSE(buttons[0]->isSelected());
  EXPECT_TRUE(buttons[2]->isSelected()) << "the chosen one stays chosen";
  EXPECT_EQ(popup->refuseReason(), "没有讲解");
  const int oneLine = buttons[1]->height();
  EXPECT_GT(oneLine, 0);
  popup->confirmButton()->click();
  EXPECT_EQ(handed, std::vector<std::string>{"没有讲解"});

  // With no reasons there is nothing to choose first, so no reason is reported and the confirm
  // button is disabled from the start.
  auto* empty = new QKLHomeworkCheckingRefuseController({});
  empty->presentPopupControllerAnimated(&window_, false);
  EXPECT_FALSE(empty->refuseReason());
  EXPECT_FALSE(empty->confirmButton()->isEnabled()) << "a refusal names its reason";
  empty->dismissPopupControllerAnimated(false);
}

}  // namespace
}  // namespace qkl
