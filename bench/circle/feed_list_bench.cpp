// The class-circle tab with 1,000 posts, and 10,000 for the first screen and the scroll step (texts of one to eight lines, 0-9 photos served by an
// in-memory HTTP client through the image loader, 0-25 comments, 0-5 likers), offscreen, to set
// beside the 10,000-row base table of bench/ui/table_bench.cpp:
// - the layout of all 1,000 posts, on its own (the tab's load: every post measured once);
// - the first screen from laid-out posts (window, bar, table and the cells of one screen);
// - one scroll step of a screen height (layout + paint; median and worst), the widgets alive
//   and the resident memory after scrolling to the end against the first screen's, with the
//   image loader's memory cache printed beside it;
// - a like and an arriving post: the texts measured again (against the post's own) and the time
//   to the event loop's repaint of what they dirtied, its picture held against a fresh one;
// - the fair peer of the first screen and the scroll step: the same pixels with the least Qt
//   work, one widget that paints the rows on screen itself (avatar, name, time, texts laid out
//   anew each frame, photos from the same image loader, the action line, likers, comments) from
//   the same laid-out posts, in the same window; BM_CircleFloorScrollStep's counter
//   differing_pixels_pct compares its first frame with the tab's (QKL_BENCH_DUMP=dir saves both).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

#include "BenchSteps.h"
#include "circle/screens/CircleScreenServices.h"
#include "circle/screens/ClassCircleViewController.h"
#include "circle/screens/FeedTableController.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/QKLLinkTextAddition.h"
#include "foundation/RunningInstance.h"
#include "BenchFeedRows.h"
#include "BenchPainted.h"
#include "BenchPhotos.h"
#include "BenchScroll.h"
#include "BenchUpdates.h"
#include "common/screens/FeedCells.h"
#include "protocol/circle/CircleTypes.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "ui/ImageLoader.h"
#include "ui/NavigationBar.h"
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

