/*
 * Answers the splash-screen request from a list held in memory, for signed-in users only. The list
 * comes from the constructor or a later setList(), and the function made by asService() reads it
 * afresh for each request, under the same mutex.
 */
#include "devserver/shell/SplashService.h"

namespace qkl::devserver {

std::vector<std::shared_ptr<ZXSplashInfo>> SplashService::demoList(const std::string& imageUrl) {
  auto splash = std::make_shared<ZXSplashInfo>();
  splash->setSplashId(1);
  splash->setImgUrl(imageUrl);
  splash->setShowTime(5);
  splash->setFreque(0);
  splash->setStartTime(0);
  splash->setEndTime(4102444800);  // 2100-01-01
  splash->setJumpUrl(std::string("qkl://news?newsId=1"));
  splash->setIsSkip(true);
  return {splash};
}

SplashService::SplashService(std::vector<std::shared_ptr<ZXSplashInfo>> list) : list_(std::move(list)) {}

void SplashService::setList(std::vector<std::shared_ptr<ZXSplashInfo>> list) {
  std::lock_guard lock(mutex_);
  list_ = std::move(list);
}

MessageServer::Service SplashService::asService() {
  // The function captures `this`, so the service must outlive it. Another request name gives no
  // value, which differs from a refusal.
  return [this](const std::string& requestName, const std::string&, int64_t userId)
             -> std::optional<MessageServer::ServiceReply> {
    if (requestName != "GetSplashScreenListReq") return std::nullopt;
    if (userId <= 0) return MessageServer::ServiceReply{MessageServer::kSessionInvalid, "not signed in", nullptr};
    auto list = std::make_shared<std::vector<std::shared_ptr<ZXSplashInfo>>>();
    {
      // Copies the pointers only: a later setList() leaves this reply's list unchanged, but the
      // splashes themselves are shared.
      std::lock_guard lock(mutex_);
      *list = list_;
    }
    auto reply = std::make_shared<ZXGetSplashScreenListRsp>();
    reply->setSplashList(list);
    return MessageServer::ServiceReply{0, "", reply};
  };
}

}  // namespace qkl::devserver
