// Times whole start-ups from outside, A against B in turn (A B A B ...), each run a new process:
//
//   startup_timer [-n RUNS] [--fresh DIR] [--vs 'B WORDS...'] -- A [ARGS...]
//
// A program that prints "first frame: cpu_us=... monotonic_ns=... peak_kib=..." (the start-up
// timing mode of the client and of the bench programs) is timed up to that frame: wall time from
// just before it was started, and its CPU time (every thread, the dynamic loader included). Every
// program is also timed to its exit. --fresh removes DIR before each run, outside the timing.
// Prints min, median and max of each figure, and the A/B ratios taken pair by pair.

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Run {
  std::optional<double> frameWallMs;
  std::optional<double> frameCpuMs;
  std::optional<double> framePeakMiB;  // largest resident size up to the first frame
  double wallMs = 0;
  double cpuMs = 0;
  double peakMiB = 0;
};

long long monotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

double milliseconds(const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; }

Run runOnce(const std::vector<std::string>& command) {
  int out[2];
  if (::pipe(out) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  const long long start = monotonicNs();
  pid_t child = ::fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::FILE* null = std::fopen("/dev/null", "w");
    if (null != nullptr) ::dup2(::fileno(null), STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    _exit(127);
  }
  ::close(out[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) output.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const long long end = monotonicNs();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", command[0].c_str(), status);
    std::exit(1);
  }
  Run run;
  run.wallMs = (end - start) / 1e6;
  run.cpuMs = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
  run.peakMiB = usage.ru_maxrss / 1024.0;
  long long cpuUs = 0;
  long long frameNs = 0;
  long peakKib = 0;
  if (size_t at = output.find("first frame: "); at != std::string::npos &&
      std::sscanf(output.c_str() + at, "first frame: cpu_us=%lld monotonic_ns=%lld peak_kib=%ld",
                  &cpuUs, &frameNs, &peakKib) == 3) {
    run.frameWallMs = (frameNs - start) / 1e6;
    run.frameCpuMs = cpuUs / 1e3;
    run.framePeakMiB = peakKib / 1024.0;
  }
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRow(const std::string& name, const std::vector<double>& values, const char* format) {
  if (values.empty()) return;
  auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::printf("%-28s", name.c_str());
  for (double value : {*low, median(values), *high}) std::printf(format, value);
  std::printf("\n");
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

int usage() {
  std::fprintf(stderr, "usage: startup_timer [-n RUNS] [--fresh DIR] [--vs 'B WORDS...'] -- A [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::string fresh;
  std::vector<std::string> a;
  std::vector<std::string> b;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-n" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--fresh" && i + 1 < argc) {
      fresh = argv[++i];
    } else if (arg == "--vs" && i + 1 < argc) {
      b = words(argv[++i]);
    } else if (arg == "--") {
      a.assign(argv + i + 1, argv + argc);
      break;
    } else {
      return usage();
    }
  }
  if (a.empty()) return usage();

  auto prepare = [&] {
    if (fresh.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(fresh, ignored);
  };
  std::vector<Run> runsA;
  std::vector<Run> runsB;
  for (int i = -1; i < runs; ++i) {  // run -1 warms the caches and is not counted
    prepare();
    Run runA = runOnce(a);
    std::optional<Run> runB;
    if (!b.empty()) {
      prepare();
      runB = runOnce(b);
    }
    if (i < 0) continue;
    runsA.push_back(runA);
    if (runB) runsB.push_back(*runB);
  }

  std::printf("%d runs each; times in ms, memory in MiB%s\n", runs, b.empty() ? "" : "; A/B pair by pair");
  std::printf("%-28s%10s%10s%10s\n", "", "min", "median", "max");
  auto column = [](const std::vector<Run>& all, auto pick) {
    std::vector<double> values;
    for (const Run& run : all) {
      if (std::optional<double> value = pick(run)) values.push_back(*value);
    }
    return values;
  };
  auto ratios = [&](auto pick) {
    std::vector<double> values;
    for (size_t i = 0; i < runsA.size() && i < runsB.size(); ++i) {
      std::optional<double> x = pick(runsA[i]);
      std::optional<double> y = pick(runsB[i]);
      if (x && y && *y > 0) values.push_back(*x / *y);
    }
    return values;
  };
  using Pick = std::optional<double> (*)(const Run&);
  const std::vector<std::pair<std::string, Pick>> figures = {
      {"first frame wall", [](const Run& r) { return r.frameWallMs; }},
      {"first frame cpu", [](const Run& r) { return r.frameCpuMs; }},
      {"first frame peak memory", [](const Run& r) { return r.framePeakMiB; }},
      {"whole process wall", [](const Run& r) { return std::optional<double>(r.wallMs); }},
      {"whole process cpu", [](const Run& r) { return std::optional<double>(r.cpuMs); }},
      {"whole process peak memory", [](const Run& r) { return std::optional<double>(r.peakMiB); }},
  };
  for (const auto& [name, pick] : figures) printRow("A " + name, column(runsA, pick), "%10.1f");
  for (const auto& [name, pick] : figures) printRow("B " + name, column(runsB, pick), "%10.1f");
  for (const auto& [name, pick] : figures) printRow("A/B " + name, ratios(pick), "%10.2f");
  return 0;
}
