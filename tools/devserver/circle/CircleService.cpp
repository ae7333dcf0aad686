/*
 * Keeps a class circle in memory and answers its requests: posts, comments, likes, collections and
 * the messages these cause. Requests enter through asService, are routed by answer and end in one
 * handler each; new posts go through handle, store and storeRecord. Posts live in feeds_ as
 * records and are turned into protocol objects by feedFor at reply time, so one record looks
 * different to each viewer. Handlers take mutex_ themselves, while helpers such as findFeed,
 * feedFor, addMessage and storeRecord expect it to be held already. Demo data and the count raiser
 * are set without the lock, so set them before requests arrive, and set the demo data before
 * seedDemo, which fixes each post's classes.
 */
#include "devserver/circle/CircleService.h"

#include <algorithm>
#include <chrono>

namespace qkl::devserver {
namespace {

// Shared by the post, favourite and message lists; a reply's cursor counts entries, so changing it
// does not break cursors already handed out.
constexpr size_t kPageSize = 10;
// When every demo user joined the circle.
constexpr int64_t kJoinTime = 1756684800;  // 2025-09-01
constexpr int64_t kMessageIdBase = 700001;  // far from the posts' ids

int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Wraps a plain string for the protocol fields that take linked text; only the text is set.
std::shared_ptr<QKLLinkText> plainText(const std::string& text) {
  auto link = std::make_shared<QKLLinkText>();
  link->setText(text);
  return link;
}

// The offset a page cursor holds ("member"), 0 for none or a cursor this service did not make.
size_t offsetOf(const std::shared_ptr<QKLCommonPageContext>& context) {
  // Falling back to 0 means that an unreadable cursor restarts the list at its first page instead
  // of failing the request.
  if (!context || !context->member()) return 0;
  const std::string& text = *context->member();
  // The digit test keeps std::stoul from throwing or accepting a sign, and nine digits (at most
  // 999999999) fit even a 32-bit unsigned long. So "20" gives 20, while "-1" and "12345678901"
  // give 0.
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  return static_cast<size_t>(std::stoul(text));
}

// Counterpart of offsetOf: the offset where the next page starts goes into the member as decimal
// text. The time stamp is not read back here.
std::shared_ptr<QKLCommonPageContext> cursorAt(size_t offset) {
  auto context = std::make_shared<QKLCommonPageContext>();
  context->setMember(std::to_string(offset));
  context->setTimeStamp(0);
  return context;
}

// A refusal carries a code and message but no body.
MessageServer::ServiceReply refused(int32_t code, const std::string& message) { return {code, message, nullptr}; }

}  // namespace

CircleService::CircleService(UserLookup users) : users_(std::move(users)) {}

// Releases replies still held in store, which would otherwise go on waiting for
// holdReplies(false).
CircleService::~CircleService() { holdReplies(false); }

// Must agree with answer: a name accepted here but not routed there reaches handle, which answers
// 9404.
bool CircleService::serves(const std::string& requestName) {
  return requestName == "PostFeedReq" || requestName == "GetFeedListReq" || requestName == "GetFeedReq" ||
         requestName == "PostCommentReq" || requestName == "PostFeedActionReq" || requestName == "GetMyFeedListReq" ||
         requestName == "GetFavoriteListReq";
}

// Keeps only the pointer, so the data must outlive its use here. With null, classesOf puts
// everybody in class 0.
void CircleService::setDemoData(const DemoData* data) { data_ = data; }

void CircleService::setCountRaiser(CountRaiser raiser) { raiser_ = std::move(raiser); }

// Without demo data every user is in class 0, so all see each other's posts. With data, an unknown
// user gets no classes and sees only his own posts.
std::vector<int64_t> CircleService::classesOf(int64_t userId) const {
  if (!data_) return {0};
  const DemoData::User* user = data_->user(userId);
  return user ? user->classIds : std::vector<int64_t>{};
}

// Never returns null: a user the lookup does not know gets a bare record holding just the id, so
// replies can always name an author, liker or commenter.
std::shared_ptr<QKLUserInfo> CircleService::userRecord(int64_t userId) const {
  std::shared_ptr<QKLUserInfo> user = users_ ? users_(userId) : nullptr;
  if (!user) {
    user = std::make_shared<QKLUserInfo>();
    user->setUserId(userId);
  }
  return user;
}

// Decides visibility from the classes stored with the post, not the author's present ones.
// Deletion is tested first, so a deleted post is hidden even from its author. Otherwise one shared
// class is enough: a post for classes 301 and 302 is seen by a member of 302 alone.
bool CircleService::canSee(const FeedRecord& feed, int64_t userId) const {
  if (feed.deleted) return false;
  if (feed.userId == userId) return true;
  const std::vector<int64_t> mine = classesOf(userId);
  return std::any_of(feed.classIds.begin(), feed.classIds.end(),
                     [&mine](int64_t id) { return std::find(mine.begin(), mine.end(), id) != mine.end(); });
}

// Deleted posts count as not found, so callers need no test of their own. The pointer leads into
// feeds_; use it only while mutex_ stays held.
CircleService::FeedRecord* CircleService::findFeed(int64_t feedId) {
  for (FeedRecord& feed : feeds_) {
    if (feed.feedId == feedId && !feed.deleted) return &feed;
  }
  return nullptr;
}

// Builds the post as userId sees it: a copy of the stored base, with author, likes, collections,
// comments and scope filled in from the record. The counts come from the lists themselves, so they
// cannot drift apart. It does not check visibility; callers do that where it matters.
std::shared_ptr<QKLFeed> CircleService::feedFor(const FeedRecord& record, int64_t userId) const {
  auto feed = std::make_shared<QKLFeed>(*record.base);
  feed->setFeedId(record.feedId);
  feed->setUser(userRecord(record.userId));
  feed->setCreateTime(record.createTime);
  auto likes = std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>();
  for (int64_t liker : record.likers) likes->push_back(userRecord(liker));
  feed->setLikeList(likes);
  feed->setLikeCount(static_cast<int64_t>(record.likers.size()));
  // These two flags depend on the viewer, which is why a finished feed cannot be shared between
  // users.
  feed->setIsLiked(std::find(record.likers.begin(), record.likers.end(), userId) != record.likers.end());
  feed->setIsCollected(std::find(record.collectors.begin(), record.collectors.end(), userId) != record.collectors.end());
  feed->setCollectedCount(static_cast<int64_t>(record.collectors.size()));
  auto comments = std::make_shared<std::vector<std::shared_ptr<QKLComment>>>();
  for (const CommentRecord& each : record.comments) {
    auto comment = std::make_shared<QKLComment>();
    comment->setCommentId(each.commentId);
    comment->setUser(userRecord(each.userId));
    comment->setContent(plainText(each.text));
    if (each.replyTo != 0) comment->setReply(userRecord(each.replyTo));
    comment->setFeedId(record.feedId);
    comment->setCreateTime(each.createTime);
    comments->push_back(comment);
  }
  feed->setCommentList(comments);
  feed->setCommentCount(static_cast<int64_t>(record.comments.size()));
  std::string scope;
  for (int64_t classId : record.classIds) {
    // Classes without a record are skipped, and with none left no scope is set. Two classes named
    // A and B give "发布到：A、B".
    auto info = data_ ? data_->classInfo(classId, false) : nullptr;
    if (!info) continue;
    if (!scope.empty()) scope += "、";
    scope += info->className_().value_or("");
  }
  if (!scope.empty()) feed->setScope(plainText("发布到：" + scope));
  return feed;
}

// The callers hold mutex_, so the raiser runs under the lock and a slow one delays other requests.
// User id 0 stands for nobody and is skipped.
void CircleService::raise(int64_t userId, const std::string& key) const {
  if (raiser_ && userId != 0) raiser_(userId, key);
}

void CircleService::addMessage(MessageRecord message) {
  // Acting on one's own post, or replying to oneself, leaves no message and raises no count.
  if (message.ownerId == message.fromId) return;
  raise(message.ownerId, "feed.newMyFeed");
  messages_.push_back(std::move(message));
}

// Expects the feed id and creation time to be set already, since both are copied into the record.
// The returned reference points into feeds_ and is meant for use under the same lock.
CircleService::FeedRecord& CircleService::storeRecord(int64_t userId, std::shared_ptr<QKLFeed> feed, int64_t actId) {
  FeedRecord record;
  record.feedId = feed->feedId();
  record.userId = userId;
  record.createTime = feed->createTime();
  record.actId = actId;
  // The author's classes are fixed at this moment; a later change of class does not move the post.
  record.classIds = classesOf(userId);
  // The copy keeps the stored base apart from the caller's object, which may still change.
  record.base = std::make_shared<QKLFeed>(*feed);
  feeds_.push_back(std::move(record));
  FeedRecord& stored = feeds_.back();
  if (data_) {
    for (const DemoData::Account& account : data_->accounts()) {
      for (int64_t member : account.userIds) {
        // Everyone who can see the new post gets a new-post count, except its author.
        if (member != userId && canSee(stored, member)) raise(member, "feed.newFeed");
      }
    }
  }
  return stored;
}

// Fills the circle with demo posts, comments, likes and messages. Records are written directly
// instead of through storeRecord and addMessage, so seeding raises no counts. Nothing is added to
// posts_ either, so seeded posts do not count for waitForPosts.
void CircleService::seedDemo(const std::string& photoBase) {
  struct Seed {
    int64_t userId;
    const char* text;
    int photos;
    int comments;
    int likers;
    bool share;
  };
  // Listed oldest first, because the lists walk feeds_ backwards; the spring outing notice
  // therefore appears on top.
  const Seed seeds[] = {
      {20002, "王小刚今天在家里帮妈妈做家务，很能干。", 0, 0, 0, false},
      {20021, "我画的春天。", 1, 1, 0, false},
      {20011, "谢谢老师们的辛苦付出！", 0, 2, 1, false},
      {20001, "推荐一个亲子阅读活动，欢迎报名。", 0, 0, 0, true},
      {20001, "运动会的精彩瞬间", 9, 25, 5, false},
      {20001, "手工课作品展示", 5, 0, 2, false},
      {20001, "今天的课堂小实验", 4, 3, 0, false},
      {20001, "早读时间", 2, 0, 1, false},
      {20001, "春游照片", 1, 1, 0, false},
      {20001,
       "春游通知：本周五全班同学去植物园春游，请家长为孩子准备好午餐、饮用水和雨具。\n集合时间：早上七点半，在学校南门集合。\n"
       "请穿运动鞋，不要携带贵重物品。\n活动结束后统一乘车返回学校，预计下午三点到校。\n请家长准时接孩子。\n"
       "如有疑问请联系班主任。\n谢谢大家的配合！",
       0, 2, 3, false},
  };
  // A seed's liker number indexes this array directly, so it must not exceed the five entries.
  const int64_t likerIds[] = {20011, 20021, 20002, 20003, 20041};
  const int64_t commenters[] = {20011, 20021, 20001};
  const char* commentTexts[] = {"孩子们玩得真开心！", "谢谢王老师的照片", "详情见 http://www.example.com/info 或致电 13800138000"};
  std::lock_guard lock(mutex_);
  int64_t time = nowSeconds() - 3600 * 24 * 3;
  int photoNumber = 0;
  for (const Seed& seed : seeds) {
    auto feed = std::make_shared<QKLFeed>();
    feed->setFeedId(nextFeedId_++);
    // The hour is added before use: the first post is dated three days ago plus one hour, the
    // tenth plus ten hours.
    feed->setCreateTime(time += 3600);
    feed->setContent(plainText(seed.text));
    auto photos = std::make_shared<std::vector<std::string>>();
    // An empty base gives posts without photos. Picture numbers run on across posts and wrap at
    // 12: the first photo post takes 0, the sports day 1 to 9, and the handicraft post 10, 11, 0,
    // 1 and 2.
    for (int i = 0; i < seed.photos && !photoBase.empty(); ++i) {
      photos->push_back(photoBase + "circle_" + std::to_string(photoNumber++ % 12) + ".jpg");
    }
    feed->setPhotoList(photos);
    if (seed.share) {
      feed->setFeedType(1);
      auto share = std::make_shared<QKLShare>();
      share->setTitle("亲子阅读月活动");
      share->setJumpUrl("qkl://activity?activityId=7");
      feed->setShare(share);
    }
    FeedRecord record;
    record.feedId = feed->feedId();
    record.userId = seed.userId;
    record.createTime = feed->createTime();
    record.classIds = classesOf(seed.userId);
    record.base = feed;
    for (int i = 0; i < seed.likers; ++i) record.likers.push_back(likerIds[i]);
    for (int i = 0; i < seed.comments; ++i) {
      CommentRecord comment;
      comment.commentId = nextCommentId_++;
      comment.userId = commenters[i % 3];
      // Comments come a minute apart. Even the longest run, 25 comments, ends before the next post
      // an hour later, so messages_ stays in time order.
      comment.createTime = record.createTime + 60 * (i + 1);
      comment.text = commentTexts[i % 3];
      // User 20001 comments at i = 2, 5, 8 and so on, each time replying to the commenter just
      // before, 20021.
      if (comment.userId == 20001 && i > 0) comment.replyTo = commenters[(i - 1) % 3];
      record.comments.push_back(comment);
      // Same rule as in addMessage: no message for a comment on one's own post.
      if (comment.userId != seed.userId) {
        messages_.push_back({seed.userId, record.feedId, comment.userId, comment.createTime, 1, comment.text, comment.replyTo});
      }
    }
    feeds_.push_back(std::move(record));
  }
}

// Decodes the body into the type that belongs to the name and calls its handler. Whatever is not
// matched goes on to handle, which accepts only new posts.
MessageServer::ServiceReply CircleService::answer(const std::string& requestName, const std::string& body, int64_t userId) {
  if (requestName == "GetFeedListReq") return feedList(*MessageServer::decodeRequest<QKLGetFeedListReq>(body), userId);
  if (requestName == "GetFavoriteListReq") return favoriteList(*MessageServer::decodeRequest<QKLGetFavoriteListReq>(body), userId);
  if (requestName == "GetMyFeedListReq") return myFeedList(*MessageServer::decodeRequest<QKLGetMyFeedListReq>(body), userId);
  if (requestName == "PostCommentReq") return comment(*MessageServer::decodeRequest<QKLPostCommentReq>(body), userId);
  if (requestName == "PostFeedActionReq") return action(*MessageServer::decodeRequest<QKLPostFeedActionReq>(body), userId);
  if (requestName == "GetFeedReq") {
    auto request = MessageServer::decodeRequest<QKLGetFeedReq>(body);
    // The lock spans lookup, check and building, because the record pointer is used up to the last
    // step.
    std::lock_guard lock(mutex_);
    FeedRecord* feed = findFeed(request->feedId());
    if (!feed) return refused(kNotFound, "动态已被删除");
    if (!canSee(*feed, userId)) return refused(kRefused, "没有权限查看该动态");
    auto reply = std::make_shared<QKLGetFeedRsp>();
    reply->setFeed(feedFor(*feed, userId));
    return {0, "", reply};
  }
  Reply reply = handle(requestName, body, userId);
  return {reply.code, reply.message, reply.body};
}

MessageServer::ServiceReply CircleService::feedList(const QKLGetFeedListReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  const int64_t actId = request.actIdIsSet() ? request.actId() : 0;
  std::vector<const FeedRecord*> visible;
  // The class circle (no activity) lists the posts written for activities too: they are class
  // circle posts; an activity lists its own.
  for (auto it = feeds_.rbegin(); it != feeds_.rend(); ++it) {
    if ((actId == 0 || it->actId == actId) && canSee(*it, userId)) visible.push_back(&*it);
  }
  // Clamping makes a cursor past the end yield an empty last page. With 23 visible posts the
  // cursors returned are 10, 20 and 23, and only the third page says there is no more.
  const size_t offset = std::min(offsetOf(request.context()), visible.size());
  const size_t end = std::min(offset + kPageSize, visible.size());
  auto reply = std::make_shared<QKLGetFeedListRsp>();
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLFeed>>>();
  for (size_t i = offset; i < end; ++i) list->push_back(feedFor(*visible[i], userId));
  reply->setFeedList(list);
  reply->setContext(cursorAt(end));
  reply->setHasMore(end < visible.size());
  reply->setFeedCount(static_cast<int64_t>(visible.size()));
  return {0, "", reply};
}

// Lists the posts of one user, the caller by default. Posts the caller collected are added only
// when he asks for his own list; another user's collections are not shown. In both cases canSee is
// applied for the caller, not the owner.
MessageServer::ServiceReply CircleService::favoriteList(const QKLGetFavoriteListReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  const int64_t owner = request.userIdIsSet() && request.userId() != 0 ? request.userId() : userId;
  std::vector<const FeedRecord*> listed;
  for (auto it = feeds_.rbegin(); it != feeds_.rend(); ++it) {
    if (!canSee(*it, userId)) continue;
    const bool collected =
        owner == userId && std::find(it->collectors.begin(), it->collectors.end(), owner) != it->collectors.end();
    // One test for both reasons, so a post the owner both wrote and collected is listed once.
    if (it->userId == owner || collected) listed.push_back(&*it);
  }
  const size_t offset = std::min(offsetOf(request.context()), listed.size());
  const size_t end = std::min(offset + kPageSize, listed.size());
  auto reply = std::make_shared<QKLGetFavoriteListRsp>();
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLFeed>>>();
  for (size_t i = offset; i < end; ++i) list->push_back(feedFor(*listed[i], userId));
  reply->setFeedList(list);
  reply->setContext(cursorAt(end));
  reply->setHasMore(end < listed.size());
  reply->setJoinTime(kJoinTime);
  return {0, "", reply};
}

// Lists the messages addressed to the caller, newest first. Messages about a deleted post are left
// out of the list and of the count.
MessageServer::ServiceReply CircleService::myFeedList(const QKLGetMyFeedListReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  std::vector<const MessageRecord*> mine;
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
    const FeedRecord* feed = findFeed(it->feedId);
    if (it->ownerId == userId && feed) mine.push_back(&*it);
  }
  const size_t offset = std::min(offsetOf(request.context()), mine.size());
  const size_t end = std::min(offset + kPageSize, mine.size());
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLMiniFeed>>>();
  for (size_t i = offset; i < end; ++i) {
    const MessageRecord& message = *mine[i];
    auto mini = std::make_shared<QKLMiniFeed>();
    // The message's own id, apart from its post's (the origin's).
    mini->setFeedId(kMessageIdBase + static_cast<int64_t>(&message - messages_.data()));
    mini->setUser(userRecord(message.fromId));
    mini->setCreateTime(message.createTime);
    mini->setType(message.type);
    // The filter above found this post under the same lock, so findFeed cannot return null here.
    mini->setOrigin(feedFor(*findFeed(message.feedId), userId));
    if (message.replyTo != 0) mini->setReply(userRecord(message.replyTo));
    // Only comments (type 1) carry text; likes (2) and collections (3) are stored with an empty
    // one.
    if (message.type == 1) mini->setContent(plainText(message.text));
    list->push_back(mini);
  }
  auto reply = std::make_shared<QKLGetMyFeedListRsp>();
  reply->setFeedList(list);
  reply->setContext(cursorAt(end));
  reply->setHasMore(end < mine.size());
  reply->setFeedCount(static_cast<int64_t>(mine.size()));
  return {0, "", reply};
}

