// The activity detail with 1,000 posts (texts of one to eight lines; none, one full-width photo,
// or rows of two and three photos served by an in-memory HTTP client through the image loader;
// 0-25 comments), offscreen, to set beside the 10,000-row base table of bench/ui/table_bench.cpp:
// - the layout of all posts, on its own: the detail made, its activity and 1,000 posts answered
//   from memory, laid out, and the window painted (what opening an activity costs);
// - the first screen from laid-out posts: a detail opened on the loaded model with the rows
//   another detail measured (window, bar, header, table and the cells of one screen);
// - one scroll step of a screen height (layout + paint; median and worst), the widgets alive and
//   the resident memory after scrolling to the end against the first screen's, with the image
//   loader's memory cache printed beside it;
// - the fair peer of the first screen and the scroll step: the same pixels with the least Qt
//   work, one widget that paints the rows on screen itself as the shared post rows draw them
//   (avatar, name, time, texts laid out anew each frame, photos from the same image loader, the
//   action line, likers, comments), the join button over them, from the same laid-out posts,
//   under the same header and bar (the title and the author's share and more icons);
//   BM_ActivityFloorScrollStep's counter
//   differing_pixels_pct compares its first frame with the detail's (QKL_BENCH_DUMP=dir saves
//   both).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSteps.h"
#include "activity/screens/ActivityScreenServices.h"
#include "activity/screens/QKLActivityController.h"
#include "activity/screens/QKLActivityInfoView.h"
#include "common/QKLLinkTextAddition.h"
#include "BenchFeedRows.h"
#include "BenchPainted.h"
#include "BenchPhotos.h"
#include "BenchScroll.h"
#include "BenchUpdates.h"
#include "circlemodel/QKLFeedManager.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/Image.h"
#include "ui/ImageLoader.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int kPosts = 1000;
constexpr int64_t kMe = 20001;
constexpr int64_t kActivity = 7;
constexpr int64_t kNow = 1765700000;
constexpr const char* kPhotoHost = "img.bench";

std::shared_ptr<QKLUserInfo> person(int64_t id) {
  static const char* names[] = {"王老师", "李妈妈", "张爸爸", "陈妈妈", "赵爸爸", "刘妈妈"};
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(id);
  user->setNickName(names[id % 6]);
  user->setRole(id == kMe ? 1 : 0);
  return user;
}

std::shared_ptr<QKLAmusement> activity() {
  auto amusement = std::make_shared<QKLAmusement>();
  amusement->setActId(kActivity);
  amusement->setActName("亲子阅读打卡");
  amusement->setUser(person(kMe));
  auto classInfo = std::make_shared<QKLClassInfo>();
  classInfo->setClassId(301);
  classInfo->setClassName("三年级一班");
  amusement->setClassList(std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>(
      std::vector<std::shared_ptr<QKLClassInfo>>{classInfo}));
  amusement->setContent(linkTextWithString("每天和孩子一起读书二十分钟，拍照分享你们的阅读时光。"));
  amusement->setStartTime(kNow - 5 * 86400);
  amusement->setCurSeverTimeStamp(kNow);
  amusement->setUseCount(kPosts);
  return amusement;
}

// Photos per post: none, one full-width, then rows of two (2, 4) and of three (3, 6, 9).
std::shared_ptr<QKLFeed> post(int64_t id) {
  static const char* lines[] = {"今天读完了《夏洛的网》，孩子说最喜欢小猪威尔伯。", "睡前阅读二十分钟，坚持第十天。",
                                "图书馆借了三本绘本，周末一起读。", "孩子自己读了一整章，还讲给妹妹听。",
                                "阅读记录表见 http://www.example.com/reading"};
  static const int photoCounts[] = {0, 1, 2, 3, 4, 6, 9};
  auto feed = std::make_shared<QKLFeed>();
  feed->setFeedId(id);
  feed->setUuid("bench-" + std::to_string(id));
  feed->setUser(person(id % 5 == 0 ? kMe : 20010 + id % 5));
  feed->setCreateTime(kNow - id * 600);
  std::string text;
  for (int64_t i = 0; i <= id % 8; ++i) text += std::string(lines[(id + i) % 5]) + (i < id % 8 ? "\n" : "");
  feed->setContent(linkTextWithString(text));
  auto photos = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < photoCounts[id % 7]; ++i) {
    photos->push_back("http://" + std::string(kPhotoHost) + "/p/" + std::to_string(id) + "-" + std::to_string(i) + ".jpg");
  }
  feed->setPhotoList(photos);
  auto comments = std::make_shared<std::vector<std::shared_ptr<QKLComment>>>();
  for (int64_t i = 0; i < id % 26; ++i) {
    auto comment = std::make_shared<QKLComment>();
    comment->setCommentId(id * 100 + i);
    comment->setUser(person(20010 + i % 5));
    comment->setContent(linkTextWithString(i % 2 ? "孩子们读得真认真！" : "谢谢分享，我们也在读这本书"));
    comments->push_back(comment);
  }
  feed->setCommentList(comments);
  feed->setCommentCount(static_cast<int64_t>(comments->size()));
  // Likers: none, or up to five (the line names three, then "等N人").
  auto likers = std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>();
  for (int64_t i = 0; i < id % 6; ++i) likers->push_back(person(20010 + (id + i) % 5));
  feed->setLikeList(likers);
  feed->setLikeCount(id % 6);
  return feed;
}

