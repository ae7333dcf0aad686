// A TableView of 10,000 base-cell rows, offscreen: the first screen (against an empty window's
// first paint, and against the least Qt can do for the same pixels: one widget that lays out
// and draws the screenful of texts, disclosure arrows and hairlines itself), one scroll step of a screen height (layout + paint; median and
// worst; back to back, and each after an idle wait), and the widgets alive after scrolling to the end.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

#include "BenchSteps.h"
#include "BenchScroll.h"
#include "BenchUpdates.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int kRows = 10000;

class BaseRows : public ViewController, public TableViewDataSource {
 public:
  explicit BaseRows(int rows = kRows) : rows_(rows) {}
  ~BaseRows() override {
    if (table) table->setDataSource(nullptr);
  }
  void loadView() override {
    table = new TableView();
    table->registerCellClass<TableViewCell>("QKLBaseCell");
    table->setDataSource(this);
    setView(table);
  }
  int numberOfRows(TableView&, int) override { return rows_; }
  TableViewCell* cellForRow(TableView& view, const IndexPath& path) override {
    TableViewCell* cell = view.dequeueReusableCell("QKLBaseCell");
    cell->textLabel()->setText(QStringLiteral("第 %1 行 家校通知").arg(path.row));
    cell->setAccessoryType(TableViewCellAccessoryType::kDisclosureIndicator);
    return cell;
  }
  // The table is its view's, which Qt may delete before this controller goes: a guarded pointer,
  // so that the destructor does not reach a freed table.
  QPointer<TableView> table;

 private:
  int rows_;
};

double residentBytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* file = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(file);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Paints the whole window now, through its real (offscreen) backing store, as a frame on
// screen would be painted.
void paint(QWidget& window, QImage&) { window.repaint(); }

QImage frame() {
  QImage image(Window::kDefaultSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// The peer: an empty Qt window of the same size, shown and painted.
void BM_EmptyWindowFirstPaint(benchmark::State& state) {
  QImage image = frame();
  for (auto _ : state) {
    QWidget window;
    window.resize(Window::kDefaultSize);
    window.show();
    QCoreApplication::processEvents();
    paint(window, image);
  }
}
BENCHMARK(BM_EmptyWindowFirstPaint)->Unit(benchmark::kMillisecond);

// The floor: the first screen's rows drawn by one widget, texts laid out anew each time (as a
// first screen must), in the window, bar and table sizes of the real one.
class PaintedRows : public QWidget {
 public:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, 0, width(), NavigationBar::kHeight), QColor(0xf8, 0xf8, 0xf8));
    const QFont font = systemFont(17);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const Image arrow = Image::named("icon_right");
    for (int row = 0, y = NavigationBar::kHeight; y < height(); ++row, y += 44) {
      QTextLayout layout(QStringLiteral("第 %1 行 家校通知").arg(row), font);
      layout.beginLayout();
      QTextLine line = layout.createLine();
      line.setLineWidth(1e6);
      layout.endLayout();
      line.draw(&painter, QPointF(15, y + (44 - line.height()) / 2));
      const QSizeF size = arrow.size();
      arrow.draw(painter, QRectF(width() - 15 - size.width(), y + (44 - size.height()) / 2, size.width(), size.height()));
      painter.fillRect(QRectF(15, y + 43, width() - 15, 1), QColor(0xdd, 0xdd, 0xdd));
    }
  }
};

void BM_FloorFirstPaint(benchmark::State& state) {
  QImage image = frame();
  for (auto _ : state) {
    PaintedRows window;
    window.resize(Window::kDefaultSize);
    window.show();
    QCoreApplication::processEvents();
    paint(window, image);
  }
}
BENCHMARK(BM_FloorFirstPaint)->Unit(benchmark::kMillisecond);

// Arg: the number of rows (0 shows what the window, bar and empty table cost alone).
void BM_TableFirstScreen(benchmark::State& state) {
  QImage image = frame();
  for (auto _ : state) {
    Window window;
    auto rows = std::make_shared<BaseRows>(static_cast<int>(state.range(0)));
    window.setRootViewController(std::make_shared<NavigationController>(rows));
    window.show();
    QCoreApplication::processEvents();
    paint(window, image);
  }
}
BENCHMARK(BM_TableFirstScreen)->Arg(kRows)->Arg(0)->Unit(benchmark::kMillisecond);

// `afterIdle`: each step follows the idle wait with which the like and arrival benchmarks start
// each change (BenchUpdates.h), so that a change is compared with a step in the same regime;
// otherwise the steps run back to back.
void tableScrollSteps(benchmark::State& state, bool afterIdle) {
  Window window;
  auto rows = std::make_shared<BaseRows>();
  window.setRootViewController(std::make_shared<NavigationController>(rows));
  window.show();
  QImage image = frame();
  paint(window, image);
  const double firstScreen = residentBytes();
  TableView* table = rows->table;
  const double step = table->viewport()->height();
  const double end = table->contentSize().height() - step;
  std::vector<double> steps;
  for (auto _ : state) {
    if (afterIdle) {
      bench::Quiet quiet;
      quiet.wait();
    }
    const auto start = std::chrono::steady_clock::now();
    double next = table->contentOffset().y() + step;
    if (next > end) next = 0;
    table->setContentOffset(QPointF(0, next));
    bench::settleFrame();  // the reused cells' queued layouts
    paint(window, image);
    steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(steps.begin(), steps.end());
  state.counters["median_ms"] = steps[steps.size() / 2];
  state.counters["worst_ms"] = steps.back();

  table->scrollToRow({0, kRows - 1}, TableViewScrollPosition::kBottom);
  paint(window, image);
  state.counters["cells_alive_at_end"] = table->liveCellCount();
  state.counters["widgets_alive_at_end"] = static_cast<double>(table->viewport()->findChildren<QWidget*>().size());
  state.counters["rows_on_screen"] = static_cast<double>(table->indexPathsForVisibleRows().size());
  state.counters["rss_growth_mb"] = (residentBytes() - firstScreen) / (1024.0 * 1024.0);
}
void BM_TableScrollStep(benchmark::State& state) { tableScrollSteps(state, false); }
BENCHMARK(BM_TableScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

void BM_TableScrollStepAfterIdle(benchmark::State& state) { tableScrollSteps(state, true); }
BENCHMARK(BM_TableScrollStepAfterIdle)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(200));

}  // namespace
}  // namespace qkl