MessageServer::ServiceReply CircleService::comment(const QKLPostCommentReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  FeedRecord* feed = findFeed(request.feedId());
  if (!feed) return refused(kNotFound, "动态已被删除");
  if (!canSee(*feed, userId)) return refused(kRefused, "没有权限评论该动态");
  const std::string text = request.content() && request.content()->text() ? *request.content()->text() : std::string();
  // Checked before an id is taken, so a refused comment uses up no number.
  if (text.empty()) return refused(kBadAction, "评论内容不能为空");
  CommentRecord record;
  record.commentId = nextCommentId_++;
  record.userId = userId;
  record.createTime = nowSeconds();
  record.text = text;
  if (request.reply() && request.reply()->userId() != 0) record.replyTo = request.reply()->userId();
  feed->comments.push_back(record);
  addMessage({feed->userId, feed->feedId, userId, record.createTime, 1, text, record.replyTo});
  // The post's author was told just above, so a reply to him adds no second message. If 20011
  // answers 20021 under a post of 20001, both 20001 and 20021 get one; if he answers 20001, only
  // one is stored.
  if (record.replyTo != 0 && record.replyTo != feed->userId) {
    addMessage({record.replyTo, feed->feedId, userId, record.createTime, 1, text, record.replyTo});
  }
  auto reply = std::make_shared<QKLPostCommentRsp>();
  reply->setCommentId(record.commentId);
  return {0, "", reply};
}