// `count` posts, made once per count.
std::shared_ptr<QKLGetFeedListRsp> page(int count) {
  static std::map<int, std::shared_ptr<QKLGetFeedListRsp>> pages;
  std::shared_ptr<QKLGetFeedListRsp>& made = pages[count];
  if (!made) {
    made = std::make_shared<QKLGetFeedListRsp>();
    auto list = std::make_shared<std::vector<std::shared_ptr<QKLFeed>>>();
    for (int i = 1; i <= count; ++i) list->push_back(post(i));
    made->setFeedList(list);
    made->setHasMore(false);
  }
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

  explicit Circle(int posts = kPosts) {
    photos();
    static SignedIn signedIn;
    auto me = person(kMe);
    services.models.loginUser = [me] { return me; };
    services.models.feeds = feeds;
    services.models.send = [posts](std::shared_ptr<ProtocolStruct> request) -> Signal<std::shared_ptr<ProtocolStruct>> {
      if (std::dynamic_pointer_cast<QKLGetFeedListReq>(request)) return Signal<std::shared_ptr<ProtocolStruct>>::just(page(posts));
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
void circleFirstScreen(benchmark::State& state, int posts) {
  Circle circle(posts);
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
void BM_CircleFirstScreen(benchmark::State& state) { circleFirstScreen(state, kPosts); }
BENCHMARK(BM_CircleFirstScreen)->Unit(benchmark::kMillisecond);
// A school year of a busy class.
void BM_CircleFirstScreenOf(benchmark::State& state) { circleFirstScreen(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_CircleFirstScreenOf)->Arg(10000)->Unit(benchmark::kMillisecond);

void circleScrollStep(benchmark::State& state, int posts) {
  Circle circle(posts);
  Window window;
  auto tab = std::make_shared<ClassCircleViewController>(circle.services);
  window.setRootViewController(std::make_shared<NavigationController>(tab));
  window.show();
  bench::settlePhotos();
  window.repaint();
  const double firstScreen = residentBytes();
  bench::scrollSteps(state, window, tab->tableView(), firstScreen, photos().memoryCacheBytes());
}
void BM_CircleScrollStep(benchmark::State& state) { circleScrollStep(state, kPosts); }
BENCHMARK(BM_CircleScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));
void BM_CircleScrollStepOf(benchmark::State& state) { circleScrollStep(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_CircleScrollStepOf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

void circleFloorFirstPaint(benchmark::State& state, int posts) {
  Circle circle(posts);
  const auto layouts = laidOut(circle);
  for (auto _ : state) {
    bench::PaintedFeeds window(layouts, 0, QStringLiteral("班级圈"));
    window.resize(Window::kDefaultSize);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
  }
}
void BM_CircleFloorFirstPaint(benchmark::State& state) { circleFloorFirstPaint(state, kPosts); }
BENCHMARK(BM_CircleFloorFirstPaint)->Unit(benchmark::kMillisecond);
void BM_CircleFloorFirstPaintOf(benchmark::State& state) { circleFloorFirstPaint(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_CircleFloorFirstPaintOf)->Arg(10000)->Unit(benchmark::kMillisecond);

void circleFloorScrollStep(benchmark::State& state, int posts) {
  Circle circle(posts);
  const auto layouts = laidOut(circle);
  {
    // How far the floor's picture is from the tab's, first screen against first screen.
    Window list;
    auto screen = std::make_shared<FeedTableController>();
    screen->setTitle("班级圈");
    screen->setLayouts(layouts);
    list.setRootViewController(std::make_shared<NavigationController>(screen));
    list.show();
    settle();
    bench::PaintedFeeds floor(layouts, 0, QStringLiteral("班级圈"));
    floor.resize(Window::kDefaultSize);
    floor.show();
    settle();
    state.counters["differing_pixels_pct"] = bench::differingPixelsPct(bench::grab(list), bench::grab(floor), "circle");
    list.setRootViewController(nullptr);
  }
  // The tab's header above the posts, as in BM_CircleScrollStep.
  bench::PaintedFeeds window(layouts, 38, QStringLiteral("班级圈"));
  window.resize(Window::kDefaultSize);
  window.show();
  settle();
  window.repaint();
  bench::floorScrollSteps(state, window, window.viewportHeight(), window.contentHeight(), [&] { return window.offset(); },
                          [&](double y) { window.setOffset(y); });
}
void BM_CircleFloorScrollStep(benchmark::State& state) { circleFloorScrollStep(state, kPosts); }
BENCHMARK(BM_CircleFloorScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));
void BM_CircleFloorScrollStepOf(benchmark::State& state) { circleFloorScrollStep(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_CircleFloorScrollStepOf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// A like on the first post on screen, and a post arriving at the top, as the window shows them:
// from the change to the event loop having repainted what it dirtied (BenchUpdates.h), never a
// repaint of the whole window. Counters per kind: median and worst time, the most texts one
// change measured (`like_post_texts_max`: the liked post's own, measured alone; `one_post_texts`:
// the first post's), the most stale pixels (the window's picture against a full fresh repaint:
// 0 unless something the change dirtied was not repainted) and the cells one change repainted.
void BM_CircleLikeAndArrival(benchmark::State& state) {
  Circle circle;
  Window window;
  auto tab = std::make_shared<ClassCircleViewController>(circle.services);
  window.setRootViewController(std::make_shared<NavigationController>(tab));
  window.show();
  settle();
  window.repaint();
  auto measuredAlone = [&](const std::shared_ptr<QKLFeed>& feed) {
    const int64_t before = circle.measurer->calls;
    auto alone = std::make_shared<FeedLayoutManager>(circle.services.rows);
    alone->fillWithFeed(feed, true);
    alone->layoutWithContainer(tab->tableView());
    return circle.measurer->calls - before;
  };
  state.counters["one_post_texts"] = static_cast<double>(measuredAlone(tab->layouts().front()->feed));
  state.counters["first_screen_stale_pixels"] = static_cast<double>(bench::stalePixels(window));
  bench::UpdateSteps likes("like");
  bench::UpdateSteps arrivals("arrival");
  auto texts = [&] { return circle.measurer->calls.load(); };
  auto like = [&] { tab->layouts().front()->likeAction(nullptr); };
  int64_t id = 100000;
  auto arrive = [&] { circle.feeds->postChannel().followingTerminal().sendNext(post(++id)); };
  int64_t likedPostTexts = 0;
  for (auto _ : state) {
    likes.step(window, like, texts);
    likedPostTexts = std::max(likedPostTexts, measuredAlone(tab->layouts().front()->feed));
    arrivals.step(window, arrive, texts);
  }
  likes.countCells(like);
  likes.warmSteps(like);
  arrivals.countCells(arrive);
  likes.report(state);
  arrivals.report(state);
  state.counters["like_post_texts_max"] = static_cast<double>(likedPostTexts);
}
BENCHMARK(BM_CircleLikeAndArrival)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(200));

}  // namespace
}  // namespace qkl
