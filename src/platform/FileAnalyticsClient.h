#ifndef QKL_PLATFORM_FILEANALYTICSCLIENT_H_
#define QKL_PLATFORM_FILEANALYTICSCLIENT_H_

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/AnalyticsClient.h"

namespace qkl {

// The analytics client on Linux: appends one JSON object per call to a file readable only by its
// owner ({"call": "event", "id": ..., "attributes": {...}, ...}). A file that cannot be opened
// loses the records, never the caller's work.
// Thread-safe.
class FileAnalyticsClient : public AnalyticsClient {
 public:
  explicit FileAnalyticsClient(std::filesystem::path file);

  void start(const std::string& appKey, const std::string& channel, const std::string& appVersion) override;
  void event(const std::string& eventId, const std::optional<Attributes>& attributes, std::optional<int64_t> counter,
             std::optional<int64_t> duration) override;
  void beginEvent(const std::string& eventId, const std::optional<std::string>& label) override;
  void endEvent(const std::string& eventId, const std::optional<std::string>& label) override;
  void beginLogPageView(const std::string& page) override;
  void endLogPageView(const std::string& page) override;

 private:
  void write(const std::string& line);

  std::mutex mutex_;
  std::ofstream out_;  // guarded by mutex_
};

}  // namespace qkl

#endif  // QKL_PLATFORM_FILEANALYTICSCLIENT_H_
