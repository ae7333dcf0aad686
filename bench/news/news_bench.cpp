// A table measures every row when it reloads. Two lists at their largest:
// - BM_NewsListHeightPass/0: a news list grown to 500 articles (25 pages of 20), every row's
//   height measured (title and summary wrapped at the row's width); /1: the heights the list
//   screen keeps per article and width, as on a reload. Target: one 60 Hz frame (16.7 ms).
// - BM_CommentListHeightPass/0: 1,000 comments measured the first time; /1: the same list
//   reloaded, the heights kept per comment and width. Target: one frame each.
// - BM_QtLayoutFloor/500 and /1000: the peer, the same texts in the same fonts and widths laid out
//   by QTextLayout alone, nothing kept between passes.
// - BM_NewsListFirstScreen / BM_NewsListScrollStep: a category's list of those 500 articles (a
//   cover each, one in ten a vote), answered in one page, from making the screen (its request
//   answered on the event loop's next turn, as the server's reply comes) to its first
//   painted frame, and scrolled a screen at a time; their fair peers BM_NewsFloorFirstPaint /
//   BM_NewsFloorScrollStep: one widget that measures the same rows by the same code and paints
//   the same pixels (bar, titles with the vote mark, counts, covers through the shared image
//   loader, summaries, hairlines) itself, texts laid out anew each time; targets within 1.2x.
//   The peer's scroll step counts differing_pixels_pct, its first frame against the list's
//   (QKL_BENCH_DUMP=dir saves both).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchPainted.h"
#include "BenchPhotos.h"
#include "BenchSteps.h"
#include "foundation/Log.h"
#include "news/QKLNewsManager.h"
#include "news/screens/QKLNewsListController.h"
#include "protocol/accounts/AccountsTypes.h"
#include "news/QKLNewsCommentViewModel.h"
#include "news/QKLNewsListCellHeight.h"
#include "protocol/news/NewsTypes.h"
#include "ui/Fonts.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/QtTextMeasurer.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int kArticles = 500;
constexpr int kComments = 1000;

const char* const kPhrases[] = {"孩子放学后先写作业还是先玩", "如何培养阅读习惯", "期末复习的五个方法",
                                "家长会上老师最想说的话", "Screen time and sleep", "亲子沟通的三个误区",
                                "寒假安全须知", "每天运动一小时", "数学思维从生活开始"};

std::string textOf(int i, int parts) {
  std::string text;
  for (int p = 0; p < parts; ++p) {
    if (p) text += "，";
    text += kPhrases[(i * 7 + p * 3) % std::size(kPhrases)];
  }
  return text + "。";
}

const std::vector<std::shared_ptr<QKLNews>>& articles() {
  static const std::vector<std::shared_ptr<QKLNews>> list = [] {
    std::vector<std::shared_ptr<QKLNews>> out;
    for (int i = 0; i < kArticles; ++i) {
      auto news = std::make_shared<QKLNews>();
      news->setNewsId(i + 1);
      news->setTitle(textOf(i, 1 + i % 3));
      news->setSummary(textOf(i + 1, 2 + i % 5));
      news->setType(i % 10 == 0 ? 1 : 0);
      news->setBannerUrl("http://qkl-news-covers.localhost:8082/cover_" + std::to_string(i) + ".jpg");
      news->setBrowseCount(1000 + i * 37);
      news->setCommentCount(i % 50);
      news->setPraiseCount(i % 120);
      out.push_back(news);
    }
    return out;
  }();
  return list;
}

const std::vector<std::shared_ptr<QKLNewsCommentDetail>>& comments() {
  static const std::vector<std::shared_ptr<QKLNewsCommentDetail>> list = [] {
    std::vector<std::shared_ptr<QKLNewsCommentDetail>> out;
    for (int i = 0; i < kComments; ++i) {
      auto comment = std::make_shared<QKLNewsCommentDetail>();
      comment->setCommentId(i + 1);
      comment->setContent(textOf(i, 1 + i % 6));
      out.push_back(comment);
    }
    return out;
  }();
  return list;
}

