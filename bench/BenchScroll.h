#ifndef QKL_BENCH_BENCHSCROLL_H_
#define QKL_BENCH_BENCHSCROLL_H_

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointF>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "ui/TableView.h"
#include "ui/Window.h"

namespace qkl::bench {

// What a frame runs before it paints: every posted event (queued calls such as cells' layouts
// and photos that arrived, deferred deletions, the updates that widgets just shown asked for)
// but the window's update request: the caller repaints the window itself, and the request would
// paint it a second time. Delivering every kind, as an event loop does, also sweeps the delivered
// events out of Qt's queue; deliveries of one kind leave their places behind, and each later
// delivery walks all the places left since.
inline void settleFrame() {
  QCoreApplication::removePostedEvents(nullptr, QEvent::UpdateRequest);
  QCoreApplication::sendPostedEvents();
}

// Lets posted work (layouts, arrived photos) run.
inline void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The process's resident memory now, in bytes.
inline double residentBytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* file = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(file);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

inline double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Lets the photos asked for arrive: their loads run on the loader's thread and are delivered
// through the event loop. Memory is read once a screen holds its photos, not while some are
// decoded and on their way (a reading taken then swung by up to 8 MB between runs).
inline void settlePhotos() {
  const auto start = std::chrono::steady_clock::now();
  while (millisSince(start) < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Scroll steps of a screen height through `table`, wrapping to the top at the end, each a frame:
// the queued layouts of the reused cells run and `window` is painted once. The time per step, with
// the median and worst step as counters.
inline void frameSteps(benchmark::State& state, QWidget& window, TableView* table) {
  const double step = table->viewport()->height();
  std::vector<double> steps;
  steps.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double end = table->contentSize().height() - step;
    double next = table->contentOffset().y() + step;
    if (next > end) next = 0;
    table->setContentOffset(QPointF(0, next));
    settleFrame();
    window.repaint();
    steps.push_back(millisSince(start));
  }
  std::sort(steps.begin(), steps.end());
  state.counters["median_ms"] = steps[steps.size() / 2];
  state.counters["worst_ms"] = steps.back();
}

// Each iteration scrolls `table` one screen down (back to the top past the end) and repaints
// `window`; counts the median and worst step, then, scrolled to the end, the widgets alive and
// the memory grown since `firstScreenBytes`, beside the image cache's `imageCacheBytes`.
inline void scrollSteps(benchmark::State& state, Window& window, TableView* table, double firstScreenBytes,
                        double imageCacheBytes) {
  const double step = table->viewport()->height();
  const double end = table->contentSize().height() - step;
  std::vector<double> steps;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    double next = table->contentOffset().y() + step;
    if (next > end) next = 0;
    table->setContentOffset(QPointF(0, next));
    QCoreApplication::processEvents();  // photos that arrived
    window.repaint();
    steps.push_back(millisSince(start));
  }
  std::sort(steps.begin(), steps.end());
  state.counters["median_ms"] = steps[steps.size() / 2];
  state.counters["worst_ms"] = steps.back();

  table->setContentOffset(QPointF(0, end));
  settlePhotos();
  window.repaint();
  state.counters["widgets_alive_at_end"] = static_cast<double>(table->viewport()->findChildren<QWidget*>().size());
  state.counters["rss_growth_mb"] = (residentBytes() - firstScreenBytes) / (1024.0 * 1024.0);
  state.counters["image_cache_mb"] = imageCacheBytes / (1024.0 * 1024.0);
}

}  // namespace qkl::bench

#endif  // QKL_BENCH_BENCHSCROLL_H_
