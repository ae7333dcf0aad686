// The report screens over a class of 60 pupils for a term. Each target is one 60 Hz frame
// (16.7 ms), worst run:
// - the statistics chart: its data built from the server's chart and painted at 2x, for 60 x
//   labels with two series of term totals, and for the term's 100 school days;
// - the comment footers of a page of 60 reports with 100 comments each: every footer's layout
//   and height with Qt's font metrics (done once per change, never per layout pass), also as
//   the first pass of a thread whose fonts are loaded but which has measured none of its text;
// - the record list of 60 pupils: its rows and initial-letter sections.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/accounts/QKLClassInfoExtension.h"
#include "protocol/reports/ReportsTypes.h"
#include "reports/BarChart.h"
#include "reports/BehaveCommentsLayout.h"
#include "reports/QKLBehaveRecordViewModel.h"
#include "reports/screens/QKLBarChartView.h"
#include "ui/QtTextMeasurer.h"

namespace qkl {
namespace {

constexpr int kPupils = 60;

std::string pupilName(int i) {
  static const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                          "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
  static const char* const kGiven[] = {"小明", "丽", "伟", "芳", "强", "静", "磊", "洋", "艳", "杰",
                                       "娟", "涛", "明", "超", "秀英", "华", "平", "刚", "桂英", "晨"};
  if (i % 15 == 4) return i % 2 ? "Tom" : "Lucy";
  return std::string(kSurnames[(i * 7) % 20]) + kGiven[(i * 13) % 20];
}

// A chart of `labels` x labels, this term's and last term's totals.
std::shared_ptr<QKLChart> termChart(int labels) {
  auto names = std::make_shared<std::vector<std::string>>();
  auto thisTerm = std::make_shared<std::vector<double>>();
  auto lastTerm = std::make_shared<std::vector<double>>();
  for (int i = 0; i < labels; ++i) {
    names->push_back(labels == kPupils ? pupilName(i) : std::to_string(9 + i / 22) + "/" + std::to_string(1 + i % 22));
    thisTerm->push_back(40 + (i * 37) % 120);
    lastTerm->push_back(35 + (i * 53) % 110);
  }
  return QKLChart::initWithXLabels(names, std::string("本学期"), QKLColumnData::initWithData(thisTerm, std::string("本学期")),
                                   QKLColumnData::initWithData(lastTerm, std::string("上学期")));
}

void chartFrame(benchmark::State& state, int labels) {
  const auto chart = termChart(labels);
  QKLBarChartView view;
  view.resize(355, 200);
  QImage image(710, 400, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  for (auto _ : state) {
    view.setData(barChartData(chart.get(), 0xFEB238, 0x039FE9));
    image.fill(Qt::white);
    QPainter painter(&image);
    view.render(&painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_ChartTermTotals60Pupils(benchmark::State& state) { chartFrame(state, kPupils); }
BENCHMARK(BM_ChartTermTotals60Pupils)->Unit(benchmark::kMillisecond);

void BM_ChartTerm100SchoolDays(benchmark::State& state) { chartFrame(state, 100); }
BENCHMARK(BM_ChartTerm100SchoolDays)->Unit(benchmark::kMillisecond);

using Comments = std::vector<std::shared_ptr<QKLPerformanceReportComment>>;

Comments commentsOf(int pupil) {
  Comments comments;
  for (int i = 0; i < 100; ++i) {
    auto author = std::make_shared<QKLUserInfo>();
    author->setNickName(i % 2 ? "王老师" : "李老师");
    author->setTag(i % 2 ? "·语文" : "·数学");
    auto comment = std::make_shared<QKLPerformanceReportComment>();
    comment->setCreaterInfo(std::move(author));
    comment->setTimestamp(1765000000 - (pupil * 100 + i) * 3600);
    comment->setContent(i % 3 == 0 ? "上课认真听讲，作业书写工整，继续保持！"
                                   : "今天在课堂上积极举手发言，和同学们一起讨论问题，表现很好，希望明天也这样努力。");
    comments.push_back(std::move(comment));
  }
  return comments;
}

// One pass over the page's footers; the slowest pass is reported as worst_ms.
double footerPass(const std::vector<Comments>& page, const TextMeasurer& measurer) {
  double total = 0;
  for (const auto& comments : page) {
    total += BehaveCommentsLayout::make(&comments, 375, measurer, BehaveCommentsLayout::sharedDateFormatter()).height;
  }
  return total;
}

void footerPasses(benchmark::State& state, bool freshThread) {
  std::vector<Comments> page;
  for (int i = 0; i < kPupils; ++i) page.push_back(commentsOf(i));
  QtTextMeasurer measurer;
  footerPass(page, measurer);  // the fonts are loaded once the program has drawn anything
  double worst = 0;
  for (auto _ : state) {
    double total = 0;
    double elapsed = 0;
    auto timed = [&] {
      const auto start = std::chrono::steady_clock::now();
      total = footerPass(page, measurer);
      elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    if (freshThread) {
      // A thread whose fonts are loaded (it has drawn a word in both sizes) but which has
      // measured none of the page's characters: the first pass a screen makes.
      std::thread([&] {
        measurer.sizeOfText("加载中 Loading", BehaveCommentsLayout::kAuthorFont, 0);
        measurer.sizeOfText("加载中 Loading", BehaveCommentsLayout::kContentFont, 0);
        timed();
      }).join();
      state.SetIterationTime(elapsed / 1000);
    } else {
      timed();
    }
    benchmark::DoNotOptimize(total);
    worst = std::max(worst, elapsed);
  }
  state.counters["worst_ms"] = worst;
}

void BM_CommentFooterHeights60Reports(benchmark::State& state) { footerPasses(state, false); }
BENCHMARK(BM_CommentFooterHeights60Reports)->Unit(benchmark::kMillisecond);

void BM_CommentFooterHeights60ReportsOnAFreshThread(benchmark::State& state) { footerPasses(state, true); }
BENCHMARK(BM_CommentFooterHeights60ReportsOnAFreshThread)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RecordList60Pupils(benchmark::State& state) {
  auto pupils = std::make_shared<std::vector<std::shared_ptr<QKLStudent>>>();
  for (int i = 0; i < kPupils; ++i) {
    auto pupil = std::make_shared<QKLStudent>();
    pupil->setStudentId(40000 + i);
    pupil->setStudentName(pupilName(i));
    pupils->push_back(std::move(pupil));
  }
  auto classInfo = std::make_shared<QKLClassInfoExtension>();
  classInfo->setClassId(301);
  classInfo->setClassName("三年级一班");
  classInfo->setStudents(pupils);

  auto flower = std::make_shared<QKLPerformanceReportValue>();
  flower->setType(1);
  auto anger = std::make_shared<QKLPerformanceReportValue>();
  anger->setType(0);
  auto subject = std::make_shared<QKLPerformanceReportSubject>();
  subject->setSubjectId(44);
  subject->setSubjectId64(300);
  subject->setSubjectName("文明礼仪");
  subject->setSupportValues(std::make_shared<std::vector<std::shared_ptr<QKLPerformanceReportValue>>>(
      std::vector<std::shared_ptr<QKLPerformanceReportValue>>{anger, flower}));
  auto config = std::make_shared<QKLPerformanceReportConfig>();
  config->setSubjectList(std::make_shared<std::vector<std::shared_ptr<QKLPerformanceReportSubject>>>(1, subject));
  auto configs = std::make_shared<ReportServices::BehaviourConfig>();
  (*configs)[301] = config;

  ReportServices services;
  services.classInfoWithId = [classInfo](int64_t) { return classInfo; };
  services.behaviourConfig = [configs] { return configs; };
  for (auto _ : state) {
    QKLBehaveRecordViewModel model(services);
    model.prepareReportDataWithClassId(301, 300);
    benchmark::DoNotOptimize(model.sortKeysArray());
    if (model.itemArray().empty()) state.SkipWithError("no rows");
  }
}
BENCHMARK(BM_RecordList60Pupils)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qkl
