// The banner strip offscreen: the endless item count, the timer's step with its re-centring, a
// tap, and a fetch that fails without a session.

#include <gtest/gtest.h>

#include "shell/screens/QKLAutoScrollBanner.h"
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

class BannerStripTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = MainQueue::setCurrent(queue_); }
  void TearDown() override {
    strip_.reset();
    MainQueue::setCurrent(previous_);
  }
  QKLAutoScrollBanner& make(QKLBannerList banners) {
    strip_ = std::make_unique<QKLAutoScrollBanner>(nullptr, 2);
    strip_->resize(375, 139);
    strip_->viewModel().setBannerList(std::move(banners));
    strip_->reloadData();
    strip_->resetScrollTimer();
    return *strip_;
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
  strip.nextActivity();
  EXPECT_EQ(strip.currentItem(), 3);
  EXPECT_EQ(strip.currentPage(), 1);
  strip.nextActivity();
  EXPECT_EQ(strip.currentItem(), 2) << "landing on item 4 jumps back to the middle copy";
  EXPECT_EQ(strip.currentPage(), 0);

  std::vector<std::string> opened;
  strip.viewModel().setLinkOpener([&](const std::string& url) { opened.push_back(url); });
  std::vector<std::pair<int64_t, std::optional<std::string>>> taps;
  strip.setDidTouchedBanner([&](int64_t index, const std::optional<std::string>& url) { taps.emplace_back(index, url); });
  strip.nextActivity();
  strip.didSelectCurrentItem();
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].first, 3);
  EXPECT_EQ(taps[0].second, std::optional<std::string>("qkl%3A%2F%2Fnews%3FnewsId%3D2"));
  EXPECT_EQ(opened, std::vector<std::string>{"qkl://news?newsId=2"});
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

}  // namespace
}  // namespace qkl