// What the action id means depends on the type: a user for 6, a comment for 5, a post for 0 to 4.
// Types 6 and 5 are therefore settled before the post lookup.
MessageServer::ServiceReply CircleService::action(const QKLPostFeedActionReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  const int32_t type = request.actionType();
  auto done = MessageServer::ServiceReply{0, "", std::make_shared<QKLPostFeedActionRsp>()};
  if (type == 6) {
    // Clearing messages names the user to clear, and only the caller's own id is accepted.
    if (request.actionId() != userId) return refused(kBadAction, "无效的操作");
    std::erase_if(messages_, [userId](const MessageRecord& message) { return message.ownerId == userId; });
    return done;
  }
  if (type == 5) {
    // The request names no post, so every live post is searched. Comments under a deleted post are
    // passed over and reported as already gone.
    for (FeedRecord& feed : feeds_) {
      if (feed.deleted) continue;
      for (auto it = feed.comments.begin(); it != feed.comments.end(); ++it) {
        if (it->commentId != request.actionId()) continue;
        // Only the comment's writer may delete it; the post's author may not. The message it
        // caused stays, with its own copy of the text.
        if (it->userId != userId) return refused(kRefused, "只能删除自己的评论");
        feed.comments.erase(it);
        return done;
      }
    }
    return refused(kNotFound, "评论已被删除");
  }
  // Leaves exactly the five types the switch below handles.
  if (type < 0 || type > 4) return refused(kBadAction, "无效的操作");
  FeedRecord* feed = findFeed(request.actionId());
  if (!feed) return refused(kNotFound, "动态已被删除");
  if (!canSee(*feed, userId)) return refused(kRefused, "没有权限操作该动态");
  switch (type) {
    case 0:
      // A repeated like succeeds but changes nothing and sends no second message. New likers go to
      // the front, so the list is newest first.
      if (std::find(feed->likers.begin(), feed->likers.end(), userId) == feed->likers.end()) {
        feed->likers.insert(feed->likers.begin(), userId);
        addMessage({feed->userId, feed->feedId, userId, nowSeconds(), 2, "", 0});
      }
      break;
    case 1:
      std::erase(feed->likers, userId);
      break;
    case 2:
      if (feed->userId != userId) return refused(kRefused, "只能删除自己的动态");
      // The record stays in feeds_ and is only marked; findFeed, canSee and liveFeed pass over it
      // from now on.
      feed->deleted = true;
      break;
    case 3:
      if (std::find(feed->collectors.begin(), feed->collectors.end(), userId) == feed->collectors.end()) {
        feed->collectors.push_back(userId);
        addMessage({feed->userId, feed->feedId, userId, nowSeconds(), 3, "", 0});
      }
      break;
    case 4:
      // As with unliking, removing an absent entry still succeeds, and the earlier message is
      // kept.
      std::erase(feed->collectors, userId);
      break;
  }
  return done;
}

