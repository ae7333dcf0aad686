/*
 * Checks the two outputs of logging, the breadcrumbs kept in memory and the files on disk, and the
 * rules for hiding secret values. The file tests share one order of calls: clear a private folder,
 * configure logging, write, flush, reset, and only then read the files back. Breadcrumbs live
 * outside the single test, so the tests look at the newest entries or first push the older ones
 * out.
 */
#include "foundation/Log.h"
#include "foundation/Redact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qkl {
namespace {

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The macro and the returned __LINE__ must stay on one source line, or the expected text in the
// test no longer matches.
int startUp() { QKL_BREADCRUMB("app start"); return __LINE__; }
int withArguments(int user) { QKL_BREADCRUMB("login user {}", user); return __LINE__; }

TEST(Log, BreadcrumbsBeginWithFunctionAndLine) {
  const int first = startUp();
  const int second = withArguments(42);
  const auto lines = recentBreadcrumbs();
  ASSERT_GE(lines.size(), 2u);
  // Counted from the end, because other tests in the same process may have left breadcrumbs before
  // these two.
  EXPECT_EQ(lines[lines.size() - 2], "startUp line " + std::to_string(first) + " $ app start");
  EXPECT_EQ(lines.back(), "withArguments line " + std::to_string(second) + " $ login user 42");
}

TEST(Log, BreadcrumbMemoryIsBounded) {
  // Ten more than fit: entries 0 to 9, and whatever was there before, are pushed out, so the
  // oldest one left is "10".
  for (size_t i = 0; i < kBreadcrumbCapacity + 10; ++i) leaveBreadcrumb(std::to_string(i));
  const auto lines = recentBreadcrumbs();
  ASSERT_EQ(lines.size(), kBreadcrumbCapacity);
  EXPECT_EQ(lines.front(), "10");
  EXPECT_EQ(lines.back(), std::to_string(kBreadcrumbCapacity + 9));
}

TEST(Log, FileSinkCarriesLevelFileFunctionAndLine) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("qkl-log-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(configureLogging(folder, spdlog::level::info));
  QKL_LOG_DEBUG("hidden {}", 1);
  QKL_LOG_WARNING("当前使用服务器为:{}", "http://127.0.0.1:8080");
  QKL_BREADCRUMB("to file");
  // The lines must have reached the files before they are read below.
  logger()->flush();
  resetLogging();

  const std::string log = readAll(folder / "qkl.log");
  // The level was set to info, so the debug line must not reach the file.
  EXPECT_EQ(log.find("hidden"), std::string::npos);
  EXPECT_NE(log.find("[warning] log_test.cpp:"), std::string::npos) << log;
  EXPECT_NE(log.find("TestBody | 当前使用服务器为:http://127.0.0.1:8080"), std::string::npos) << log;
  EXPECT_NE(readAll(folder / "breadcrumbs.log").find("TestBody line"), std::string::npos);
  std::filesystem::remove_all(folder);
}

// A value from outside cannot end a line early, forge the next one, or drive a terminal.
TEST(Log, LinesHoldNoControlBytes) {
  const auto folder = std::filesystem::temp_directory_path() / ("qkl-log-ctl-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(configureLogging(folder, spdlog::level::info));
  // The value holds a newline followed by a text shaped like a log line, then a carriage return, a
  // terminal colour sequence, DEL, a tab and byte 1.
  QKL_LOG_INFO("reply {}", "ok\n2026-01-01 00:00:00.000 [error] forged\r\x1b[31mred\x7f\t\x01");
  QKL_BREADCRUMB("crumb {}", "a\nb");
  logger()->flush();
  resetLogging();

  const std::string log = readAll(folder / "qkl.log");
  // Control bytes come out as visible text: a newline becomes a backslash and an n, byte 1 becomes
  // \x01. The one real newline is the end of the record.
  EXPECT_NE(log.find("| reply ok\\n2026-01-01 00:00:00.000 [error] forged\\r\\x1b[31mred\\x7f\\t\\x01\n"), std::string::npos)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  const std::string crumbs = readAll(folder / "breadcrumbs.log");
  EXPECT_NE(crumbs.find("crumb a\\nb\n"), std::string::npos) << crumbs;
  EXPECT_EQ(recentBreadcrumbs().back().find('\n'), std::string::npos);
  std::filesystem::remove_all(folder);
}

TEST(Redact, SecretNamesAreRecognised) {
  for (const char* name : {"token", "refresh_token", "refreshToken", "password", "newPwd",
                           "passwordDigest", "appKey", "AppKey", "appKey_sdk", "UMWXAppSecret",
                           "desKey"}) {
    EXPECT_TRUE(isSecretName(name)) << name;
    EXPECT_EQ(redactedValue(name, "s3cr3t"), "<redacted>") << name;
  }
  // The word "key" alone does not make a name secret: "key" and "countKey" pass through unchanged,
  // while "appKey" and "desKey" above are hidden.
  for (const char* name : {"userId", "accountName", "key", "countKey", "requestName", "appId"}) {
    EXPECT_FALSE(isSecretName(name)) << name;
    EXPECT_EQ(redactedValue(name, "v"), "v") << name;
  }
  EXPECT_EQ(redact("abc"), "<redacted>");
}

}  // namespace
}  // namespace qkl