double width() { return Window::kDefaultSize.width(); }

// Arg 0: every row measured anew; 1: the list screen's kept heights, as on a reload.
void BM_NewsListHeightPass(benchmark::State& state) {
  QtTextMeasurer measurer;
  QKLNewsListHeights kept;
  const bool reload = state.range(0) == 1;
  for (const auto& news : articles()) kept.heightWithNews(*news, width(), &measurer);
  for (auto _ : state) {
    double total = 0;
    if (reload) {
      for (const auto& news : articles()) total += kept.heightWithNews(*news, width(), &measurer);
    } else {
      for (const auto& news : articles()) total += QKLNewsListCellHeight::heightWithNews(*news, width(), &measurer);
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["frame_ms"] = 1000.0 / 60;
}
BENCHMARK(BM_NewsListHeightPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 0: a new list measured once; 1: the same list reloaded.
void BM_CommentListHeightPass(benchmark::State& state) {
  QtTextMeasurer measurer;
  auto news = std::make_shared<QKLNews>();
  QKLNewsCommentViewModel kept(NewsServices{}, news, 0);
  const bool reload = state.range(0) == 1;
  for (const auto& comment : comments()) kept.heightForComment(*comment, width(), &measurer);
  for (auto _ : state) {
    double total = 0;
    if (reload) {
      for (const auto& comment : comments()) total += kept.heightForComment(*comment, width(), &measurer);
    } else {
      for (const auto& comment : comments()) total += QKLNewsCommentViewModel::measureHeight(*comment, width(), &measurer);
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["frame_ms"] = 1000.0 / 60;
}
BENCHMARK(BM_CommentListHeightPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double layoutHeight(const std::string& text, const QFont& font, double lineWidth) {
  QTextLayout layout(QString::fromStdString(text), font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(lineWidth);
    height += line.height();
  }
  layout.endLayout();
  return height;
}

// Arg: 500 the articles' titles and summaries, 1000 the comments.
void BM_QtLayoutFloor(benchmark::State& state) {
  const QFont title = systemFont(QKLNewsListCellHeight::kTitleFont);
  const QFont summary = systemFont(QKLNewsListCellHeight::kSummaryFont);
  const QFont comment = systemFont(QKLNewsCommentViewModel::kTextFont);
  const bool news = state.range(0) == kArticles;
  for (auto _ : state) {
    double total = 0;
    if (news) {
      for (const auto& article : articles()) {
        total += layoutHeight(QKLNewsListCellHeight::titleText(*article), title, width() - 24);
        total += layoutHeight(article->summary().value_or(""), summary, width() - 24);
      }
    } else {
      const double lineWidth = width() - QKLNewsCommentViewModel::kTextX - QKLNewsCommentViewModel::kRightMargin;
      for (const auto& c : comments()) total += layoutHeight(c->content().value_or(""), comment, lineWidth);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_QtLayoutFloor)->Arg(kArticles)->Arg(kComments)->Unit(benchmark::kMillisecond);


// The shared image loader, answering every cover with the same small picture.
void covers() { static bench::BenchPhotos made("qkl_news_bench", 4000); }

constexpr const char* kListTitle = "资讯";

// A teacher's category list, its page of all 500 articles answered on the event loop's next turn,
// as a reply from the server arrives.
NewsScreenServices listServices() {
  NewsScreenServices services;
  services.model.sender = [](std::shared_ptr<ProtocolStruct>) {
    return Signal<std::shared_ptr<ProtocolStruct>>::create([](const Subscriber<std::shared_ptr<ProtocolStruct>>& subscriber) {
      QTimer::singleShot(0, [subscriber] {
        auto reply = std::make_shared<QKLGetNewsListPageRsp>();
        reply->setNewsListPage(std::make_shared<std::vector<std::shared_ptr<QKLNews>>>(articles()));
        reply->setHasMore(false);
        subscriber.sendNext(reply);
        subscriber.sendCompleted();
      });
      return Disposable();
    });
  };
  auto me = std::make_shared<QKLUserInfo>();
  me->setUserId(20001);
  me->setRole(1);
  services.model.loginUser = [me] { return me; };
  services.model.hub = std::make_shared<QKLNewsManager>();
  services.measurer = std::make_shared<QtTextMeasurer>();
  return services;
}

std::shared_ptr<QKLNewsListController> newsList() {
  auto list = std::make_shared<QKLNewsListController>(listServices());
  list->setCategoryId(1);
  list->setTitle(kListTitle);
  return list;
}

void showIn(Window& window, const std::shared_ptr<QKLNewsListController>& list) {
  window.setRootViewController(std::make_shared<NavigationController>(list));
  window.show();
  QCoreApplication::processEvents();
  window.repaint();
}

void BM_NewsListFirstScreen(benchmark::State& state) {
  articles();
  covers();
  for (auto _ : state) {
    Window window;
    auto list = newsList();
    showIn(window, list);
    if (list->viewModel()->newsList().size() != articles().size()) state.SkipWithError("the page did not come");
    window.setRootViewController(nullptr);
  }
}
BENCHMARK(BM_NewsListFirstScreen)->Unit(benchmark::kMillisecond);

void BM_NewsListScrollStep(benchmark::State& state) {
  covers();
  Window window;
  auto list = newsList();
  showIn(window, list);
  if (list->viewModel()->newsList().size() != articles().size()) {
    state.SkipWithError("the page did not come");
    return;
  }
  bench::frameSteps(state, window, list->tableView());
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_NewsListScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// The news list drawn by one widget: its rows come on the event loop's next turn, as the list's
// reply does, and are measured as the list measures them; the rows in view are painted as the
// list's cells lay them out.
class PaintedNews : public QWidget {
 public:
  PaintedNews() : photos_(this), vote_(Image::named("vote")) {
    resize(Window::kDefaultSize);
    QTimer::singleShot(0, this, [this] {
      const double w = width();
      double y = 0;
      for (const auto& news : articles()) {
        tops_.push_back(y);
        y += QKLNewsListCellHeight::heightWithNews(*news, w, &measurer_);
      }
      contentHeight_ = y;
      update();
    });
  }
  double viewportHeight() const { return height() - NavigationBar::kHeight; }
  double contentHeight() const { return contentHeight_; }
  void setOffset(double offset) { offset_ = offset; }
  double offset() const { return offset_; }
  size_t rows() const { return tops_.size(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const double top = NavigationBar::kHeight;
    const double w = width();
    const double h = viewportHeight();
    painter.fillRect(QRectF(0, top, w, h), QColor(0xf2, 0xf2, 0xf2));
    painter.save();
    painter.translate(0, top);
    painter.setClipRect(QRectF(0, 0, w, h));
    const auto& list = articles();
    size_t row = static_cast<size_t>(std::upper_bound(tops_.begin(), tops_.end(), offset_) - tops_.begin());
    row = row > 0 ? row - 1 : 0;
    for (; row < tops_.size() && tops_[row] - offset_ < h; ++row) {
      const double bottom = row + 1 < tops_.size() ? tops_[row + 1] : contentHeight_;
      const int y = static_cast<int>(std::lround(tops_[row] - offset_));
      const int rowHeight = static_cast<int>(std::lround(bottom - offset_)) - y;
      drawRow(painter, *list[row], y, rowHeight);
    }
    painter.restore();
    photos_.dropOlderThan(8);
    bench::drawBar(painter, w, QString::fromUtf8(kListTitle));
  }

 private:
  void drawRow(QPainter& painter, const QKLNews& news, int top, int rowHeight) {
    const int w = width();
    const int textWidth = std::max(0, w - 24);
    painter.fillRect(QRect(0, top, w, rowHeight), Qt::white);
    bench::TextLook title;
    title.font = systemFont(QKLNewsListCellHeight::kTitleFont);
    title.color = QColor(0x33, 0x33, 0x33);
    title.lines = 0;
    const QString titleText = QString::fromStdString(QKLNewsListCellHeight::titleText(news));
    bench::LaidText laidTitle(titleText, title, textWidth);
    const int titleHeight = static_cast<int>(std::ceil(laidTitle.height()));
    int y = top + 10;
    laidTitle.draw(painter, QRectF(12, y, textWidth, titleHeight));
    if (news.type() == 1) {
      // The mark in the room the title keeps for it at its end.
      QTextLayout layout(titleText, title.font);
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      layout.beginLayout();
      double lineY = 0;
      QTextLine last;
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, lineY));
        lineY += line.height();
        last = line;
      }
      layout.endLayout();
      if (last.isValid()) {
        const int x = 12 + static_cast<int>(last.cursorToX(titleText.size())) - 16 - 1;
        const int markY = y + static_cast<int>(last.y() + (last.height() - 16) / 2);
        const QSizeF scaled = vote_.size().scaled(QSizeF(16, 16), Qt::KeepAspectRatio);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(QRect(x, markY, 16, 16));
        vote_.draw(painter, QRectF(x + (16 - scaled.width()) / 2, markY + (16 - scaled.height()) / 2, scaled.width(),
                                   scaled.height()));
        painter.restore();
      }
    }
    y += titleHeight + 7;
    bench::TextLook count;
    count.font = systemFont(12);
    count.color = QColor(0x99, 0x99, 0x99);
    const int third = textWidth / 4;
    bench::drawText(painter, QString::asprintf("%lld 次浏览", static_cast<long long>(news.browseCount())), count,
                    QRectF(12, y, third, 15));
    bench::drawText(painter, QString::asprintf("%lld 条评论", static_cast<long long>(news.commentCount())), count,
                    QRectF(12 + third, y, third, 15));
    bench::drawText(painter, QString::asprintf("%lld 赞", static_cast<long long>(news.praiseCount())), count,
                    QRectF(12 + 2 * third, y, third, 15));
    y += 15 + 10;
    const int coverHeight = static_cast<int>(QKLNewsListCellHeight::coverHeight(w));
    photos_.draw(painter, news.bannerUrl().value_or(""), QRectF(12, y, textWidth, coverHeight));
    y += coverHeight + 9;
    bench::TextLook summary;
    summary.font = systemFont(QKLNewsListCellHeight::kSummaryFont);
    summary.color = QColor(0x66, 0x66, 0x66);
    summary.lines = 0;
    bench::drawText(painter, QString::fromStdString(news.summary().value_or("")), summary,
                    QRectF(12, y, textWidth, std::max(0, top + rowHeight - y - 20)));
    painter.fillRect(QRectF(15, top + rowHeight - 1, w - 15, 1), QColor(0xdd, 0xdd, 0xdd));
  }

  QtTextMeasurer measurer_;
  bench::PaintedPhotos photos_;
  Image vote_;
  std::vector<double> tops_;
  double contentHeight_ = 0;
  double offset_ = 0;
};

void BM_NewsFloorFirstPaint(benchmark::State& state) {
  articles();
  covers();
  for (auto _ : state) {
    PaintedNews floor;
    floor.show();
    QCoreApplication::processEvents();
    floor.repaint();
    if (floor.rows() != articles().size()) state.SkipWithError("the list is short");
  }
}
BENCHMARK(BM_NewsFloorFirstPaint)->Unit(benchmark::kMillisecond);

void BM_NewsFloorScrollStep(benchmark::State& state) {
  covers();
  PaintedNews floor;
  floor.show();
  QCoreApplication::processEvents();
  floor.repaint();
  {
    Window window;
    showIn(window, newsList());
    state.counters["differing_pixels_pct"] = bench::differingPixelsPct(bench::grab(window), bench::grab(floor), "news");
    window.setRootViewController(nullptr);
  }
  bench::floorScrollSteps(
      state, floor, floor.viewportHeight(), floor.contentHeight(), [&] { return floor.offset(); },
      [&](double y) { floor.setOffset(y); }, bench::settleFrame);
}
BENCHMARK(BM_NewsFloorScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

}  // namespace
}  // namespace qkl
