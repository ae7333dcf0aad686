// The class-circle tab with 1,000 posts (texts of one to eight lines, 0-9 photos served by an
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
#include "BenchPainted.h"
#include "BenchPhotos.h"
#include "BenchScroll.h"
#include "BenchUpdates.h"
#include "circle/screens/FeedCells.h"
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
  bench::settlePhotos();
  window.repaint();
  const double firstScreen = residentBytes();
  bench::scrollSteps(state, window, tab->tableView(), firstScreen, photos().memoryCacheBytes());
}
BENCHMARK(BM_CircleScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// The floor: the posts' rows drawn by one widget from the laid-out posts, each text laid out
// anew when drawn, at the places and in the fonts and colours of the feed cells.
class PaintedFeeds : public QWidget {
 public:
  PaintedFeeds(std::vector<std::shared_ptr<FeedLayoutManager>> layouts, double headerHeight, QString title)
      : layouts_(std::move(layouts)), title_(std::move(title)), photos_(this) {
    double y = headerHeight;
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
    painter.restore();
    bench::drawBar(painter, width(), title_);
  }

 private:
  struct Section {
    FeedLayoutManager* layout;
    double top;
  };

  static bench::TextLook look(const AttributedText& text, const QKLLinkText& links, int lines) {
    bench::TextLook look;
    look.font = systemFont(text.style.fontSize);
    look.color = text.style.color ? QColor::fromRgb(*text.style.color) : QColor(Qt::black);
    look.spacing = text.style.lineSpacing;
    look.mode = text.style.lineBreak == LineBreak::kWordWrap ? LineBreakMode::kWordWrap : LineBreakMode::kCharWrap;
    look.lines = lines;
    for (const LabelLink& link : labelLinks(links)) {
      QTextLayout::FormatRange range;
      range.start = link.location;
      range.length = link.length;
      range.format.setForeground(QColor::fromRgbF(0.259f, 0.451f, 0.604f));
      range.format.setFontUnderline(false);
      look.formats.append(range);
    }
    return look;
  }

  static bench::TextLook plain(double size, QColor color, Qt::Alignment alignment = Qt::AlignLeft) {
    bench::TextLook look;
    look.font = systemFont(size);
    look.color = color;
    look.alignment = alignment;
    return look;
  }

  static QRectF frame(double x, double y, double w, double h) { return QRectF(QRectF(x, y, w, h).toRect()); }

  // The author line; returns the top of what follows it.
  double drawHead(QPainter& painter, FeedLayoutManager& layout) {
    const double w = width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Image::named("avatar_default").draw(painter, frame(feedcell::kPadding, feedcell::kPadding, feedcell::kAvatarSide, feedcell::kAvatarSide));
    painter.restore();
    const double titleWidth = std::max(0.0, w - feedcell::kLeftMargin - feedcell::kRightMargin - 110);
    double titleHeight = 0;
    if (layout.title) {
      bench::LaidText title(QString::fromStdString(layout.title->text().value_or("")),
                            look(bodyAttributeString(*layout.title), *layout.title, 0), titleWidth);
      const QRectF place = frame(feedcell::kLeftMargin, feedcell::kTitleY, titleWidth, title.height());
      title.draw(painter, place);
      titleHeight = place.height();
    }
    bench::drawText(painter, QString::fromStdString(layout.timeString), plain(11, QColor(0x99, 0x99, 0x99), Qt::AlignRight),
                    frame(w - feedcell::kRightMargin - 100, feedcell::kTitleY, 100, 20));
    return feedcell::kTitleY + titleHeight + feedcell::kPadding + 3;
  }

  void drawPhotos(QPainter& painter, const std::vector<std::string>& urls, double top) {
    const double side = (width() - feedcell::kLeftMargin - feedcell::kRightMargin - 2 * feedcell::kPadding) / 3;
    for (size_t i = 0; i < urls.size(); ++i) {
      photos_.draw(painter, urls[i], frame(feedcell::kLeftMargin + static_cast<double>(i) * (side + feedcell::kPadding), top, side, side));
    }
  }

  void drawBox(QPainter& painter, double h) {
    painter.fillRect(frame(feedcell::kLeftMargin, 0, width() - feedcell::kLeftMargin - feedcell::kRightMargin, h), QColor(0xf3, 0xf3, 0xf5));
  }

  void drawRow(QPainter& painter, FeedLayoutManager& layout, int64_t row, double h) {
    const double w = width();
    const LayoutContainer& container = layout.containers[static_cast<size_t>(row)];
    const std::string& id = container.identifer;
    const QColor grey(0x66, 0x66, 0x66);
    const QColor blue(0x42, 0x73, 0x9a);
    const QFont small = systemFont(12);
    const double inner = w - feedcell::kLeftMargin - feedcell::kRightMargin;
    if (id == "QKLUserInfoFeedCell") {
      drawHead(painter, layout);
    } else if (id == "QKLSummaryFeedCell" || id == "QKLSummaryCell") {
      const double top = id == "QKLSummaryCell" ? 2 : drawHead(painter, layout);
      if (layout.summary && layout.summary->text()) {
        bench::drawText(painter, QString::fromStdString(*layout.summary->text()),
                        look(bodyAttributeString(*layout.summary), *layout.summary,
                             layout.showAllSummary ? 0 : FeedRowLayout::kFoldedSummaryLines),
                        frame(feedcell::kLeftMargin, top, inner, std::max(0.0, h - top - feedcell::kPadding)));
      }
    } else if (id == "QKLSinglePhotoFeedCell" || id == "QKLTreblePhotoFeedCell") {
      const double top = drawHead(painter, layout);
      if (const auto* url = std::any_cast<std::string>(&container.content)) drawPhotos(painter, {*url}, top);
      if (const auto* urls = std::any_cast<std::vector<std::string>>(&container.content)) drawPhotos(painter, *urls, top);
    } else if (id == "QKLSinglePhotoCell") {
      if (const auto* url = std::any_cast<std::string>(&container.content)) drawPhotos(painter, {*url}, 0);
    } else if (id == "QKLDoublePhotoCell" || id == "QKLTreblePhotoCell") {
      if (const auto* urls = std::any_cast<std::vector<std::string>>(&container.content)) drawPhotos(painter, *urls, 0);
    } else if (id == "QKLFullSummaryCell") {
      bench::drawTitle(painter, layout.showAllSummary ? QStringLiteral("收起") : QStringLiteral("全文"), small, blue,
                       frame(feedcell::kLeftMargin, 0, 40, 22));
    } else if (id == "QKLFeedActionCell") {
      if (layout.isMine) {
        bench::drawTitle(painter, QStringLiteral("删除"), small, grey, frame(feedcell::kLeftMargin, 2, 40, 22));
      } else {
        bench::drawTitle(painter, layout.isCollected ? QStringLiteral("已收藏") : QStringLiteral("收藏到相册"), small,
                         layout.isCollected ? blue : grey, frame(feedcell::kLeftMargin, 2, 70, 22));
        const int64_t collected = layout.feed ? layout.feed->collectedCount() : 0;
        if (collected >= 1) {
          bench::drawText(painter, QString::number(collected), plain(12, QColor(0x99, 0x99, 0x99)),
                          frame(feedcell::kLeftMargin + 72, 2, 40, 22));
        }
      }
      if (layout.sendFailed) {
        bench::drawTitle(painter, QStringLiteral("重新发送"), small, QColor(0xe6, 0x43, 0x40), frame(feedcell::kLeftMargin + 50, 2, 70, 22));
        return;
      }
      const int64_t likes = layout.feed ? layout.feed->likeCount() : 0;
      bench::drawTitle(painter, likes == 0 ? QStringLiteral("赞") : QString::number(likes), small, layout.isLiked ? blue : grey,
                       frame(w - feedcell::kRightMargin - 120, 2, 56, 22));
      const size_t comments = layout.commentList ? layout.commentList->size() : 0;
      bench::drawTitle(painter, comments == 0 ? QStringLiteral("评论") : QString::number(comments), small, grey,
                       frame(w - feedcell::kRightMargin - 60, 2, 60, 22));
    } else if (id == "QKLLikeListCell") {
      drawBox(painter, h);
      if (layout.likeList && layout.likeList->text()) {
        bench::drawText(painter, QString::fromStdString(*layout.likeList->text()),
                        look(subheadAttributeString(*layout.likeList), *layout.likeList, 0),
                        frame(feedcell::kLeftMargin + 16, feedcell::kLikeMargin, inner - 16, h - 2 * feedcell::kLikeMargin));
      }
    } else if (id == "QKLCommentCell") {
      drawBox(painter, h);
      const auto* content = std::any_cast<FeedCommentRow>(&container.content);
      if (content && content->showIcon) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        Image::named("icon_comment").draw(painter, frame(feedcell::kLeftMargin + 3, feedcell::kCommentMargin + 2, 10, 10));
        painter.restore();
      }
      if (content && content->text && content->text->text()) {
        bench::drawText(painter, QString::fromStdString(*content->text->text()),
                        look(subheadAttributeString(*content->text), *content->text, 0),
                        frame(feedcell::kLeftMargin + 16, feedcell::kCommentMargin, inner - 16, h - 2 * feedcell::kCommentMargin));
      }
    } else if (id == "QKLMoreCommentCell") {
      drawBox(painter, h);
      bench::drawText(painter, QStringLiteral("查看更多评论"), plain(12, blue), frame(feedcell::kLeftMargin + 16, 0, inner - 16, h));
    }
  }

  std::vector<std::shared_ptr<FeedLayoutManager>> layouts_;
  QString title_;
  bench::PaintedPhotos photos_;
  std::vector<Section> sections_;
  double contentHeight_ = 0;
  double offset_ = 0;
};

