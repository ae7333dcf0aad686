// Life cycle of screens in windows, navigation stacks, tabs and modal presentation.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "UiTestSupport.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/View.h"

namespace qkl {
namespace {

using test::JournalScreen;
using Journal = std::vector<std::string>;

// Every screen made here writes to the one shared journal, so an expected list also checks the
// order of events between screens. app_ is declared first and so destroyed last, after the window
// and its widgets.
class ControllersTest : public ::testing::Test {
 protected:
  std::shared_ptr<JournalScreen> screen(const std::string& name) {
    return std::make_shared<JournalScreen>(name, journal_);
  }
  // The journal since the last call.
  Journal take() { return std::exchange(*journal_, {}); }

  test::ApplicationScope app_;
  std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
  Window window_;
};

TEST_F(ControllersTest, RootAppearsWhenTheWindowIsShownAndDisappearsWhenReplaced) {
  auto a = screen("A");
  // Setting the root loads its view at once, but the appearance calls wait until the window is on
  // screen.
  window_.setRootViewController(a);
  EXPECT_EQ(take(), (Journal{"A load"})) << "nothing appears before the window is shown";
  window_.show();
  EXPECT_EQ(take(), (Journal{"A willAppear", "A didAppear"}));
  EXPECT_EQ(a->view()->size(), Window::kDefaultSize);

  auto b = screen("B");
  window_.setRootViewController(b);
  // The two screens' calls interleave: the old one is told it will go before the new view is even
  // loaded, and both "did" calls come after both "will" calls. Pushes and full-screen
  // presentations below keep this same order.
  EXPECT_EQ(take(), (Journal{"A willDisappear", "B load", "B willAppear", "A didDisappear", "B didAppear"}));
  EXPECT_EQ(window_.rootViewController(), b);
  EXPECT_FALSE(a->isAppeared());
  window_.hide();
  EXPECT_EQ(take(), (Journal{"B willDisappear", "B didDisappear"}));
}

// A screen that fills its bar as its view loads, at the root of a navigation stack: the bar is
// filled once, with its final title and items, when the stack's view loads.
TEST_F(ControllersTest, ARootScreenFillingItsBarAsItLoadsHasItsButtonsMadeOnce) {
  // The factory given to withCustomView counts its runs, so a bar that was filled a second time
  // during loading would show up as made == 2.
  class Filling : public ViewController {
   public:
    int made = 0;
    void viewDidLoad() override {
      setTitle("标题");
      auto item = BarButtonItem::withCustomView(
          [this](QWidget* parent) {
            ++made;
            return new QPushButton(QStringLiteral("更多"), parent);
          },
          [] {});
      navigationItem()->setRightBarButtonItems({item, BarButtonItem::withTitle("分享", [] {})});
    }
  };
  auto filling = std::make_shared<Filling>();
  auto nav = std::make_shared<NavigationController>(filling);
  window_.setRootViewController(nav);
  window_.show();
  test::settle();
  EXPECT_EQ(filling->made, 1);
  EXPECT_EQ(nav->navigationBar()->titleText(), QStringLiteral("标题"));
  // findChildren searches all levels below the bar, and the one match is the custom view. The
  // button for the plain titled item is not a QPushButton, so it does not count here.
  EXPECT_EQ(nav->navigationBar()->findChildren<QPushButton*>().size(), 1);
}

TEST_F(ControllersTest, PushAndPopRunTheLifeCycleAndReleasePoppedScreens) {
  auto a = screen("A");
  auto nav = std::make_shared<NavigationController>(a);
  window_.setRootViewController(nav);
  window_.show();
  take();

  // The block below drops the local strong reference to B, which leaves the navigation stack as
  // the owner that keeps it alive. Holding a shared_ptr here instead would make the expiry check
  // after the pop fail.
  std::weak_ptr<JournalScreen> weakB;
  {
    auto b = screen("B");
    weakB = b;
    nav->pushViewController(b, true);
  }
  // The push is animated, yet the whole sequence is in the journal as soon as the call returns; no
  // event loop runs in between.
  EXPECT_EQ(take(), (Journal{"A willDisappear", "B load", "B willAppear", "A didDisappear", "B didAppear"}));
  EXPECT_EQ(nav->topViewController().get(), weakB.lock().get());
  EXPECT_EQ(weakB.lock()->navigationController(), nav.get());
  EXPECT_EQ(nav->navigationBar()->titleText(), "B");
  ASSERT_NE(nav->navigationBar()->backButton(), nullptr);
  // The screen below has the title "A", but without a back item of its own the button gets the
  // standard text and not that title.
  EXPECT_EQ(nav->navigationBar()->backButton()->text(), "返回");

  // The back button pops.
  QTest::mouseClick(nav->navigationBar()->backButton(), Qt::LeftButton);
  EXPECT_EQ(take(), (Journal{"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}));
  EXPECT_TRUE(weakB.expired()) << "the popped screen is released";
  EXPECT_EQ(nav->popViewController(false), nullptr) << "the root is never popped";
  EXPECT_EQ(nav->navigationBar()->backButton(), nullptr);
}

TEST_F(ControllersTest, PopToRootAndPopToReturnThePoppedScreensAndOnlyTheEndsTransition) {
  auto a = screen("A");
  auto b = screen("B");
  auto c = screen("C");
  auto d = screen("D");
  auto nav = std::make_shared<NavigationController>(a);
  // The stack is filled before the window shows, so pushes in direct succession all go through and
  // nothing appears yet. On a visible stack the second push would be dropped until the event loop
  // has turned.
  window_.setRootViewController(nav);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  nav->pushViewController(d, false);
  window_.show();
  take();

  auto popped = nav->popToViewController(b.get(), false);
  // Popped screens come back in stack order, the lowest first: from A B C D, popping to B gives C,
  // D.
  EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{c, d}));
  // C lies between the two ends and was not on screen, so it gets no calls; only the old and the
  // new top screen do.
  EXPECT_EQ(take(), (Journal{"D willDisappear", "B willAppear", "D didDisappear", "B didAppear"}));
  // D left the stack with the previous call. An unknown target pops nothing and returns an empty
  // list, so the stack is still A B for the next step.
  EXPECT_TRUE(nav->popToViewController(d.get(), false).empty()) << "not on the stack";

  popped = nav->popToRootViewController(false);
  EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{b}));
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{a}));
  // A popped screen loses its parent even while something else, here the local c, keeps it alive.
  EXPECT_EQ(c->parentViewController(), nullptr);
}

