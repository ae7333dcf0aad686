#include "foundation/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <system_error>

namespace qkl {
namespace {

constexpr const char* kPattern = "%Y-%m-%d %H:%M:%S.%e [%l] %s:%# %! | %v";

std::shared_ptr<spdlog::logger> makeStderrLogger(spdlog::level::level_enum level) {
  auto logger = std::make_shared<spdlog::logger>(
      "qkl", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  logger->set_pattern(kPattern);
  logger->set_level(level);
  return logger;
}

struct Breadcrumbs {
  std::mutex mutex;
  std::deque<std::string> lines;                  // guarded by mutex
  std::shared_ptr<spdlog::logger> file;           // guarded by mutex; null until configured
};

Breadcrumbs& breadcrumbs() {
  static Breadcrumbs instance;
  return instance;
}

std::atomic<std::shared_ptr<spdlog::logger>>& current() {
  static std::atomic<std::shared_ptr<spdlog::logger>> instance{makeStderrLogger(spdlog::level::info)};
  return instance;
}

}  // namespace

std::shared_ptr<spdlog::logger> logger() { return current().load(std::memory_order_acquire); }

bool configureLogging(const std::filesystem::path& folder, spdlog::level::level_enum level) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  try {
    auto stderrSink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    auto fileSink = std::make_shared<spdlog::sinks::basic_file_sink_mt>((folder / "qkl.log").string());
    auto logger = std::make_shared<spdlog::logger>("qkl", spdlog::sinks_init_list{stderrSink, fileSink});
    logger->set_pattern(kPattern);
    logger->set_level(level);
    logger->flush_on(spdlog::level::warn);

    auto crumbs = std::make_shared<spdlog::logger>(
        "qkl.breadcrumbs",
        std::make_shared<spdlog::sinks::basic_file_sink_mt>((folder / "breadcrumbs.log").string()));
    crumbs->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
    crumbs->flush_on(spdlog::level::info);

    current().store(std::move(logger), std::memory_order_release);
    std::lock_guard lock(breadcrumbs().mutex);
    breadcrumbs().file = std::move(crumbs);
    return true;
  } catch (const spdlog::spdlog_ex& e) {
    QKL_LOG_ERROR("cannot open log files in {}: {}", folder.string(), e.what());
    return false;
  }
}

void resetLogging(spdlog::level::level_enum level) {
  current().store(makeStderrLogger(level), std::memory_order_release);
  std::lock_guard lock(breadcrumbs().mutex);
  breadcrumbs().file.reset();
}

void leaveBreadcrumb(std::string line) {
  Breadcrumbs& b = breadcrumbs();
  std::lock_guard lock(b.mutex);
  if (b.file) b.file->info(line);
  b.lines.push_back(std::move(line));
  while (b.lines.size() > kBreadcrumbCapacity) b.lines.pop_front();
}

std::vector<std::string> recentBreadcrumbs() {
  Breadcrumbs& b = breadcrumbs();
  std::lock_guard lock(b.mutex);
  return {b.lines.begin(), b.lines.end()};
}

}  // namespace qkl
