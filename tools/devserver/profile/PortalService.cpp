/*
 * Answers two requests by name: one replaces the stored pictures of the caller's school, the other
 * hands them back as banners. Both look the caller up through `userInfo_` and use the school id of
 * that record, so a request cannot name another school. `pictures_` is the one shared state and
 * lives in memory under `mutex_`. A nullopt from `handle` means the request is not answered here.
 */
#include "devserver/profile/PortalService.h"

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/news/NewsTypes.h"

namespace qkl::devserver {
namespace {

constexpr int32_t kSchoolStaff = 3;
constexpr int64_t kPortalPosition = 1;

MessageServer::ServiceReply refuse(int32_t code, std::string message) { return {code, std::move(message), nullptr, {}}; }

}  // namespace

PortalService::PortalService(std::function<std::shared_ptr<QKLUserInfo>(int64_t userId)> userInfo,
                             std::vector<std::string> pictureBases)
    : userInfo_(std::move(userInfo)), pictureBases_(std::move(pictureBases)) {}

std::vector<std::string> PortalService::bucketBases(const std::string& endpoint, const std::string& bucket) {
  const size_t scheme = endpoint.find("://");
  std::string host = scheme == std::string::npos ? endpoint : endpoint.substr(scheme + 3);
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (host.empty() || bucket.empty()) return {};
  return {"http://" + bucket + "." + host + "/", "https://" + bucket + "." + host + "/"};
}

MessageServer::Service PortalService::asService() {
  return [this](const std::string& name, const std::string& body, int64_t userId) { return handle(name, body, userId); };
}

std::vector<std::string> PortalService::pictures(int64_t schoolId) const {
  std::lock_guard lock(mutex_);
  auto found = pictures_.find(schoolId);
  return found == pictures_.end() ? std::vector<std::string>() : found->second;
}

std::optional<MessageServer::ServiceReply> PortalService::handle(const std::string& name, const std::string& body,
                                                                int64_t userId) {
  if (name == "PostSchoolBackgroundImgReq") {
    auto request = MessageServer::decodeRequest<QKLPostSchoolBackgroundImgReq>(body);
    std::shared_ptr<QKLUserInfo> user = userInfo_ ? userInfo_(userId) : nullptr;
    if (!user || user->role() != kSchoolStaff) return refuse(kNotAllowed, "只有学校管理员可以更换门户主页");
    std::vector<std::string> urls = request->urlList() ? *request->urlList() : std::vector<std::string>();
    if (urls.empty()) return refuse(kBadPicture, "请选择图片");
    for (const std::string& url : urls) {
      bool ours = false;
      // `rfind(base, 0) == 0` is a starts-with test, and the size test refuses a bare base that
      // names no picture. With no bases configured, each address is refused.
      for (const std::string& base : pictureBases_) ours = ours || (url.rfind(base, 0) == 0 && url.size() > base.size());
      if (!ours) return refuse(kBadPicture, "图片地址不正确");
    }
    // Locked after all checks, so a refused post leaves the earlier pictures in place.
    std::lock_guard lock(mutex_);
    pictures_[user->schoolId()] = std::move(urls);
    return MessageServer::ServiceReply{0, "", std::make_shared<QKLPostSchoolBackgroundImgRsp>(), {}};
  }
  if (name == "GetBannerListReq") {
    auto request = MessageServer::decodeRequest<QKLGetBannerListReq>(body);
    if (request->type() != kPortalPosition) return std::nullopt;
    std::shared_ptr<QKLUserInfo> user = userInfo_ ? userInfo_(userId) : nullptr;
    if (!user) return std::nullopt;
    // `pictures` takes `mutex_` itself and returns a copy, so this branch must not hold the lock
    // when calling it.
    std::vector<std::string> urls = pictures(user->schoolId());
    if (urls.empty()) return std::nullopt;
    auto list = std::make_shared<std::vector<std::shared_ptr<QKLBanner>>>();
    for (const std::string& url : urls) {
      auto banner = std::make_shared<QKLBanner>();
      banner->setPicUrl(url);
      list->push_back(banner);
    }
    auto reply = std::make_shared<QKLGetBannerListRsp>();
    reply->setBannerList(list);
    return MessageServer::ServiceReply{0, "", reply, {}};
  }
  return std::nullopt;
}

}  // namespace qkl::devserver