TEST_F(ControllersTest, NavigationBarFollowsTheItemsAndHidesPerScreen) {
  auto a = screen("A");
  auto b = screen("B");
  auto nav = std::make_shared<NavigationController>(a);
  window_.setRootViewController(nav);
  window_.show();
  // The back button shown over B is taken from the item of A, the screen below it, so the empty
  // title belongs on A.
  a->navigationItem()->setBackBarButtonItem(BarButtonItem::withTitle("", nullptr));
  int taps = 0;
  b->navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("发送", [&] { ++taps; }));
  // The preference is set before the push and applied as B comes on top. When it changes later on
  // the top screen, the bar and the view's geometry follow at once, without another push.
  b->setPrefersNavigationBarHidden(true);
  nav->pushViewController(b, false);

  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_FALSE(nav->navigationBar()->isVisible());
  EXPECT_EQ(b->view()->geometry().top(), 0) << "the screen takes the bar's room";
  b->setPrefersNavigationBarHidden(false);
  EXPECT_TRUE(nav->navigationBar()->isVisible());
  EXPECT_EQ(b->view()->geometry().top(), NavigationBar::kHeight);
  EXPECT_EQ(nav->navigationBar()->backButton()->text(), "") << "the screen below names the back button";
  EXPECT_EQ(nav->navigationBar()->backButton()->accessibleName(), "返回") << "an arrow alone is still read out";

  b->setTitle("新标题");
  EXPECT_EQ(nav->navigationBar()->titleText(), "新标题");
  // A title wider than the room between the buttons ends with "…" and is read out whole.
  const QString longTitle = QStringLiteral("家庭教育第24讲：如何与孩子沟通，家长必读的十个问题");
  b->setTitle(longTitle.toStdString());
  // titleText() gives the title as it was set, while the label inside the bar holds the shortened
  // text; the two must not be mixed up when comparing titles.
  EXPECT_EQ(nav->navigationBar()->titleText(), longTitle);
  auto* shown = nav->navigationBar()->findChild<QLabel*>();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->text().startsWith(QStringLiteral("家庭教育")) && shown->text().endsWith(QChar(0x2026))) << shown->text().toStdString();
  // The width is measured with the label's own font, so this holds whatever font the platform
  // picks: the cut text, including its ellipsis, fits the label.
  EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width());
  EXPECT_EQ(shown->accessibleName(), longTitle);
  b->setTitle("新标题");
  ASSERT_EQ(nav->navigationBar()->rightButtons().size(), 1u);
  QTest::mouseClick(nav->navigationBar()->rightButtons()[0], Qt::LeftButton);
  EXPECT_EQ(taps, 1);

  nav->popViewController(false);
  // Hiding belongs to each screen: A never asked for it, so the bar is there again whatever B had
  // set.
  EXPECT_TRUE(nav->navigationBar()->isVisible());
  EXPECT_EQ(nav->navigationBar()->titleText(), "A");
}

