#ifndef QKL_FOUNDATION_LOG_H_
#define QKL_FOUNDATION_LOG_H_

#include <spdlog/spdlog.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The client's levelled log and its crash-report breadcrumbs.
//
//   QKL_LOG_INFO("当前使用服务器为:{}", address);
//   QKL_BREADCRUMB("app start");   // "<function> line <n> $ app start"
//
// Formatting is fmt's ({} placeholders, checked at compile time). Every line carries its file,
// function and line. Never pass a token, password, digest or key: wrap such values in
// qkl::redact() (foundation/Redact.h).
// Thread-safe: the macros may be used from any thread at any time, also before
// configureLogging() (lines then go to stderr only).

namespace qkl {

// The logger the macros write to.
std::shared_ptr<spdlog::logger> logger();

// Sends log lines to stderr and to "qkl.log" in `folder`, and breadcrumbs to "breadcrumbs.log"
// in `folder` as well as to memory. Creates `folder` when missing. Lines below `level` are
// dropped. Returns false (and keeps logging to stderr) when the files cannot be opened.
bool configureLogging(const std::filesystem::path& folder,
                      spdlog::level::level_enum level = spdlog::level::info);

// Drops the log files again and logs to stderr only, at `level` (tests use this).
void resetLogging(spdlog::level::level_enum level = spdlog::level::info);

// Records one breadcrumb line for crash reports. Use QKL_BREADCRUMB, which prefixes the
// function and line.
void leaveBreadcrumb(std::string line);

// The most recent breadcrumbs, oldest first; at most kBreadcrumbCapacity are kept in memory.
inline constexpr size_t kBreadcrumbCapacity = 200;
std::vector<std::string> recentBreadcrumbs();

}  // namespace qkl

namespace qkl::detail {

// One line at `level`. A function rather than code at every call site: the logger's handle is a
// local here, and each use of the macros compiles to one call.
template <typename... Args>
void log(spdlog::source_loc where, spdlog::level::level_enum level, spdlog::format_string_t<Args...> format,
         Args&&... args) {
  logger()->log(where, level, format, std::forward<Args>(args)...);
}

}  // namespace qkl::detail

#define QKL_LOG_AT_(level_, ...)                                                                   \
  ::qkl::detail::log(::spdlog::source_loc{__FILE__, __LINE__, static_cast<const char*>(__func__)}, level_, \
                     __VA_ARGS__)

#define QKL_LOG_DEBUG(...) QKL_LOG_AT_(::spdlog::level::debug, __VA_ARGS__)
#define QKL_LOG_INFO(...) QKL_LOG_AT_(::spdlog::level::info, __VA_ARGS__)
#define QKL_LOG_WARNING(...) QKL_LOG_AT_(::spdlog::level::warn, __VA_ARGS__)
#define QKL_LOG_ERROR(...) QKL_LOG_AT_(::spdlog::level::err, __VA_ARGS__)

// A breadcrumb line "<function> line <n> $ <text>"; `format_` must be a string literal.
#define QKL_BREADCRUMB(format_, ...)                                                    \
  ::qkl::leaveBreadcrumb(::fmt::format("{} line {} $ " format_, static_cast<const char*>(__func__), \
                                       __LINE__ __VA_OPT__(, ) __VA_ARGS__))

#endif  // QKL_FOUNDATION_LOG_H_
