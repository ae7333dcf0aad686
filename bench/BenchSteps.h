#ifndef QKL_BENCH_BENCHSTEPS_H_
#define QKL_BENCH_BENCHSTEPS_H_

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace qkl::bench {

// The number of timed steps of a benchmark that sets its own (scroll steps, likes): `count` when
// measuring; at most 20 when the test command's smoke test runs it (QKL_BENCH_SMOKE set), which
// checks that its figures are printed, not their size.
inline benchmark::IterationCount steps(benchmark::IterationCount count) {
  return std::getenv("QKL_BENCH_SMOKE") ? std::min<benchmark::IterationCount>(count, 20) : count;
}

}  // namespace qkl::bench

#endif  // QKL_BENCH_BENCHSTEPS_H_