// A screen is made, titled and put in its bar before the window shows: the bar cuts the title
// to the room it has once it shows, and to a new room when that changes.
TEST_F(ControllersTest, ABarFilledBeforeItShowsCutsItsTitleToItsRoom) {
  const QString longTitle = QStringLiteral("家庭教育第24讲：如何与孩子沟通，家长必读的十个问题");
  auto a = screen("A");
  a->setTitle(longTitle.toStdString());
  auto nav = std::make_shared<NavigationController>(a);
  window_.setRootViewController(nav);
  // The label is fetched before the window shows and checked again afterwards, so the bar has to
  // update this same label and not replace it.
  auto* shown = nav->navigationBar()->findChild<QLabel*>();
  ASSERT_TRUE(shown);
  window_.show();
  EXPECT_TRUE(shown->text().startsWith(QStringLiteral("家庭教育")) && shown->text().endsWith(QChar(0x2026))) << shown->text().toStdString();
  EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width());
  EXPECT_EQ(shown->accessibleName(), longTitle);
  const QString cut = shown->text();
  window_.resize(window_.width() + 200, window_.height());
  // Delivers the resize and the layout it causes; the label is not expected to have its new text
  // before this.
  QCoreApplication::processEvents();
  // To show more, the bar must cut again from the full title. Shortening the text already in the
  // label could never bring characters back.
  EXPECT_GT(shown->text().size(), cut.size()) << "a wider bar shows more of it";
  EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width());
}

// The bar only shows a screen's title view while the screen is on top; the screen's item keeps
// it, so a replaced view and the last one of a popped screen are freed.
TEST_F(ControllersTest, AScreensTitleViewsGoWithItsItem) {
  auto a = screen("A");
  auto b = screen("B");
  auto nav = std::make_shared<NavigationController>(a);
  window_.setRootViewController(nav);
  window_.show();
  // A QPointer turns null when its widget is deleted, so these two tell when each title view is
  // freed without owning it.
  QPointer<QWidget> first = new QWidget();
  QPointer<QWidget> second = new QWidget();
  b->navigationItem()->setTitleView(first);
  nav->pushViewController(b, false);
  EXPECT_EQ(first->parentWidget(), nav->navigationBar());
  b->navigationItem()->setTitleView(second);
  // Deletions asked for with deleteLater wait for an event loop, which does not run here. Sending
  // them by hand lets the next check see that the replaced view is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  nav->popViewController(false);
  ASSERT_TRUE(second) << "freed with the screen, not before";
  // The pop already made the stack let go of B, so this drops its last reference. Its navigation
  // item goes with it and takes the second title view along.
  b.reset();
  test::settle();
  EXPECT_FALSE(second);
}

TEST_F(ControllersTest, TabsSwitchWithTheLifeCycleAndReportARetapToTheTopScreen) {
  auto a = screen("A");
  auto b = screen("B");
  auto pushed = screen("P");
  auto tabs = std::make_shared<TabBarController>();
  auto navA = std::make_shared<NavigationController>(a);
  navA->setTitle("NA");
  tabs->setViewControllers({navA, b});
  window_.setRootViewController(tabs);
  window_.show();
  // Only the selected tab loads its view. B's load shows up in the journal when its tab is first
  // tapped.
  EXPECT_EQ(take(), (Journal{"A load", "A willAppear", "A didAppear"}));

  std::vector<std::string> selected;
  // The callback gets the tab's own controller, not the screen on top of it: a tap on the first
  // tab notes "NA", the stack's title, and not "A".
  tabs->setDidSelect([&](ViewController& vc) { selected.push_back(vc.title()); });
  TabBar* bar = tabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rectForItem(1).center());
  EXPECT_EQ(take(), (Journal{"A willDisappear", "B load", "B willAppear", "A didDisappear", "B didAppear"}));
  EXPECT_EQ(tabs->selectedIndex(), 1);

  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rectForItem(1).center());
  // Tapping the selected tab again gives a reselect and no appearance calls, since nothing leaves
  // the screen.
  EXPECT_EQ(take(), (Journal{"B reselect"}));

  tabs->setShouldSelect([](ViewController&) { return false; });
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rectForItem(0).center());
  EXPECT_EQ(tabs->selectedIndex(), 1) << "a refused tap keeps the tab";
  tabs->setShouldSelect({});
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rectForItem(0).center());
  take();

  // A re-tap reaches the top screen of the selected stack; a pushed screen may hide the bar.
  pushed->setHidesBottomBarWhenPushed(true);
  navA->pushViewController(pushed, false);
  EXPECT_FALSE(tabs->tabBar()->isVisible());
  // With the bar hidden, the stack's view takes over its room and fills the window's whole height.
  EXPECT_EQ(navA->view()->height(), Window::kDefaultSize.height());
  navA->popViewController(false);
  EXPECT_TRUE(tabs->tabBar()->isVisible());
  take();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rectForItem(0).center());
  EXPECT_EQ(take(), (Journal{"A reselect"}));
  // Traced through the taps: B is selected, B is tapped again, the refused tap adds nothing, then
  // the stack is selected and tapped again. Re-taps are reported like first taps, while pushing
  // and popping within the stack is not reported.
  EXPECT_EQ(selected, (std::vector<std::string>{"B", "B", "NA", "NA"}));
}

