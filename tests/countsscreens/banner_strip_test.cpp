// The banner strip offscreen: the endless item count, the timer's animated step with its
// re-centring, swipes either way that re-centre, a tap, and a fetch that fails without a session.

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QWindow>

#include "shell/screens/QKLAutoScrollBanner.h"
#include "shell/screens/QKLAutoScrollBannerCell.h"
#include "ui/ScrollView.h"
#include "ui/QtMainQueue.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

std::shared_ptr<QKLBanner> banner(const std::string& title, const std::string& link) {
  auto entry = std::make_shared<QKLBanner>();
  entry->setPicUrl("");
  entry->setTitle(title);
  if (!link.empty()) entry->setJumpUrl(link);
  return entry;
}

// Counts the events of one type that reach a widget.
class EventCounter : public QObject {
 public:
  EventCounter(QObject* target, QEvent::Type type, int* count) : target_(target), type_(type), count_(count) {
    target_->installEventFilter(this);
  }
  ~EventCounter() override { target_->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++*count_;
    return false;
  }

 private:
  QObject* target_;
  QEvent::Type type_;
  int* count_;
};

class BannerStripTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = MainQueue::setCurrent(queue_); }
  void TearDown() override {
    strip_.reset();
    MainQueue::setCurrent(previous_);
  }
  QKLAutoScrollBanner& make(QKLBannerList banners) {
    strip_ = std::make_unique<QKLAutoScrollBanner>(QKLAutoScrollBannerModel::Services{}, 2);
    strip_->resize(375, 139);
    strip_->show();
    test::settle();
    strip_->viewModel().setBannerList(std::move(banners));
    strip_->reloadData();
    strip_->resetScrollTimer();
    return *strip_;
  }
  // The strip's step, once its animated move and the re-centring after it are over.
  void step() {
    const int64_t item = strip_->currentItem();
    strip_->nextActivity();
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip_->collectionView()->contentOffset().x() != item * 375.0; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resting(); }, 10000));
    // The move's last frame can land inside that wait's own settling, with the strip's
    // re-centring and page posted after it: let them run.
    test::settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return resting(); }, 10000));
  }
  // At rest on the middle copy. The offset must be a page's exactly: an animated move's first
  // frame can stand a fraction of a point past the page it left.
  bool resting() {
    test::settle();
    const int64_t n = strip_->viewModel().bannerCount();
    const ScrollView* view = strip_->collectionView();
    return !view->isDragging() && !view->isDecelerating() &&
           view->contentOffset().x() == static_cast<double>(strip_->currentItem()) * 375.0 && strip_->currentItem() >= n &&
           strip_->currentItem() < 2 * n;
  }
  // A drag of the strip by `dx` points that rests before the release; waits for it to rest.
  void swipe(int dx) {
    const QPoint from(dx < 0 ? 350 : 25, 70);
    test::drag(strip_->windowHandle(), from, from + QPoint(dx, 0), 10, 20, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return resting(); }, 10000));
  }
  test::ApplicationScope app_;
  std::shared_ptr<QtMainQueue> queue_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::unique_ptr<QKLAutoScrollBanner> strip_;
};

TEST_F(BannerStripTest, TwoBannersPageThroughTheMiddleCopy) {
  QKLAutoScrollBanner& strip = make({banner("一", "qkl://news?newsId=1"), banner("二", "qkl%3A%2F%2Fnews%3FnewsId%3D2")});
  EXPECT_EQ(strip.numberOfItems(), 6);
  EXPECT_EQ(strip.currentItem(), 2);
  EXPECT_EQ(strip.currentPage(), 0);
  EXPECT_TRUE(strip.isTimerRunning());
  // The steps below are taken by hand: a timer step landing in the middle of one, on a slow
  // machine, would move the strip twice.
  strip.stopScrollTimer();
  step();
  EXPECT_EQ(strip.currentItem(), 3);
  EXPECT_EQ(strip.currentPage(), 1);
  step();
  EXPECT_EQ(strip.currentItem(), 2) << "landing on item 4 jumps back to the middle copy";
  EXPECT_EQ(strip.currentPage(), 0);

  std::vector<std::string> opened;
  strip.viewModel().setLinkOpener([&](const std::string& url) { opened.push_back(url); });
  std::vector<std::pair<int64_t, std::optional<std::string>>> taps;
  strip.setDidTouchedBanner([&](int64_t index, const std::optional<std::string>& url) { taps.emplace_back(index, url); });
  step();
  strip.didSelectCurrentItem();
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].first, 3);
  EXPECT_EQ(taps[0].second, std::optional<std::string>("qkl%3A%2F%2Fnews%3FnewsId%3D2"));
  EXPECT_EQ(opened, std::vector<std::string>{"qkl://news?newsId=2"});
}

