#ifndef QKL_SHARE_SHARESDK_H_
#define QKL_SHARE_SHARESDK_H_

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace qkl {

// One item posted to one of the share platforms ("wxsession", "wxtimeline", "qq", "qzone").
struct SharePost {
  std::string platform;
  std::string title;
  std::string summary;
  std::string url;
  std::optional<std::string> imageURL;   // a picture to fetch, when the item has one
  std::optional<std::string> imageName;  // else the application's own picture
};

// The share platforms' apps (WeChat and QQ). Their outcome is never reported.
// Thread-safe.
class ShareSDK {
 public:
  virtual ~ShareSDK() = default;
  virtual bool isQQInstalled() = 0;
  virtual bool isWXInstalled() = 0;
  virtual void post(const SharePost& post) = 0;
};

// Linux has neither app: every post is appended to a file, one JSON object a line.
class FileShareSDK final : public ShareSDK {
 public:
  explicit FileShareSDK(std::filesystem::path file) : file_(std::move(file)) {}
  bool isQQInstalled() override { return false; }
  bool isWXInstalled() override { return false; }
  void post(const SharePost& post) override;
  const std::filesystem::path& file() const { return file_; }

 private:
  std::mutex mutex_;
  std::filesystem::path file_;
};

}  // namespace qkl

#endif  // QKL_SHARE_SHARESDK_H_
