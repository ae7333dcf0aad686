#ifndef QKL_BENCH_BENCHUPDATES_H_
#define QKL_BENCH_BENCHUPDATES_H_

// Timing a change of a list on screen (a like, an arriving post) as a window shows it: from the
// change to the event loop having repainted what the change dirtied (its update request
// delivered), with proof that nothing was left out: the window's picture then against a full
// fresh repaint of it.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BenchPainted.h"
#include "BenchScroll.h"
#include "ui/TableViewCell.h"

namespace qkl::bench {

// Lets the work a change left behind on other threads finish and be delivered (the photos of
// an arrived post: loaded, cached on disk, drawn): waits until no queued call has been
// delivered for `quietMs`, at most `maxMs`. The next change is then timed alone, not with the
// leftovers of the last one.
class Quiet : public QObject {
 public:
  Quiet() { QCoreApplication::instance()->installEventFilter(this); }
  ~Quiet() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MetaCall) ++delivered_;
    return false;
  }
  void wait(int quietMs = 15, int maxMs = 250) {
    const auto start = std::chrono::steady_clock::now();
    while (millisSince(start) < maxMs) {
      const int64_t before = delivered_;
      QEventLoop loop;
      QTimer::singleShot(quietMs, &loop, &QEventLoop::quit);
      loop.exec();
      if (delivered_ == before) return;
    }
  }

 private:
  int64_t delivered_ = 0;
};

// Counts the table cells that paint while it lives.
class CellPaints : public QObject {
 public:
  CellPaints() { QCoreApplication::instance()->installEventFilter(this); }
  ~CellPaints() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && dynamic_cast<TableViewCell*>(watched)) cells_.insert(watched);
    return false;
  }
  int64_t count() const { return static_cast<int64_t>(cells_.size()); }

 private:
  std::set<QObject*> cells_;
};

// One kind of change: its times, the most texts one change measured, and the most pixels the
// window showed differently from a fresh repaint after one.
class UpdateSteps {
 public:
  // `measured`: what the counter of step() counts ("texts", "posts").
  explicit UpdateSteps(std::string name, std::string measured = "texts")
      : name_(std::move(name)), measured_(std::move(measured)) {}

  // Runs `change` and lets the event loop deliver what it posted (the window's update request
  // among it), timed; then compares the window's picture with a fresh repaint. `texts()` reads
  // the texts measured so far.
  void step(QWidget& window, const std::function<void()>& change, const std::function<int64_t()>& texts) {
    {
      Quiet quiet;
      quiet.wait();
    }
    const int64_t before = texts();
    const auto start = std::chrono::steady_clock::now();
    change();
    changes_.push_back(millisSince(start));
    QCoreApplication::processEvents();
    times_.push_back(millisSince(start));
    texts_ = std::max(texts_, texts() - before);
    stale_ = std::max(stale_, stalePixels(window));
  }

  // The change `count` times back to back, each to the event loop's repaint, without the idle
  // wait and the picture check between them: the regime of the table's scroll steps, which run
  // one after the other (`_warm_median_ms`). Only for a change that leaves nothing pending, such
  // as a like, which a second run takes back.
  void warmSteps(const std::function<void()>& change, int count = 400) {
    for (int i = 0; i < count; ++i) {
      const auto start = std::chrono::steady_clock::now();
      change();
      QCoreApplication::processEvents();
      warm_.push_back(millisSince(start));
    }
  }

  // The same change once more, untimed, counting the cells it repainted.
  void countCells(const std::function<void()>& change) {
    CellPaints paints;
    change();
    QCoreApplication::processEvents();
    cells_ = paints.count();
  }

  void report(benchmark::State& state) {
    std::sort(times_.begin(), times_.end());
    std::sort(changes_.begin(), changes_.end());
    // The part before the event loop: the models, the rows and the table's update.
    state.counters[name_ + "_change_median_ms"] = changes_.empty() ? 0 : changes_[changes_.size() / 2];
    state.counters[name_ + "_median_ms"] = times_.empty() ? 0 : times_[times_.size() / 2];
    state.counters[name_ + "_worst_ms"] = times_.empty() ? 0 : times_.back();
    state.counters[name_ + "_" + measured_ + "_max"] = static_cast<double>(texts_);
    state.counters[name_ + "_stale_pixels"] = static_cast<double>(stale_);
    state.counters[name_ + "_cells_painted"] = static_cast<double>(cells_);
    if (!warm_.empty()) {
      std::sort(warm_.begin(), warm_.end());
      state.counters[name_ + "_warm_median_ms"] = warm_[warm_.size() / 2];
      state.counters[name_ + "_warm_worst_ms"] = warm_.back();
    }
  }

 private:
  std::string name_;
  std::string measured_;
  std::vector<double> times_;
  std::vector<double> changes_;
  std::vector<double> warm_;
  int64_t texts_ = 0;
  int64_t stale_ = 0;
  int64_t cells_ = 0;
};

}  // namespace qkl::bench

#endif  // QKL_BENCH_BENCHUPDATES_H_
