/*
 * Turns log calls and breadcrumbs into escaped text lines on stderr and in files. The macros fetch
 * the current spdlog logger through an atomic shared pointer, which starts as a stderr logger and
 * which configureLogging() and resetLogging() replace whole. Breadcrumbs take a separate path:
 * they go to a bounded in-memory queue and, once configured, to their own file, both behind one
 * mutex.
 */
#include "foundation/Log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <system_error>

namespace qkl {
namespace {

// "%*" is the message with its control bytes escaped (see escapeControlBytes).
constexpr const char* kPattern = "%Y-%m-%d %H:%M:%S.%e [%l] %s:%# %! | %*";
constexpr const char* kBreadcrumbPattern = "%Y-%m-%d %H:%M:%S.%e %*";

// Appends `text` with every control byte written out ("\n", "\x1b"), so that a value from outside
// (a server message, a file name) can neither end a log line early nor colour or move a terminal.
template <class Out>
void appendEscaped(Out& out, std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  static constexpr char kEscapeN[] = "\\n";
  static constexpr char kEscapeR[] = "\\r";
  static constexpr char kEscapeT[] = "\\t";
  // `start` is the first byte not yet copied, so plain runs go out in one append. For "ab\ncd" the
  // newline at i = 2 flushes "ab", sets start to 3 and adds the two characters of the escape; the
  // append after the loop adds "cd". Bytes from 0x80 up pass unchanged, which keeps UTF-8 intact.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != 0x7F) continue;
    out.append(text.data() + start, text.data() + i);
    start = i + 1;
    switch (c) {
      case '\n': out.append(kEscapeN, kEscapeN + 2); break;
      case '\r': out.append(kEscapeR, kEscapeR + 2); break;
      case '\t': out.append(kEscapeT, kEscapeT + 2); break;
      default: {
        const char hex[4] = {'\\', 'x', kDigits[c >> 4], kDigits[c & 15]};
        out.append(hex, hex + 4);
      }
    }
  }
  out.append(text.data() + start, text.data() + text.size());
}

class EscapedMessage final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    appendEscaped(dest, std::string_view(msg.payload.data(), msg.payload.size()));
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<EscapedMessage>(); }
};

std::unique_ptr<spdlog::formatter> makeFormatter(const char* pattern) {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  // The flag is added first because set_pattern() compiles the pattern at once and looks up custom
  // flags while doing so.
  formatter->add_flag<EscapedMessage>('*').set_pattern(pattern);
  return formatter;
}

std::shared_ptr<spdlog::logger> makeStderrLogger(spdlog::level::level_enum level) {
  auto logger = std::make_shared<spdlog::logger>(
      "qkl", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  logger->set_formatter(makeFormatter(kPattern));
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

// Atomic, so the logger can be swapped while other threads log; a thread that already loaded the
// old one keeps it alive through its own shared pointer.
std::atomic<std::shared_ptr<spdlog::logger>>& current() {
  static std::atomic<std::shared_ptr<spdlog::logger>> instance{makeStderrLogger(spdlog::level::info)};
  return instance;
}

}  // namespace

std::shared_ptr<spdlog::logger> logger() { return current().load(std::memory_order_acquire); }

bool configureLogging(const std::filesystem::path& folder, spdlog::level::level_enum level) {
  std::error_code ec;
  // A failure here surfaces below: the file sink throws when it cannot open its file.
  std::filesystem::create_directories(folder, ec);
  try {
    auto stderrSink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    auto fileSink = std::make_shared<spdlog::sinks::basic_file_sink_mt>((folder / "qkl.log").string());
    auto logger = std::make_shared<spdlog::logger>("qkl", spdlog::sinks_init_list{stderrSink, fileSink});
    logger->set_formatter(makeFormatter(kPattern));
    logger->set_level(level);
    logger->flush_on(spdlog::level::warn);

    auto crumbs = std::make_shared<spdlog::logger>(
        "qkl.breadcrumbs",
        std::make_shared<spdlog::sinks::basic_file_sink_mt>((folder / "breadcrumbs.log").string()));
    crumbs->set_formatter(makeFormatter(kBreadcrumbPattern));
    crumbs->flush_on(spdlog::level::info);

    // Published only after both files are open, so a throw above leaves the previous logger and
    // breadcrumb file in place.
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

void leaveBreadcrumb(std::string raw) {
  std::string line;
  line.reserve(raw.size());
  // Escaped before taking the lock, to hold it briefly. The file's formatter escapes again without
  // effect, since no control byte is left and backslashes are not escaped.
  appendEscaped(line, raw);
  Breadcrumbs& b = breadcrumbs();
  std::lock_guard lock(b.mutex);
  if (b.file) b.file->info(line);
  // Moves `line` away, so it must follow the file write.
  b.lines.push_back(std::move(line));
  while (b.lines.size() > kBreadcrumbCapacity) b.lines.pop_front();
}

std::vector<std::string> recentBreadcrumbs() {
  Breadcrumbs& b = breadcrumbs();
  std::lock_guard lock(b.mutex);
  return {b.lines.begin(), b.lines.end()};
}

}  // namespace qkl