void BM_CircleFloorFirstPaint(benchmark::State& state) {
  Circle circle;
  const auto layouts = laidOut(circle);
  for (auto _ : state) {
    PaintedFeeds window(layouts, 0, QStringLiteral("班级圈"));
    window.resize(Window::kDefaultSize);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
  }
}
BENCHMARK(BM_CircleFloorFirstPaint)->Unit(benchmark::kMillisecond);

void BM_CircleFloorScrollStep(benchmark::State& state) {
  Circle circle;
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
    PaintedFeeds floor(layouts, 0, QStringLiteral("班级圈"));
    floor.resize(Window::kDefaultSize);
    floor.show();
    settle();
    state.counters["differing_pixels_pct"] = bench::differingPixelsPct(bench::grab(list), bench::grab(floor), "circle");
    list.setRootViewController(nullptr);
  }
  // The tab's header above the posts, as in BM_CircleScrollStep.
  PaintedFeeds window(layouts, 38, QStringLiteral("班级圈"));
  window.resize(Window::kDefaultSize);
  window.show();
  settle();
  window.repaint();
  bench::floorScrollSteps(state, window, window.viewportHeight(), window.contentHeight(), [&] { return window.offset(); },
                          [&](double y) { window.setOffset(y); });
}
BENCHMARK(BM_CircleFloorScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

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