// Turns a posting request into a feed and hands it to store. The checks come first, so a refused
// post leaves nothing behind.
CircleService::Reply CircleService::handle(const std::string& requestName, const std::string& body, int64_t userId) {
  if (requestName != "PostFeedReq") return {9404, "未知请求" + requestName, nullptr};
  auto request = MessageServer::decodeRequest<QKLPostFeedReq>(body);
  if (const auto& photos = request->photoList()) {
    for (const std::string& photo : *photos) {
      // One photo that is not a web address refuses the whole post. The prefix must match exactly,
      // in lower case.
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
  // Content and photo list are copied, so the feed does not share them with the request that
  // posts_ keeps.
  if (request->content()) feed->setContent(std::make_shared<QKLLinkText>(*request->content()));
  feed->setPhotoList(request->photoList() ? std::make_shared<std::vector<std::string>>(*request->photoList())
                                          : std::make_shared<std::vector<std::string>>());
  if (request->feedTypeIsSet()) feed->setFeedType(request->feedType());
  if (request->share()) feed->setShare(request->share());

  return store(request, std::move(feed), userId);
}

// Stores a post once per user and fake id, then answers with the feed as its author sees it.
CircleService::Reply CircleService::store(const std::shared_ptr<QKLPostFeedReq>& request, std::shared_ptr<QKLFeed> feed,
                                          int64_t userId) {
  auto reply = std::make_shared<QKLPostFeedRsp>();
  if (request->fakeId()) reply->setFakeId(*request->fakeId());
  std::unique_lock lock(mutex_);
  // A repeated request with the same fake id gets the first post's id and its feed as it was when
  // stored, without later likes or comments. No record or count is added, and the answer is not
  // held. Posts without a fake id are always new.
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
  // The id has to be set before storeRecord, which copies it into the record.
  feed->setFeedId(feedId);
  const FeedRecord& record = storeRecord(userId, feed, request->actIdIsSet() ? request->actId() : 0);
  feed = feedFor(record, userId);
  // posts_ keeps its own copy, because the reply's feed is handed over to the caller.
  posts_.push_back({userId, feedId, request, std::make_shared<QKLFeed>(*feed)});
  reply->setFeedId(feedId);
  reply->setFeed(std::move(feed));
  changed_.notify_all();
  // The post is already stored and visible here; only its reply is held back. held_ goes up before
  // the notification so that waitForHeld sees it, and waiting releases mutex_, which lets other
  // requests and holdReplies through.
  if (holding_) {
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !holding_; });
    --held_;
  }
  return {0, "", reply};
}

