// The class-circle tab with 1,000 posts (texts of one to eight lines, 0-9 photos served by an
// in-memory HTTP client through the image loader, 0-25 comments, 0-5 likers), offscreen, to set
// beside the 10,000-row base table of bench/ui/table_bench.cpp:
// - the layout of all 1,000 posts, on its own (the tab's load: every post measured once);
// - the first screen from laid-out posts (window, bar, table and the cells of one screen);
// - one scroll step of a screen height (layout + paint; median and worst), the widgets alive
//   and the resident memory after scrolling to the end against the first screen's, with the
//   image loader's memory cache printed beside it;
// - a like and an arriving post: the texts measured again (against one post's) and the time to
//   repaint.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

#include "circle/screens/CircleScreenServices.h"
#include "circle/screens/ClassCircleViewController.h"
#include "circle/screens/FeedTableController.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/QKLLinkTextAddition.h"
#include "foundation/RunningInstance.h"
#include "BenchPhotos.h"
#include "BenchScroll.h"
#include "protocol/circle/CircleTypes.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "ui/ImageLoader.h"
#include "ui/NavigationController.h"
#include "ui/QtTextMeasurer.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int kPosts = 1000;
constexpr int64_t kMe = 20001;
constexpr const char* kPhotoHost = "img.bench";

// Counts what it measures, measuring with Qt.
class CountingMeasurer final : public TextMeasurer {
 public:
  Size sizeOfText(std::string_view text, const Font& font, double maxWidth) const override {
    ++calls;
    return qt_.sizeOfText(text, font, maxWidth);
  }
  LimitedSize sizeOfTextInLines(std::string_view text, const Font& font, double maxWidth, int maxLines) const override {
    ++calls;
    return qt_.sizeOfTextInLines(text, font, maxWidth, maxLines);
  }
  mutable std::atomic<int64_t> calls{0};

 private:
  QtTextMeasurer qt_;
};

std::shared_ptr<QKLUserInfo> person(int64_t id) {
  static const char* names[] = {"王老师", "李妈妈", "张爸爸", "陈妈妈", "赵爸爸", "刘妈妈"};
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(id);
  user->setNickName(names[id % 6]);
  return user;
}

std::shared_ptr<QKLFeed> post(int64_t id) {
  static const char* lines[] = {"今天的课堂小实验，孩子们都很认真。", "请家长为孩子准备好午餐、饮用水和雨具。",
                                "集合时间：早上七点半，在学校南门集合。", "活动结束后统一乘车返回学校，预计下午三点到校。",
                                "谢谢大家的配合！详情见 http://www.example.com/info"};
  auto feed = std::make_shared<QKLFeed>();
  feed->setFeedId(id);
  feed->setUuid("bench-" + std::to_string(id));
  feed->setUser(person(id % 5 == 0 ? kMe : 20010 + id % 5));
  feed->setCreateTime(1765700000 - id * 600);
  std::string text;
  for (int64_t i = 0; i <= id % 8; ++i) text += std::string(lines[(id + i) % 5]) + (i < id % 8 ? "\n" : "");
  feed->setContent(linkTextWithString(text));
  auto photos = std::make_shared<std::vector<std::string>>();
  for (int64_t i = 0; i < id % 10; ++i) {
    photos->push_back("http://" + std::string(kPhotoHost) + "/p/" + std::to_string(id) + "-" + std::to_string(i) + ".jpg");
  }
  feed->setPhotoList(photos);
  auto likers = std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>();
  for (int64_t i = 0; i < id % 6; ++i) likers->push_back(person(20010 + i));
  feed->setLikeList(likers);
  feed->setLikeCount(static_cast<int64_t>(likers->size()));
  auto comments = std::make_shared<std::vector<std::shared_ptr<QKLComment>>>();
  for (int64_t i = 0; i < id % 26; ++i) {
    auto comment = std::make_shared<QKLComment>();
    comment->setCommentId(id * 100 + i);
    comment->setUser(person(20010 + i % 5));
    comment->setContent(linkTextWithString(i % 2 ? "孩子们玩得真开心！" : "谢谢王老师的照片，辛苦了"));
    comments->push_back(comment);
  }
  feed->setCommentList(comments);
  return feed;
}