TEST_F(ControllersTest, FullScreenPresentationCoversTheScreenBelowAndDismissalUncoversIt) {
  auto a = screen("A");
  auto b = screen("B");
  window_.setRootViewController(a);
  window_.show();
  take();
  bool presented = false;
  // The completion has run by the time the call returns, even when animated; the same goes for the
  // dismissal below.
  a->presentViewController(b, true, [&] { presented = true; });
  EXPECT_TRUE(presented);
  EXPECT_EQ(take(), (Journal{"A willDisappear", "B load", "B willAppear", "A didDisappear", "B didAppear"}));
  EXPECT_EQ(a->presentedViewController(), b.get());
  EXPECT_EQ(b->presentingViewController(), a.get());
  EXPECT_EQ(window_.topViewController(), b.get());

  // A second presentation from the covered screen is refused.
  auto c = screen("C");
  // Starts true and is cleared only by the completion, so staying true shows that a refused
  // presentation does not call its completion either.
  bool refused = true;
  a->presentViewController(c, false, [&] { refused = false; });
  EXPECT_TRUE(refused);

  bool dismissed = false;
  b->dismissViewController(true, [&] { dismissed = true; });
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(take(), (Journal{"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(b->presentingViewController(), nullptr);
}

TEST_F(ControllersTest, OverFullScreenLeavesTheScreenBelowAndReplacingTheRootDismissesAll) {
  auto a = screen("A");
  auto sheet = screen("S");
  // In this style the screen below stays visible, so A gets no disappearance calls when the sheet
  // comes and no appearance calls when it goes.
  sheet->setModalPresentationStyle(ModalPresentationStyle::kOverFullScreen);
  auto nav = std::make_shared<NavigationController>(a);
  window_.setRootViewController(nav);
  window_.show();
  take();
  a->presentViewController(sheet, false);
  EXPECT_EQ(take(), (Journal{"S load", "S willAppear", "S didAppear"}));
  EXPECT_TRUE(a->view()->isVisible());

  // Dismissing from the presenter dismisses what it presents.
  a->dismissViewController(false);
  EXPECT_EQ(take(), (Journal{"S willDisappear", "S didDisappear"}));

  a->presentViewController(sheet, false);
  take();
  auto root = screen("R");
  window_.setRootViewController(root);
  // A was still on screen under the sheet, so both it and the sheet have to be told they
  // disappear, the lower one first. Both hear it before the new root loads.
  EXPECT_EQ(take(), (Journal{"A willDisappear", "S willDisappear", "R load", "R willAppear", "A didDisappear",
                             "S didDisappear", "R didAppear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
}

// A screen that pushes another as it appears (a launch screen that moves on at once).
class PushingScreen : public test::JournalScreen {
 public:
  using JournalScreen::JournalScreen;
  // The base call comes first so that "A willAppear" is noted before anything the push causes. The
  // exchange empties next before pushing, so that coming back to this screen later does not push
  // again.
  void viewWillAppear(bool animated) override {
    JournalScreen::viewWillAppear(animated);
    if (next) navigationController()->pushViewController(std::exchange(next, nullptr), false);
  }
  std::shared_ptr<ViewController> next;
};

TEST_F(ControllersTest, AScreenPushedWhileTheStackAppearsGetsItsOwnAppearance) {
  auto a = std::make_shared<PushingScreen>("A", journal_);
  a->next = screen("B");
  window_.setRootViewController(std::make_shared<NavigationController>(a));
  take();
  window_.show();
  // The push happens inside A's willAppear. A therefore goes straight to willDisappear and never
  // gets a didAppear, while B runs through a complete appearance of its own.
  EXPECT_EQ(take(), (Journal{"A willAppear", "A willDisappear", "B load", "B willAppear", "A didDisappear",
                             "B didAppear"}));
  EXPECT_TRUE(window_.topViewController()->isAppeared());
}

// Two pushes handled in a row (a double tap, a row and the link it opens) put one screen on top;
// once the event loop has turned the next push goes through. A stack that is not on screen is
// built without the guard.
TEST_F(ControllersTest, APushWhileAnotherIsBeingShownIsDropped) {
  auto nav = std::make_shared<NavigationController>(screen("A"));
  auto b = screen("B");
  auto c = screen("C");
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  EXPECT_EQ(nav->viewControllers().size(), 3u) << "off screen: not guarded";
  EXPECT_FALSE(nav->isPushPending());

  // Puts a single new screen on the stack, which releases b and c so that they can be pushed again
  // below.
  nav->setViewControllers({screen("A")}, false);
  window_.setRootViewController(nav);
  window_.show();
  nav->pushViewController(b, true);
  // The push is done as far as the stack is concerned, b being on top already, but it counts as
  // pending until the event loop turns. Another push in that time is ignored, not queued.
  EXPECT_TRUE(nav->isPushPending());
  nav->pushViewController(c, true);
  EXPECT_EQ(nav->topViewController(), b);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  // The dropped screen was not adopted by the stack, so the same object can be pushed again later,
  // as is done below.
  EXPECT_EQ(c->parentViewController(), nullptr);

  QCoreApplication::processEvents();
  EXPECT_FALSE(nav->isPushPending());
  nav->pushViewController(c, true);
  EXPECT_EQ(nav->topViewController(), c);
  // A pop is never held back.
  nav->popViewController(true);
  EXPECT_EQ(nav->topViewController(), b);
}

TEST_F(ControllersTest, ControllerOfViewFindsTheScreenAboveASubview) {
  auto a = screen("A");
  auto* child = new QWidget(a->view());
  auto* grandchild = new QWidget(child);
  // The search climbs the parent chain: from the grandchild over its parent to the view that
  // belongs to the screen. The loose widget's chain ends without a screen, which gives null.
  EXPECT_EQ(ViewController::controllerOfView(grandchild), a.get());
  QWidget loose;
  EXPECT_EQ(ViewController::controllerOfView(&loose), nullptr);
}

// A view that begins its painting with an opaque colour filling it tells Qt it paints every
// pixel, so what lies under it is not painted first; a clear or rounded background does not. The
// navigation view covers its window so: the window's own black is never painted under it.
TEST_F(ControllersTest, AViewFilledByAnOpaqueColourCoversWhatLiesUnderIt) {
  View view;
  view.setBackgroundColor(Qt::white);
  EXPECT_FALSE(view.testAttribute(Qt::WA_OpaquePaintEvent)) << "only a view that asks for it";
  // The attribute is a promise to Qt that every pixel gets painted, so it must be worked out anew
  // when any of its conditions changes: the wish for it, the fill's alpha and the corner radius.
  // Keeping it with a see-through or rounded fill would leave stale pixels behind the view.
  view.setOpaqueWhenFilled(true);
  EXPECT_TRUE(view.testAttribute(Qt::WA_OpaquePaintEvent));
  view.setBackgroundColor(QColor(255, 255, 255, 128));
  EXPECT_FALSE(view.testAttribute(Qt::WA_OpaquePaintEvent)) << "a see-through colour";
  view.setBackgroundColor(Qt::white);
  view.setCornerRadius(4);
  EXPECT_FALSE(view.testAttribute(Qt::WA_OpaquePaintEvent)) << "its corners show what lies under them";
  view.setCornerRadius(0);
  EXPECT_TRUE(view.testAttribute(Qt::WA_OpaquePaintEvent));

  auto navigation = std::make_shared<NavigationController>(screen("A"));
  window_.setRootViewController(navigation);
  window_.show();
  test::settle();
  EXPECT_TRUE(navigation->view()->testAttribute(Qt::WA_OpaquePaintEvent));
  window_.repaint();
  const QImage shown = window_.grab().toImage();
  // The sampled pixel lies 10 in from the left and 10 up from the bottom, well away from the
  // navigation bar, where only the views' own backgrounds cover the window.
  EXPECT_NE(QColor(shown.pixel(10, shown.height() - 10)), QColor(Qt::black)) << "the window's black stays covered";
}

}  // namespace
}  // namespace qkl