// The returned function holds a plain pointer to this object, so the object must outlive it. An
// empty result means the request is not the circle's.
MessageServer::Service CircleService::asService() {
  return [this](const std::string& requestName, const std::string& body, int64_t userId) -> std::optional<MessageServer::ServiceReply> {
    if (!serves(requestName)) return std::nullopt;
    return answer(requestName, body, userId);
  };
}

// Does not test whether the viewer may see the post; viewerId only decides the liked and collected
// flags. Null for an unknown or deleted post.
std::shared_ptr<QKLFeed> CircleService::liveFeed(int64_t feedId, int64_t viewerId) const {
  std::lock_guard lock(mutex_);
  for (const FeedRecord& feed : feeds_) {
    if (feed.feedId == feedId && !feed.deleted) return feedFor(feed, viewerId);
  }
  return nullptr;
}

// Returns the posts received by request, in order of arrival, including those deleted since. The
// list is copied, but its entries share the stored requests and feeds.
std::vector<CircleService::Post> CircleService::posts() const {
  std::lock_guard lock(mutex_);
  return posts_;
}

// With true, later new posts wait in store before answering; with false, the waiting ones are
// woken and answered.
void CircleService::holdReplies(bool hold) {
  std::lock_guard lock(mutex_);
  holding_ = hold;
  changed_.notify_all();
}

size_t CircleService::heldCount() const {
  std::lock_guard lock(mutex_);
  return held_;
}

// True once at least count replies are held at the same time, false if the timeout passes first.
bool CircleService::waitForHeld(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return held_ >= count; });
}

// Counts the stored posts since the service was made, not new ones since the call: after two
// posts, waiting for a third needs a count of 3. Repeats with a known fake id do not count.
bool CircleService::waitForPosts(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return posts_.size() >= count; });
}

}  // namespace qkl::devserver