std::shared_ptr<QKLGetFeedListRsp> page() {
  static auto made = [] {
    auto reply = std::make_shared<QKLGetFeedListRsp>();
    auto list = std::make_shared<std::vector<std::shared_ptr<QKLFeed>>>();
    for (int i = 1; i <= kPosts; ++i) list->push_back(post(i));
    reply->setFeedList(list);
    reply->setHasMore(false);
    return reply;
  }();
  // Each tab gets its own copies: the tab edits the posts it shows.
  auto reply = std::make_shared<QKLGetFeedListRsp>();
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLFeed>>>();
  for (const auto& feed : *made->feedList()) list->push_back(std::make_shared<QKLFeed>(*feed));
  reply->setFeedList(list);
  reply->setHasMore(false);
  return reply;
}

bench::BenchPhotos& photos() {
  static bench::BenchPhotos made("qkl_circle_bench", 5000);
  return made;
}

// The signed-in user, as the post edits ask the profile for it.
struct SignedIn {
  SignedIn() {
    folder = std::filesystem::temp_directory_path() / ("qkl_circle_bench_user_" + std::to_string(getpid()));
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage = std::make_unique<QKLStorageManager>(environment);
    profile = std::make_unique<QKLUserProfileManager>(*storage);
    running = std::make_unique<RunningInstance<QKLUserProfileManager>::Scoped>(*profile);
    profile->setLoginUser(person(kMe));
  }
  ~SignedIn() {
    running.reset();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  std::unique_ptr<QKLStorageManager> storage;
  std::unique_ptr<QKLUserProfileManager> profile;
  std::unique_ptr<RunningInstance<QKLUserProfileManager>::Scoped> running;
};

struct Circle {
  std::shared_ptr<CountingMeasurer> measurer = std::make_shared<CountingMeasurer>();
  std::shared_ptr<QKLFeedManager> feeds = QKLFeedManager::create([] { return std::shared_ptr<KeyValueStore>(); });
  CircleScreenServices services;

