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
//   work, one widget that paints the rows on screen itself (author, time, texts laid out anew
//   each frame, photos from the same image loader, the action line, comments, the join button)
//   from the same laid-out posts, under the same header; BM_ActivityFloorScrollStep's counter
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
#include "activity/screens/ActivityFeedCell.h"
#include "activity/screens/ActivityScreenServices.h"
#include "activity/screens/QKLActivityController.h"
#include "common/QKLLinkTextAddition.h"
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

// The detail's services: the activity and its posts answered at once from memory.
ActivityScreenServices services() {
  photos();
  ActivityScreenServices services;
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
// posts, each text laid out anew when drawn, at the places and in the fonts and colours of the
// detail's cells, and the join button over them.
class PaintedActivity : public QWidget {
 public:
  PaintedActivity(const QKLAmusement& activity, std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>> layouts)
      : layouts_(std::move(layouts)), photos_(this) {
    const double width = Window::kDefaultSize.width();
    header_.update(activity);
    header_.resize(static_cast<int>(width), static_cast<int>(header_.heightFittingWidth(width)));
    double y = header_.height();
    sections_.reserve(layouts_.size());
    for (const auto& layout : layouts_) {
      sections_.push_back({layout.get(), y});
      for (int64_t row = 0; row < layout->rowCount(); ++row) y += layout->heightForRow(row);
    }
    contentHeight_ = y;
  }
  double viewportHeight() const { return height() - NavigationBar::kHeight; }
  double contentHeight() const { return contentHeight_; }
  double offset() const { return offset_; }
  void setOffset(double offset) { offset_ = offset; }

 protected:
  void paintEvent(QPaintEvent*) override {
    photos_.dropOlderThan(64);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const double top = NavigationBar::kHeight;
    painter.save();
    painter.setClipRect(QRectF(0, top, width(), height() - top));
    if (offset_ < header_.height()) {
      header_.render(&painter, QPoint(0, static_cast<int>(top - std::lround(offset_))), QRegion(), QWidget::DrawChildren);
    }
    const auto first = std::upper_bound(sections_.begin(), sections_.end(), offset_,
                                        [](double y, const Section& section) { return y < section.top; });
    for (auto it = first == sections_.begin() ? first : first - 1; it != sections_.end(); ++it) {
      double rowTop = it->top;
      if (rowTop - offset_ >= viewportHeight()) break;
      for (int64_t row = 0; row < it->layout->rowCount(); ++row) {
        const double rowBottom = rowTop + it->layout->heightForRow(row);
        if (rowBottom > offset_ && rowTop - offset_ < viewportHeight()) {
          const int y0 = static_cast<int>(std::lround(rowTop - offset_));
          const int y1 = static_cast<int>(std::lround(rowBottom - offset_));
          painter.save();
          painter.translate(0, top + y0);
          drawRow(painter, *it->layout, row, y1 - y0);
          painter.restore();
        }
        rowTop = rowBottom;
      }
    }
    const Image join = Image::named("activity_join");
    const QSizeF size = join.isNull() ? QSizeF(140, 44) : QSizeF(join.size().toSize());
    join.draw(painter, QRectF(std::floor((width() - size.width()) / 2), top + viewportHeight() - size.height() - 20, size.width(), size.height()));
    painter.restore();
    bench::drawBar(painter, width(), QString::fromUtf8(QKLActivityViewModel::kWholeActivity));
  }

 private:
  struct Section {
    QKLActivityFeedLayoutManager* layout;
    double top;
  };

  static bench::TextLook look(double size, QColor color, int lines, Qt::Alignment alignment = Qt::AlignLeft) {
    bench::TextLook look;
    look.font = systemFont(size);
    look.color = color;
    look.lines = lines;
    look.alignment = alignment;
    return look;
  }

  // `rowHeight`: the post row's height as measured, which holds the text's.
  void drawPost(QPainter& painter, const ActivityFeedRow& row, double rowHeight) {
    constexpr double kMargin = 12;
    const double w = width();
    const QKLFeed& feed = *row.feed;
    const QString name = feed.user() ? QString::fromStdString(feed.user()->nickName().value_or("") + feed.user()->tag().value_or(""))
                                     : QString();
    static const Image avatar = Image::named("avatar_default");
    avatar.draw(painter, QRectF(kMargin, 5, ActivityFeedCell::kAvatarSide, ActivityFeedCell::kAvatarSide));
    bench::drawText(painter, name, look(15, QColor(0x33, 0x7f, 0xa6), 1),
                    QRectF(ActivityFeedCell::kNameLeft, 4, static_cast<int>(w / 2), 20));
    bench::drawText(painter, QString::fromStdString(row.timeString), look(12, QColor(0x99, 0x99, 0x99), 1),
                    QRectF(ActivityFeedCell::kNameLeft, 24, static_cast<int>(w / 2), 16));
    if (row.placeholder) {
      bench::drawText(painter, row.sendFailed ? QStringLiteral("发送失败") : QStringLiteral("发送中..."),
                      look(12, QColor(0xe6, 0x43, 0x40), 1, Qt::AlignRight), QRectF(static_cast<int>(w / 2), 6, static_cast<int>(w / 2 - kMargin), 20));
    }
    const std::string content = feed.content() ? feed.content()->text().value_or("") : std::string();
    const std::vector<std::string> photos = feed.photoList() ? *feed.photoList() : std::vector<std::string>();
    const std::vector<ActivityPhotoRow> photoRows = activityPhotoRows(photos, w, ActivityFeedCell::kPadding);
    // The like line: its text laid out anew, as every text here.
    std::string likes;
    if (feed.likeList()) {
      const auto& likers = *feed.likeList();
      for (size_t i = 0; i < likers.size() && i < 3; ++i) {
        if (i > 0) likes += "，";
        likes += likers[i] ? likers[i]->nickName().value_or("") + likers[i]->tag().value_or("") : std::string();
      }
      if (likers.size() > 3) likes += "等" + std::to_string(likers.size()) + "人";
    }
    const double likesHeight = ActivityFeedCell::likeLineHeight(likes, w);
    double textHeight = rowHeight - 44 - 36 - ActivityFeedCell::kPadding - likesHeight;
    for (const auto& photoRow : photoRows) textHeight -= photoRow.height;
    textHeight = std::max(0.0, std::round(textHeight));
    bench::drawText(painter, QString::fromStdString(content), look(15, QColor(0x33, 0x33, 0x33), 0),
                    QRectF(kMargin, 44, static_cast<int>(w - 2 * kMargin), static_cast<int>(textHeight)));
    double y = 44 + textHeight;
    for (const auto& photoRow : photoRows) {
      const bool single = photoRow.identifier == "QKLSinglePhotoCell";
      const int across = single ? 1 : photoRow.identifier == "QKLDoublePhotoCell" ? 2 : 3;
      const double cellWidth = (w - (across - 1) * ActivityFeedCell::kPadding) / across;
      double x = 0;
      for (const std::string& url : photoRow.urls) {
        const double h = photoRow.height - (photoRow.urls.size() == 1 && single ? 0 : ActivityFeedCell::kPadding);
        photos_.draw(painter, url, QRectF(static_cast<int>(x), static_cast<int>(y), static_cast<int>(cellWidth), static_cast<int>(h)));
        x += cellWidth + ActivityFeedCell::kPadding;
      }
      y += photoRow.height;
    }
    const QFont font = systemFont(13);
    const QColor grey(0x66, 0x66, 0x66);
    const QColor green(0x39, 0xb5, 0x4a);
    const QColor blue(0x42, 0x73, 0x9a);
    if (!row.placeholder && feed.feedId() > 0) {
      bench::drawTitle(painter, QString::fromStdString((feed.isLiked() ? "已赞 " : "赞 ") + std::to_string(feed.likeCount())), font,
                       feed.isLiked() ? green : grey, QRectF(kMargin, static_cast<int>(y + 4), 80, 28));
      bench::drawTitle(painter, QString::fromStdString("评论 " + std::to_string(feed.commentCount())), font, grey,
                       QRectF(kMargin + 90, static_cast<int>(y + 4), 80, 28));
      if (row.isMine) {
        bench::drawTitle(painter, QStringLiteral("删除"), font, blue, QRectF(static_cast<int>(w - kMargin - 50), static_cast<int>(y + 4), 50, 28));
      } else {
        bench::drawTitle(painter, feed.isCollected() ? QStringLiteral("已收藏") : QStringLiteral("收藏"), font,
                         feed.isCollected() ? green : grey, QRectF(static_cast<int>(w - kMargin - 70), static_cast<int>(y + 4), 70, 28));
      }
    }
    y += 36;
    if (likesHeight > 0) {
      const QRectF box(kMargin, static_cast<int>(y), static_cast<int>(w - 2 * kMargin), static_cast<int>(likesHeight));
      painter.fillRect(box.toRect(), QColor(0xf3, 0xf3, 0xf5));
      const double inset = ActivityFeedCell::kLikeInset;
      bench::drawText(painter, QString::fromStdString(likes), look(13, blue, 0), box.adjusted(inset, inset, -inset, -inset).toRect());
    }
  }

  void drawRow(QPainter& painter, QKLActivityFeedLayoutManager& layout, int64_t row, double h) {
    constexpr double kCommentMargin = 15;
    const double w = width();
    if (row == 0) {
      drawPost(painter, layout.row(), layout.heightForRow(0));
      return;
    }
    painter.fillRect(QRectF(0, 0, w, h), QColor(0xf7, 0xf7, 0xf7));
    if (auto comment = layout.commentForRow(row)) {
      bench::drawText(painter, QString::fromStdString(QKLActivityCommentCell::textOf(*comment)), look(14, QColor(0x33, 0x33, 0x33), 0),
                      QRectF(kCommentMargin, 4, static_cast<int>(w - 2 * kCommentMargin), static_cast<int>(layout.heightForRow(row) - 8)));
      return;
    }
    const size_t total = layout.row().feed && layout.row().feed->commentList() ? layout.row().feed->commentList()->size() : 0;
    bench::drawText(painter,
                    layout.showAllComment() ? QStringLiteral("收起评论") : QStringLiteral("查看全部%1条评论").arg(total),
                    look(13, QColor(0x39, 0xb5, 0x4a), 1), QRectF(kCommentMargin, 0, static_cast<int>(w - 2 * kCommentMargin), 32));
  }

  std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>> layouts_;
  QKLActivityInfoView header_;
  bench::PaintedPhotos photos_;
  std::vector<Section> sections_;
  double contentHeight_ = 0;
  double offset_ = 0;
};

void BM_ActivityFloorFirstPaint(benchmark::State& state) {
  const ActivityScreenServices made = services();
  const LaidOut posts = laidOut(made);
  for (auto _ : state) {
    PaintedActivity window(*posts.model->activity(), posts.layouts);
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
  PaintedActivity window(*posts.model->activity(), posts.layouts);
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
  ActivityScreenServices made = services();
  made.model.feeds = QKLFeedManager::create([] { return std::shared_ptr<KeyValueStore>(); });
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
