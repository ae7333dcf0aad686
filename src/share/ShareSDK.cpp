#include "share/ShareSDK.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "foundation/Log.h"

namespace qkl {

void FileShareSDK::post(const SharePost& post) {
  nlohmann::json line = {{"platform", post.platform}, {"title", post.title}, {"summary", post.summary},
                         {"url", post.url}};
  if (post.imageURL) line["imageURL"] = *post.imageURL;
  if (post.imageName) line["imageName"] = *post.imageName;
  std::lock_guard lock(mutex_);
  std::ofstream out(file_, std::ios::app);
  out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  if (!out) QKL_LOG_WARNING("share not recorded in {}", file_.string());
}

}  // namespace qkl