  Circle() {
    photos();
    static SignedIn signedIn;
    auto me = person(kMe);
    services.models.loginUser = [me] { return me; };
    services.models.feeds = feeds;
    services.models.send = [](std::shared_ptr<ProtocolStruct> request) -> Signal<std::shared_ptr<ProtocolStruct>> {
      if (std::dynamic_pointer_cast<QKLGetFeedListReq>(request)) return Signal<std::shared_ptr<ProtocolStruct>>::just(page());
      return Signal<std::shared_ptr<ProtocolStruct>>::just(std::make_shared<QKLPostFeedActionRsp>());
    };
    auto rows = std::make_shared<FeedRowServices>();
    rows->feeds = feeds;
    rows->loginUserId = [] { return kMe; };
    rows->measurer = measurer;
    rows->trustedPhotoHosts = {kPhotoHost};
    services.rows = rows;
  }
};

using bench::millisSince;
using bench::residentBytes;
using bench::settle;

// The tab made, its 1,000 posts loaded and measured, the first screen painted.
void BM_CircleTabLayoutAll(benchmark::State& state) {
  for (auto _ : state) {
    Circle circle;
    Window window;
    auto tab = std::make_shared<ClassCircleViewController>(circle.services);
    window.setRootViewController(std::make_shared<NavigationController>(tab));
    window.show();
    settle();
    window.repaint();
    if (tab->layouts().size() != static_cast<size_t>(kPosts)) state.SkipWithError("the tab did not show the posts");
    state.counters["texts_measured"] = static_cast<double>(circle.measurer->calls.load());
  }
}
BENCHMARK(BM_CircleTabLayoutAll)->Unit(benchmark::kMillisecond);

// The posts as the tab lays them out, measured once for the window's width.
std::vector<std::shared_ptr<FeedLayoutManager>> laidOut(const Circle& circle) {
  Window window;
  auto tab = std::make_shared<ClassCircleViewController>(circle.services);
  window.setRootViewController(std::make_shared<NavigationController>(tab));
  window.show();
  settle();
  for (int section = 0; section < static_cast<int>(tab->layouts().size()); ++section) {
    tab->layouts()[static_cast<size_t>(section)]->layoutWithContainer(tab->tableView());
  }
  return tab->layouts();
}

// The first screen from laid-out posts: what a return to the tab with its posts costs.
void BM_CircleFirstScreen(benchmark::State& state) {
  Circle circle;
  const auto layouts = laidOut(circle);
  for (auto _ : state) {
    Window window;
    auto screen = std::make_shared<FeedTableController>();
    screen->setTitle("班级圈");
    screen->setLayouts(layouts);
    window.setRootViewController(std::make_shared<NavigationController>(screen));
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
  }
}
BENCHMARK(BM_CircleFirstScreen)->Unit(benchmark::kMillisecond);

void BM_CircleScrollStep(benchmark::State& state) {
  Circle circle;
  Window window;
  auto tab = std::make_shared<ClassCircleViewController>(circle.services);
  window.setRootViewController(std::make_shared<NavigationController>(tab));
  window.show();
  settle();
  window.repaint();
  const double firstScreen = residentBytes();
  bench::scrollSteps(state, window, tab->tableView(), firstScreen, photos().memoryCacheBytes());
}
BENCHMARK(BM_CircleScrollStep)->Unit(benchmark::kMillisecond)->Iterations(2000);

// A like on a post on screen, and a post arriving at the top: the texts measured again (one
// post's texts: `one_post_texts`) and the time to the repainted window.
void BM_CircleLikeAndArrival(benchmark::State& state) {
  Circle circle;
  Window window;
  auto tab = std::make_shared<ClassCircleViewController>(circle.services);
  window.setRootViewController(std::make_shared<NavigationController>(tab));
  window.show();
  settle();
  window.repaint();
  // One post's measurement, as a new layout of the first post makes it.
  {
    const int64_t before = circle.measurer->calls;
    auto alone = std::make_shared<FeedLayoutManager>(circle.services.rows);
    alone->fillWithFeed(tab->layouts().front()->feed, true);
    alone->layoutWithContainer(tab->tableView());
    state.counters["one_post_texts"] = static_cast<double>(circle.measurer->calls - before);
  }
  std::vector<double> likes;
  std::vector<double> arrivals;
  int64_t likeTexts = 0;
  int64_t arrivalTexts = 0;
  int64_t id = 100000;
  for (auto _ : state) {
    auto layout = tab->layouts().front();
    int64_t before = circle.measurer->calls;
    auto start = std::chrono::steady_clock::now();
    layout->likeAction(nullptr);
    QCoreApplication::processEvents();
    window.repaint();
    likes.push_back(millisSince(start));
    likeTexts = std::max(likeTexts, circle.measurer->calls - before);

    auto arriving = post(++id);
    before = circle.measurer->calls;
    start = std::chrono::steady_clock::now();
    circle.feeds->postChannel().followingTerminal().sendNext(arriving);
    QCoreApplication::processEvents();
    window.repaint();
    arrivals.push_back(millisSince(start));
    arrivalTexts = std::max(arrivalTexts, circle.measurer->calls - before);
  }
  std::sort(likes.begin(), likes.end());
  std::sort(arrivals.begin(), arrivals.end());
  state.counters["like_median_ms"] = likes[likes.size() / 2];
  state.counters["like_worst_ms"] = likes.back();
  state.counters["like_texts_max"] = static_cast<double>(likeTexts);
  state.counters["arrival_median_ms"] = arrivals[arrivals.size() / 2];
  state.counters["arrival_worst_ms"] = arrivals.back();
  state.counters["arrival_texts_max"] = static_cast<double>(arrivalTexts);
}
BENCHMARK(BM_CircleLikeAndArrival)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace qkl