std::shared_ptr<QKLGetFeedListRsp> page() {
  static auto made = [] {
    std::vector<std::shared_ptr<QKLFeed>> list;
    for (int i = 1; i <= kPosts; ++i) list.push_back(post(i));
    return list;
  }();
  // Each screen gets its own copies: the screen edits the posts it shows.
  auto reply = std::make_shared<QKLGetFeedListRsp>();
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLFeed>>>();
  for (const auto& feed : made) list->push_back(std::make_shared<QKLFeed>(*feed));
  reply->setFeedList(list);
  reply->setHasMore(false);
  return reply;
}

bench::BenchPhotos& photos() {
  static bench::BenchPhotos made("qkl_activity_bench", 8000);
  return made;
}

// The detail's services: the activity and its posts answered at once from memory, the posts'
// edits announced on a feed manager of their own as in the program.
ActivityScreenServices services() {
  photos();
  ActivityScreenServices services;
  services.model.feeds = QKLFeedManager::create([] { return std::shared_ptr<KeyValueStore>(); });
  auto me = person(kMe);
  services.model.loginUser = [me] { return me; };
  services.model.now = [] { return kNow; };
  services.model.sender = [](std::shared_ptr<ProtocolStruct> request) -> Signal<std::shared_ptr<ProtocolStruct>> {
    if (std::dynamic_pointer_cast<QKLGetFeedListReq>(request)) return Signal<std::shared_ptr<ProtocolStruct>>::just(page());
    if (std::dynamic_pointer_cast<QKLGetAmusementReq>(request)) {
      auto reply = std::make_shared<QKLGetAmusementRsp>();
      reply->setAmusement(activity());
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
    }
    return Signal<std::shared_ptr<ProtocolStruct>>::just(request->newResponse());
  };
  return services;
}

using bench::millisSince;
using bench::residentBytes;
using bench::settle;

std::shared_ptr<QKLActivityController> openDetail(Window& window, const ActivityScreenServices& made) {
  auto detail = std::make_shared<QKLActivityController>(made);
  detail->setActivity(activity());
  window.setRootViewController(std::make_shared<NavigationController>(detail));
  window.show();
  settle();
  window.repaint();
  return detail;
}

// Opening the activity: the detail made, its 1,000 posts answered and laid out, one screen painted.
void BM_ActivityLayoutAll(benchmark::State& state) {
  const ActivityScreenServices made = services();
  for (auto _ : state) {
    Window window;
    const int64_t before = QKLActivityFeedLayoutManager::measureCount();
    auto detail = openDetail(window, made);
    if (detail->numberOfSections(*detail->tableView()) != kPosts) state.SkipWithError("the detail did not show the posts");
    state.counters["posts_measured"] = static_cast<double>(QKLActivityFeedLayoutManager::measureCount() - before);
  }
}
BENCHMARK(BM_ActivityLayoutAll)->Unit(benchmark::kMillisecond);

// The loaded model and its posts as the detail lays them out, measured for the window's width.
struct LaidOut {
  std::shared_ptr<QKLActivityViewModel> model;
  std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>> layouts;
};

LaidOut laidOut(const ActivityScreenServices& made) {
  Window window;
  auto detail = openDetail(window, made);
  for (const auto& layout : detail->layouts()) layout->layoutWithContainer(detail->tableView());
  return {detail->viewModel(), detail->layouts()};
}

