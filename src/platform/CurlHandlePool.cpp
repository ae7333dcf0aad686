/*
 * Lends configured easy handles out by origin and takes them back: a lease starts with a kept
 * handle or a fresh one, and giving it back stores the handle again or frees it. The count covers
 * idle handles only, not those on lease.
 */
#include "platform/CurlHandlePool.h"

namespace qkl {

CurlHandlePool::~CurlHandlePool() { clear(); }

void CurlHandlePool::clear() {
  for (auto& [origin, handles] : idle_) {
    for (Idle& idle : handles) curl_->easy_cleanup(idle.easy);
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
  if (found == idle_.end()) found = idle_.emplace(std::string(origin), std::vector<Idle>()).first;
  if (found->second.empty()) {
    CURL* easy = curl_->easy_init();
    if (easy == nullptr) return {nullptr, false, nullptr, &found->first};
    return {easy, false, std::make_unique<CurlHandleSlot>(), &found->first};
  }
  Idle idle = std::move(found->second.back());
  found->second.pop_back();
  --count_;
  return {idle.easy, true, std::move(idle.slot), &found->first};
}

void CurlHandlePool::give(CURL* easy, std::unique_ptr<CurlHandleSlot> slot,
                          const std::string& origin) {
  auto& handles = idle_[origin];
  if (handles.size() >= kMaxPerOrigin || count_ >= kMaxHandles) {
    // The slot dies only after this call, since the handle still points into it.
    curl_->easy_cleanup(easy);
    return;
  }
  handles.push_back(Idle{easy, std::move(slot)});
  ++count_;
}

}  // namespace qkl
