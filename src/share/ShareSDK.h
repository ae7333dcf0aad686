#ifndef QKL_SHARE_SHARESDK_H_
#define QKL_SHARE_SHARESDK_H_

#include <filesystem>
#include <functional>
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

// Linux has neither app: every post is appended to a file, one JSON object a line, and the
// user is told so (`notice`, when set, gets a text such as "本机没有微信，分享内容已记录").
class FileShareSDK final : public ShareSDK {
 public:
  using Notice = std::function<void(const std::string& text)>;
  explicit FileShareSDK(std::filesystem::path file, Notice notice = {})
      : file_(std::move(file)), notice_(std::move(notice)) {}
  bool isQQInstalled() override { return false; }
  bool isWXInstalled() override { return false; }
  void post(const SharePost& post) override;
  const std::filesystem::path& file() const { return file_; }

  // What the user is told after a post to `platform`.
  static std::string noticeText(const std::string& platform);

 private:
  std::mutex mutex_;
  std::filesystem::path file_;
  Notice notice_;
};

}  // namespace qkl

#endif  // QKL_SHARE_SHARESDK_H_