// The first screen from laid-out posts: a second detail of a loaded activity.
void BM_ActivityFirstScreen(benchmark::State& state) {
  const ActivityScreenServices made = services();
  const LaidOut posts = laidOut(made);
  for (auto _ : state) {
    Window window;
    const int64_t before = QKLActivityFeedLayoutManager::measureCount();
    auto detail = std::make_shared<QKLActivityController>(made, posts.model, posts.layouts);
    window.setRootViewController(std::make_shared<NavigationController>(detail));
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    if (detail->layouts().size() != static_cast<size_t>(kPosts)) state.SkipWithError("the detail did not show the posts");
    state.counters["posts_measured"] = static_cast<double>(QKLActivityFeedLayoutManager::measureCount() - before);
  }
}
BENCHMARK(BM_ActivityFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ActivityScrollStep(benchmark::State& state) {
  const ActivityScreenServices made = services();
  Window window;
  auto detail = openDetail(window, made);
  bench::settlePhotos();
  window.repaint();
  const double firstScreen = residentBytes();
  bench::scrollSteps(state, window, detail->tableView(), firstScreen, photos().memoryCacheBytes());
}
BENCHMARK(BM_ActivityScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// The floor: the detail's header, then the posts' rows drawn by one widget from the laid-out
// posts as the shared post rows draw them (BenchFeedRows.h), the photos across the whole width,
// and the join button over them.
struct PaintedActivity {
  PaintedActivity(const QKLAmusement& activity, const std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>>& layouts)
      : header(std::make_unique<QKLActivityInfoView>()), floor(layouts, headerHeight(*header, activity),
                                                             QString::fromUtf8(QKLActivityViewModel::kWholeActivity), true) {
    floor.drawHeader = [view = header.get()](QPainter& painter, double top) {
      view->render(&painter, QPoint(0, static_cast<int>(top)), QRegion(), QWidget::DrawChildren);
    };
    // The author's bar: share, then more.
    floor.barItems = {Image::named("share"), Image::named("overflow")};
    floor.drawOver = [this](QPainter& painter, double top, double viewportHeight) {
      static const Image join = Image::named("activity_join");
      const QSizeF size = join.isNull() ? QSizeF(140, 44) : QSizeF(join.size().toSize());
      join.draw(painter, QRectF(std::floor((floor.width() - size.width()) / 2), top + viewportHeight - size.height() - 20,
                                size.width(), size.height()));
    };
  }
  static double headerHeight(QKLActivityInfoView& view, const QKLAmusement& activity) {
    const double width = Window::kDefaultSize.width();
    view.update(activity);
    view.resize(static_cast<int>(width), static_cast<int>(view.heightFittingWidth(width)));
    return view.height();
  }
  std::unique_ptr<QKLActivityInfoView> header;
  bench::PaintedFeeds floor;
};

void BM_ActivityFloorFirstPaint(benchmark::State& state) {
  const ActivityScreenServices made = services();
  const LaidOut posts = laidOut(made);
  for (auto _ : state) {
    PaintedActivity painted(*posts.model->activity(), posts.layouts);
    bench::PaintedFeeds& window = painted.floor;
    window.resize(Window::kDefaultSize);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
  }
}
BENCHMARK(BM_ActivityFloorFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ActivityFloorScrollStep(benchmark::State& state) {
  const ActivityScreenServices made = services();
  const LaidOut posts = laidOut(made);
  PaintedActivity painted(*posts.model->activity(), posts.layouts);
  bench::PaintedFeeds& window = painted.floor;
  window.resize(Window::kDefaultSize);
  window.show();
  settle();
  {
    // How far the floor's picture is from the detail's, first screen against first screen.
    Window list;
    auto detail = std::make_shared<QKLActivityController>(made, posts.model, posts.layouts);
    list.setRootViewController(std::make_shared<NavigationController>(detail));
    list.show();
    settle();
    state.counters["differing_pixels_pct"] = bench::differingPixelsPct(bench::grab(list), bench::grab(window), "activity");
    list.setRootViewController(nullptr);
  }
  window.repaint();
  bench::floorScrollSteps(state, window, window.viewportHeight(), window.contentHeight(), [&] { return window.offset(); },
                          [&](double y) { window.setOffset(y); });
}
BENCHMARK(BM_ActivityFloorScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// A like on the first post on screen, and the user's own post arriving at the top (its
// placeholder from the writer, then the stored post in its place, two changes), as the window
// shows them: from the change to the event loop having repainted what it dirtied
// (BenchUpdates.h). Counters per kind: median and worst time, the most posts one change measured
// again, the most stale pixels (against a full fresh repaint; 0 unless something dirtied was
// not repainted) and the cells one change repainted.
void BM_ActivityLikeAndArrival(benchmark::State& state) {
  const ActivityScreenServices made = services();
  const std::shared_ptr<QKLFeedManager> feeds = made.model.feeds;
  Window window;
  auto detail = openDetail(window, made);
  state.counters["first_screen_stale_pixels"] = static_cast<double>(bench::stalePixels(window));
  bench::UpdateSteps likes("like", "posts");
  bench::UpdateSteps arrivals("arrival", "posts");
  auto measured = [] { return QKLActivityFeedLayoutManager::measureCount(); };
  auto like = [&] { detail->toggleLike(0); };
  int64_t id = 100000;
  std::shared_ptr<QKLFeed> stored;
  auto placeholder = [&] {
    stored = post(++id);
    auto fake = std::make_shared<QKLFeed>(*stored);
    fake->setFeedId(0);
    feeds->setActID(kActivity, fake->uuid());
    feeds->postChannel().leadingTerminal().sendNext(fake);
  };
  auto store = [&] { feeds->postChannel().followingTerminal().sendNext(stored); };
  for (auto _ : state) {
    likes.step(window, like, measured);
    arrivals.step(window, placeholder, measured);
    arrivals.step(window, store, measured);
  }
  likes.countCells(like);
  likes.warmSteps(like);
  arrivals.countCells([&] {
    placeholder();
    QCoreApplication::processEvents();
    store();
  });
  likes.report(state);
  arrivals.report(state);
  if (detail->layouts().size() != static_cast<size_t>(kPosts) + state.iterations() + 1) {
    state.SkipWithError("the arriving posts did not show");
  }
}
BENCHMARK(BM_ActivityLikeAndArrival)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(200));

}  // namespace
}  // namespace qkl