// The strip at rest draws nothing more: its dots are drawn over it and asked for again only when
// the page changes (asking from the strip's own paint repainted both without end).
TEST_F(BannerStripTest, AStripAtRestPaintsOnlyWhenItsPageChanges) {
  QKLAutoScrollBanner& strip = make({banner("一", ""), banner("二", "")});
  strip.stopScrollTimer();
  test::settle();
  int paints = 0;
  EventCounter counter(&strip, QEvent::Paint, &paints);
  QTest::qWait(300);
  EXPECT_EQ(paints, 0) << "a strip at rest keeps repainting";
  step();
  EXPECT_GT(paints, 0) << "the new page's dots were not drawn";
  const int afterStep = paints;
  QTest::qWait(300);
  EXPECT_EQ(paints, afterStep);
}

TEST_F(BannerStripTest, SwipesEitherWayReCentreOnTheMiddleCopyAndATapOpensTheBannerShown) {
  QKLAutoScrollBanner& strip = make({banner("一", ""), banner("二", ""), banner("三", "qkl://news?newsId=3")});
  strip.stopScrollTimer();
  ASSERT_EQ(strip.currentItem(), 3);
  swipe(250);
  EXPECT_EQ(strip.currentItem(), 5) << "back from the first of the middle copy to the last of it";
  EXPECT_EQ(strip.currentPage(), 2);
  swipe(-250);
  EXPECT_EQ(strip.currentItem(), 3) << "on from the last of the middle copy to its first";
  EXPECT_EQ(strip.currentPage(), 0);
  swipe(-250);
  swipe(-250);
  EXPECT_EQ(strip.currentItem(), 5);

  std::vector<int64_t> taps;
  strip.setDidTouchedBanner([&](int64_t index, const std::optional<std::string>&) { taps.push_back(index); });
  test::click(strip.windowHandle(), QPoint(100, 70));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !taps.empty(); }, 2000));
  EXPECT_EQ(taps, std::vector<int64_t>{5});
}

TEST_F(BannerStripTest, OneBannerOrNoneHasNoTimer) {
  EXPECT_EQ(make({banner("一", "")}).numberOfItems(), 1);
  EXPECT_FALSE(strip_->isTimerRunning());
  EXPECT_EQ(make({}).numberOfItems(), 0);
  EXPECT_FALSE(strip_->isTimerRunning());
}

TEST_F(BannerStripTest, AFailedFetchShowsItsErrorAndKeepsTheBanners) {
  QKLAutoScrollBanner& strip = make({banner("一", ""), banner("二", "")});
  bool failed = false;
  strip.fetchDataWithType().subscribe([](const QKLBannerList&) {}, [&](const Error&) { failed = true; }, [] {});
  EXPECT_TRUE(failed);
  EXPECT_FALSE(strip.errorText().empty());
  EXPECT_EQ(strip.numberOfItems(), 6);
}

// A banner's link may take its screen away, strip and all (a link that rebuilds the screens): the
// tap still reports the link it opened, and nothing touches the strip afterwards.
TEST_F(BannerStripTest, ALinkThatTakesTheStripAwayStillReportsTheTap) {
  QKLAutoScrollBannerModel::Services services;
  services.openURL = [this](const std::string&) { strip_.reset(); };
  strip_ = std::make_unique<QKLAutoScrollBanner>(services, 2);
  strip_->resize(375, 139);
  strip_->viewModel().setBannerList({banner("一", "qkl://rebuild")});
  strip_->reloadData();
  std::optional<std::string> told;
  strip_->setDidTouchedBanner([&](int64_t, const std::optional<std::string>& url) { told = url; });
  strip_->didSelectCurrentItem();
  EXPECT_FALSE(strip_);
  EXPECT_EQ(told, "qkl://rebuild");
}

// As a list's header places it: made with no size, hidden while it has no banners, given its
// banners while still hidden, then shown at its size. The page on show is the middle copy's first,
// drawn by a cell the strip's full size.
TEST_F(BannerStripTest, BannersGivenWhileHiddenShowOnceTheStripIsShown) {
  QWidget header;
  header.resize(375, 300);
  strip_ = std::make_unique<QKLAutoScrollBanner>(QKLAutoScrollBannerModel::Services{}, 0);
  strip_->setParent(&header);
  const auto unparent = qScopeGuard([this] { strip_->setParent(nullptr); });  // the fixture deletes it
  strip_->setGeometry(0, 0, 375, 0);
  strip_->hide();
  header.show();
  test::settle();
  strip_->viewModel().setBannerList({banner("一", ""), banner("二", ""), banner("三", "")});
  strip_->reloadData();
  strip_->setGeometry(0, 0, 375, 139);
  strip_->show();
  test::settle();
  EXPECT_EQ(strip_->currentItem(), 3);
  EXPECT_EQ(strip_->currentPage(), 0);
  const QKLAutoScrollBannerCell* shown = nullptr;
  for (QWidget* child : strip_->findChildren<QWidget*>()) {
    auto* cell = dynamic_cast<QKLAutoScrollBannerCell*>(child);
    if (cell && cell->isVisible() && cell->item() == strip_->currentItem()) shown = cell;
  }
  ASSERT_NE(shown, nullptr) << "no cell shows the current banner";
  EXPECT_EQ(shown->size(), QSize(375, 139));
  EXPECT_EQ(shown->mapTo(strip_.get(), QPoint(0, 0)), QPoint(0, 0));
}

}  // namespace
}  // namespace qkl
