// A table measures every row when it reloads. Two lists at their largest:
// - BM_NewsListHeightPass/0: a news list grown to 500 articles (25 pages of 20), every row's
//   height measured (title and summary wrapped at the row's width); /1: the heights the list
//   screen keeps per article and width, as on a reload. Target: one 60 Hz frame (16.7 ms).
// - BM_CommentListHeightPass/0: 1,000 comments measured the first time; /1: the same list
//   reloaded, the heights kept per comment and width. Target: one frame each.
// - BM_QtLayoutFloor/500 and /1000: the peer, the same texts in the same fonts and widths laid out
//   by QTextLayout alone, nothing kept between passes.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextLayout>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "news/QKLNewsCommentViewModel.h"
#include "news/QKLNewsListCellHeight.h"
#include "protocol/news/NewsTypes.h"
#include "ui/Fonts.h"
#include "ui/QtTextMeasurer.h"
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

}  // namespace
}  // namespace qkl
