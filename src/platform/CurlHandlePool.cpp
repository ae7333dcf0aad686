#include "platform/CurlHandlePool.h"

namespace qkl {

CurlHandlePool::~CurlHandlePool() { clear(); }

void CurlHandlePool::clear() {
  for (auto& [origin, handles] : idle_) {
    for (CURL* easy : handles) curl_->easy_cleanup(easy);
  }
  idle_.clear();
  count_ = 0;
}

std::string_view CurlHandlePool::originOf(std::string_view url) {
  size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return url;
  size_t end = url.find_first_of("/?#", scheme + 3);
  return end == std::string_view::npos ? url : url.substr(0, end);
}

CurlHandlePool::Lease CurlHandlePool::take(std::string_view origin) {
  auto found = idle_.find(origin);
  if (found == idle_.end()) found = idle_.emplace(std::string(origin), std::vector<CURL*>()).first;
  if (found->second.empty()) return {curl_->easy_init(), false, &found->first};
  CURL* easy = found->second.back();
  found->second.pop_back();
  --count_;
  return {easy, true, &found->first};
}

void CurlHandlePool::give(CURL* easy, const std::string& origin) {
  auto& handles = idle_[origin];
  if (handles.size() >= kMaxPerOrigin || count_ >= kMaxHandles) {
    curl_->easy_cleanup(easy);
    return;
  }
  // Nothing of the finished exchange may be reached from an idle handle.
  curl_->easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  curl_->easy_setopt(easy, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl_->easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
  curl_->easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
  curl_->easy_setopt(easy, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
  handles.push_back(easy);
  ++count_;
}

}  // namespace qkl
