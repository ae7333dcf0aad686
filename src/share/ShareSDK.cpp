/*
 * Records each post as a line of JSON in a file, then tells the user through the notice callback.
 */
#include "share/ShareSDK.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "foundation/Log.h"

namespace qkl {

void FileShareSDK::post(const SharePost& post) {
  nlohmann::json line = {{"platform", post.platform}, {"title", post.title}, {"summary", post.summary},
                         {"url", post.url}};
  // A picture field that is not set leaves its key out of the object.
  if (post.imageURL) line["imageURL"] = *post.imageURL;
  if (post.imageName) line["imageName"] = *post.imageName;
  bool recorded = false;
  {
    // The lock covers only the append, so lines from several threads do not mix. The notice runs
    // after its release and may therefore post again without a deadlock.
    std::lock_guard lock(mutex_);
    std::ofstream out(file_, std::ios::app);
    // Indent -1 keeps the object on one line, and line breaks inside texts are escaped. The
    // replace handler substitutes invalid UTF-8, where the default one would throw.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    recorded = static_cast<bool>(out);
  }
  if (!recorded) QKL_LOG_WARNING("share not recorded in {}", file_.string());
  if (notice_) notice_(noticeText(post.platform));
}

std::string FileShareSDK::noticeText(const std::string& platform) {
  const bool weChat = platform == "wxsession" || platform == "wxtimeline";
  return std::string("本机没有") + (weChat ? "微信" : "QQ") + "，分享内容已记录";
}

}  // namespace qkl
