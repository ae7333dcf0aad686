/*
 * Formats each analytics call as one JSON line and appends it to a file. The public methods build
 * the line by hand, passing caller text through quoted(), and hand it to write(), which serializes
 * access to the stream under the mutex.
 */
#include "platform/FileAnalyticsClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace qkl {
namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// `call` goes in unescaped, so it must be plain text such as the literals passed below.
std::string labelled(const char* call, const std::string& id, const std::optional<std::string>& label) {
  std::string line = std::string("{\"call\":\"") + call + "\",\"id\":" + quoted(id);
  if (label) line += ",\"label\":" + quoted(*label);
  return line + "}";
}

}  // namespace

FileAnalyticsClient::FileAnalyticsClient(std::filesystem::path file) {
  std::error_code ignored;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  // std::ofstream cannot set permissions, so the file is first created here with mode 0600 and
  // then reopened as a stream. Without O_TRUNC, earlier records are kept.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  out_.open(file, std::ios::app);
}

void FileAnalyticsClient::start(const std::string& appKey, const std::string& channel, const std::string& appVersion) {
  // The app key identifies the client to the service; it is not a secret, but it stays out of
  // the record all the same.
  (void)appKey;
  write("{\"call\":\"start\",\"channel\":" + quoted(channel) + ",\"version\":" + quoted(appVersion) + "}");
}

void FileAnalyticsClient::event(const std::string& eventId, const std::optional<Attributes>& attributes,
                                std::optional<int64_t> counter, std::optional<int64_t> duration) {
  std::string line = "{\"call\":\"event\",\"id\":" + quoted(eventId);
  // An empty map still writes "attributes":{}, whereas nullopt leaves the key out; likewise a
  // counter of 0 is written.
  if (attributes) {
    line += ",\"attributes\":{";
    bool first = true;
    for (const auto& [key, value] : *attributes) {
      if (!first) line += ",";
      first = false;
      line += quoted(key) + ":" + quoted(value);
    }
    line += "}";
  }
  if (counter) line += ",\"counter\":" + std::to_string(*counter);
  if (duration) line += ",\"duration\":" + std::to_string(*duration);
  write(line + "}");
}

void FileAnalyticsClient::beginEvent(const std::string& eventId, const std::optional<std::string>& label) {
  write(labelled("beginEvent", eventId, label));
}
void FileAnalyticsClient::endEvent(const std::string& eventId, const std::optional<std::string>& label) {
  write(labelled("endEvent", eventId, label));
}
void FileAnalyticsClient::beginLogPageView(const std::string& page) {
  write(labelled("beginPage", page, std::nullopt));
}
void FileAnalyticsClient::endLogPageView(const std::string& page) { write(labelled("endPage", page, std::nullopt)); }

void FileAnalyticsClient::write(const std::string& line) {
  std::lock_guard lock(mutex_);
  // The stream's error state is not cleared anywhere, so after a failed open or write all later
  // records are dropped silently.
  if (!out_) return;
  out_ << line << '\n';
  // Flushing per record hands each line to the system at once, so it is not lost in the stream's
  // buffer if the process dies.
  out_.flush();
}

}  // namespace qkl
