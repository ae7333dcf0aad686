#include "devserver/circle/CircleService.h"

#include <chrono>

namespace qkl::devserver {

CircleService::CircleService(UserLookup users) : users_(std::move(users)) {}

CircleService::~CircleService() { holdReplies(false); }

bool CircleService::serves(const std::string& requestName) { return requestName == "PostFeedReq"; }

CircleService::Reply CircleService::handle(const std::string& requestName, const std::string& body, int64_t userId) {
  if (!serves(requestName)) return {9404, "未知请求" + requestName, nullptr};
  auto request = MessageServer::decodeRequest<QKLPostFeedReq>(body);
  if (const auto& photos = request->photoList()) {
    for (const std::string& photo : *photos) {
      if (photo.rfind("http://", 0) != 0 && photo.rfind("https://", 0) != 0) return {kBadPhoto, "图片地址无效", nullptr};
    }
  }

  auto feed = std::make_shared<QKLFeed>();
  std::shared_ptr<QKLUserInfo> author = users_ ? users_(userId) : nullptr;
  if (!author) {
    author = std::make_shared<QKLUserInfo>();
    author->setUserId(userId);
  }
  feed->setUser(author);
  feed->setCreateTime(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  if (request->content()) feed->setContent(std::make_shared<QKLLinkText>(*request->content()));
  feed->setPhotoList(request->photoList() ? std::make_shared<std::vector<std::string>>(*request->photoList())
                                          : std::make_shared<std::vector<std::string>>());
  if (request->feedTypeIsSet()) feed->setFeedType(request->feedType());
  if (request->share()) feed->setShare(request->share());

  return store(request, std::move(feed), userId);
}

CircleService::Reply CircleService::store(const std::shared_ptr<QKLPostFeedReq>& request, std::shared_ptr<QKLFeed> feed,
                                          int64_t userId) {
  auto reply = std::make_shared<QKLPostFeedRsp>();
  if (request->fakeId()) reply->setFakeId(*request->fakeId());
  std::unique_lock lock(mutex_);
  if (request->fakeId() && !request->fakeId()->empty()) {
    for (const Post& earlier : posts_) {
      if (earlier.userId == userId && earlier.request->fakeId() == request->fakeId()) {
        reply->setFeedId(earlier.feedId);
        reply->setFeed(std::make_shared<QKLFeed>(*earlier.feed));
        return {0, "", reply};
      }
    }
  }
  const int64_t feedId = nextFeedId_++;
  feed->setFeedId(feedId);
  posts_.push_back({userId, feedId, request, std::make_shared<QKLFeed>(*feed)});
  reply->setFeedId(feedId);
  reply->setFeed(std::move(feed));
  changed_.notify_all();
  if (holding_) {
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !holding_; });
    --held_;
  }
  return {0, "", reply};
}

MessageServer::Service CircleService::asService() {
  return [this](const std::string& requestName, const std::string& body, int64_t userId) -> std::optional<MessageServer::ServiceReply> {
    if (!serves(requestName)) return std::nullopt;
    Reply reply = handle(requestName, body, userId);
    return MessageServer::ServiceReply{reply.code, reply.message, reply.body};
  };
}

std::vector<CircleService::Post> CircleService::posts() const {
  std::lock_guard lock(mutex_);
  return posts_;
}

void CircleService::holdReplies(bool hold) {
  std::lock_guard lock(mutex_);
  holding_ = hold;
  changed_.notify_all();
}

size_t CircleService::heldCount() const {
  std::lock_guard lock(mutex_);
  return held_;
}

bool CircleService::waitForHeld(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return held_ >= count; });
}

bool CircleService::waitForPosts(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return posts_.size() >= count; });
}

}  // namespace qkl::devserver
