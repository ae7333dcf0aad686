/*
 * Answers activity requests from activities kept in memory, plus a few demo posts, and applies
 * activity rules to posts the circle holds. `handle` takes the lock, picks a method by request
 * name and returns a finished reply, or nullopt to leave the request unanswered here. Users,
 * classes and circle posts come through callbacks in `options_`, so memberships and post counts
 * are worked out anew for each answer. Writing, liking and commenting pass `guardFeedAction`
 * first; reading does not. Callbacks reached from `handle` run with `mutex_` held, so one that
 * called back into `handle`, `activity` or `activityIds` would lock it twice.
 */
#include "devserver/circle/ActivityService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace qkl::devserver {
namespace {

// Role values compared with the user record's `role()`. Both may publish activities, but staff act
// for `options_.schoolClasses` while a teacher is held to the classes `classesOf` returns.
constexpr int32_t kTeacher = 1;
constexpr int32_t kStaff = 3;

// An absent text becomes an empty string, so the content object always carries a text.
std::shared_ptr<QKLLinkText> linkText(const std::optional<std::string>& text) {
  auto content = std::make_shared<QKLLinkText>();
  content->setText(text.value_or(""));
  return content;
}

// The page after `context` (an offset written as text); a cursor that does not read starts over.
size_t activityPageOffset(const std::shared_ptr<QKLCommonPageContext>& context) {
  // Results are 0 or above but not capped by the list size: "20" gives 20, "-5" gives 0 and "abc"
  // throws inside `stoll` and gives 0. Callers must clamp the offset before they index with it.
  if (!context || !context->member()) return 0;
  try {
    long long value = std::stoll(*context->member());
    return value > 0 ? static_cast<size_t>(value) : 0;
  } catch (...) {
    return 0;
  }
}

// Writes the cursor that `activityPageOffset` reads back; the two must keep the same text form or
// paging would start over at each request.
std::shared_ptr<QKLCommonPageContext> contextAt(size_t offset) {
  auto context = std::make_shared<QKLCommonPageContext>();
  context->setMember(std::to_string(offset));
  return context;
}

}  // namespace

// `options_` must be set before `seed` runs, because seeding already uses the clock, the user
// lookup and the picture base.
ActivityService::ActivityService(Options options) : options_(std::move(options)) { seed(); }

// Builds the callbacks on plain pointers to `server` and `circle`, so both must outlive the
// options and any service made from them. Nothing is read here; each lookup happens when its
// callback is called, which lets later changes show.
ActivityService::Options ActivityService::over(const MessageServer& server, const CircleService& circle) {
  Options options;
  const MessageServer* messages = &server;
  options.userInfo = [messages](int64_t userId) { return messages->userInfo(userId); };
  options.classesOf = [messages](int64_t userId) { return messages->data().classList(userId); };
  options.classInfo = [messages](int64_t classId) { return messages->data().classInfo(classId, false); };
  const CircleService* posts = &circle;
  options.circlePosts = [posts](int64_t viewerId) {
    std::vector<Options::Post> out;
    for (const CircleService::Post& post : posts->posts()) {
      // The post as the circle holds it now, not as it was answered when written.
      auto live = posts->liveFeed(post.feedId, viewerId);
      // A post without its request gets activity id 0, which `activityOfFeed` reports as belonging
      // to no activity. A post for which `liveFeed` returns nothing is left out, so it stops
      // counting in the figures too.
      if (live) out.push_back({post.userId, post.request ? post.request->actId() : 0, std::move(live)});
    }
    return out;
  };
  return options;
}

// Seconds since the epoch. A clock given in the options replaces the system's, and since seeding,
// the open-days check and the answers' time stamps all read it here, they move together.
int64_t ActivityService::now() const {
  if (options_.now) return options_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Runs from the constructor, without the lock. All times are relative to one reading of the clock,
// so the demo set has the same shape whenever the server starts: 7, 10, 11 and 12 are open, 8 has
// yet to start and 9 is over.
void ActivityService::seed() {
  const int64_t t = now();
  auto make = [&](int64_t actId, int64_t author, const std::string& name, const std::string& text, int64_t start,
                  int64_t end, std::vector<int64_t> classes, bool cover, int16_t version, int32_t views) {
    auto record = std::make_shared<QKLAmusement>();
    record->setActId(actId);
    record->setActName(name);
    auto user = options_.userInfo ? options_.userInfo(author) : nullptr;
    // Without a known user a bare record with just the id is stored, because `readOnly`, `modify`
    // and `remove` compare the author's id and the post counts need an author to find classes for.
    if (!user) {
      user = std::make_shared<QKLUserInfo>();
      user->setUserId(author);
    }
    record->setUser(user);
    record->setCreateTime(start - kDay);
    record->setStartTime(start);
    record->setEndTime(end);
    record->setContent(linkText(text));
    if (cover) record->setPhotoURL(options_.pictureBase + "cover_" + std::to_string(actId) + ".jpg");
    record->setVersion(version);
    activities_.push_back({record, std::move(classes), views});
  };
  make(7, 20001, "亲子阅读打卡", "每天和孩子一起读书二十分钟，拍下阅读的瞬间，分享到活动里。坚持七天的家庭可以获得小红花一朵。",
       t - 2 * kDay, t + 5 * kDay + 3 * 3600, {301, 302}, true, 1, 128);
  make(8, 20001, "冬季运动会", "本周五下午举行冬季运动会，请家长为孩子准备运动服。", t + 2 * kDay, t + 9 * kDay, {301}, true, 1, 36);
  make(9, 20001, "秋游摄影展", "秋游的照片都在这里，欢迎大家留言。", t - 20 * kDay, t - 3 * kDay, {302}, false, 1, 64);
  // An end time of 0 means no end; `withinDays` and `checkInfo` both treat it that way.
  make(10, 20001, "每日一读", "每天读一篇短文，没有截止日期。", t - 5 * kDay, 0, {301}, false, 1, 12);
  make(11, 20003, "校园艺术节", "全校艺术节作品征集，绘画、手工、书法都可以。", t - kDay, t + 14 * kDay, {301, 302}, true, 1, 256);
  make(12, 20003, "书法比赛", "硬笔书法比赛报名。", t - 3 * kDay, t + 4 * kDay, {301}, false, 0, 8);

  // Ids are handed out in call order: activity 7 gets posts 7001 to 7003 and activity 11 gets
  // 7004. Reordering the calls below changes the ids and, with them, the photo names.
  int64_t feedId = 7001;
  auto demoFeed = [&](int64_t actId, int64_t author, const std::string& text, int photos, int64_t age, int64_t likes) {
    auto feed = std::make_shared<QKLFeed>();
    feed->setFeedId(feedId++);
    auto user = options_.userInfo ? options_.userInfo(author) : nullptr;
    if (!user) {
      user = std::make_shared<QKLUserInfo>();
      user->setUserId(author);
    }
    feed->setUser(user);
    feed->setCreateTime(t - age);
    feed->setContent(linkText(text));
    auto list = std::make_shared<std::vector<std::string>>();
    // The post's id is part of the name, so it has to be set before this line. Post 7002 with
    // three photos gets photo_7002_0.jpg to photo_7002_2.jpg.
    for (int i = 0; i < photos; ++i) list->push_back(options_.pictureBase + "photo_" + std::to_string(feed->feedId()) + "_" + std::to_string(i) + ".jpg");
    feed->setPhotoList(list);
    // A fixed starting figure. Likes made later go to `likers`, and `feedsOf` adds the two, so
    // this number must not be raised when a user likes the post.
    feed->setLikeCount(likes);
    feed->setCommentCount(0);
    feed->setCommentList(std::make_shared<std::vector<std::shared_ptr<QKLComment>>>());
    feed->setLikeList(std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>());
    demoFeeds_.push_back({actId, feed, {}});
  };
  demoFeed(7, 20011, "今天读了《小王子》，孩子说最喜欢那只狐狸。", 1, 3 * 3600, 2);
  demoFeed(7, 20021, "我读完了三个故事！", 3, 26 * 3600, 5);
  demoFeed(7, 20002, "睡前故事时间。", 2, 30 * 3600, 1);
  demoFeed(11, 20011, "孩子的水彩画。", 1, 5 * 3600, 3);
}

// Gathers the file names that covers and post photos refer to under `pictureBase`, with that
// prefix cut off. A cover that a publisher set to some other URL is skipped. The same name can
// appear twice if two records share a picture.
std::vector<std::string> ActivityService::pictureNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  auto add = [&](const std::optional<std::string>& url) {
    // `rfind` with position 0 can match just at the start, which makes it a prefix test.
    if (url && url->rfind(options_.pictureBase, 0) == 0) names.push_back(url->substr(options_.pictureBase.size()));
  };
  for (const Stored& stored : activities_) add(stored.record->photoURL());
  for (const DemoFeed& demo : demoFeeds_) {
    if (!demo.feed->photoList()) continue;
    for (const std::string& photo : *demo.feed->photoList()) add(photo);
  }
  return names;
}

// `handle` asks this before it locks or decodes. A name added here also needs its own branch in
// `handle`, since whatever reaches the last `else` there is decoded as a comment request.
bool ActivityService::serves(const std::string& requestName) {
  static const std::set<std::string> kNames = {"GetMyAmusementListReq", "GetAmusementReq", "PostAmusementReq",
                                              "ModifyAmusementReq", "DelAmusementReq", "GetAmusementStatisticsReq",
                                              "GetFeedListReq", "PostFeedReq", "PostFeedActionReq", "PostCommentReq"};
  return kNames.count(requestName) != 0;
}

// The returned function holds a plain `this`, so the service must outlive it.
MessageServer::Service ActivityService::asService() {
  return [this](const std::string& requestName, const std::string& body, int64_t userId) {
    return handle(requestName, body, userId);
  };
}

std::optional<MessageServer::ServiceReply> ActivityService::handle(const std::string& requestName,
                                                                   const std::string& body, int64_t userId) {
  // nullopt means "not answered here" and differs from a refusal, which is a reply with a non-zero
  // code.
  if (!serves(requestName)) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (requestName == "GetMyAmusementListReq") return myList(body, userId);
  if (requestName == "GetAmusementReq") return getOne(body, userId);
  if (requestName == "PostAmusementReq") return post(body, userId);
  if (requestName == "ModifyAmusementReq") return modify(body, userId);
  if (requestName == "DelAmusementReq") return remove(body, userId);
  if (requestName == "GetAmusementStatisticsReq") return statistics(body, userId);
  if (requestName == "GetFeedListReq") {
    auto request = MessageServer::decodeRequest<QKLGetFeedListReq>(body);
    // Feed lists and posts without an activity id are ordinary circle traffic and are passed on
    // untouched.
    if (request->actId() <= 0) return std::nullopt;
    return feedList(request, userId);
  }
  if (requestName == "PostFeedReq") {
    auto request = MessageServer::decodeRequest<QKLPostFeedReq>(body);
    if (request->actId() <= 0) return std::nullopt;
    // The guard has to run before the request is passed on, since that is the one point where a
    // post to a closed or foreign activity can be stopped. A permitted post is not kept here; it
    // shows up later through `circlePosts`.
    if (auto refused = guardFeedAction(request->actId(), userId)) return refused;
    return std::nullopt;  // the circle stores it
  }
  int64_t feedId = 0;
  int32_t actionType = -1;
  if (requestName == "PostFeedActionReq") {
    auto request = MessageServer::decodeRequest<QKLPostFeedActionReq>(body);
    actionType = request->actionType();
    // Likes (0, 1) and collections (3, 4) of a post; deletions stay the author's business.
    if (actionType != 0 && actionType != 1 && actionType != 3 && actionType != 4) return std::nullopt;
    feedId = request->actionId();
  } else {
    feedId = MessageServer::decodeRequest<QKLPostCommentReq>(body)->feedId();
  }
  // Likes and comments carry just a post id, so the activity is looked up from the post. 0 covers
  // both an unknown post and one outside any activity, and neither is judged by activity rules.
  const int64_t actId = activityOfFeed(feedId);
  if (actId == 0) return std::nullopt;
  if (auto refused = guardFeedAction(actId, userId)) return refused;
  // The demo posts are this service's own: it answers for them.
  for (DemoFeed& demo : demoFeeds_) {
    if (demo.feed->feedId() != feedId) continue;
    if (requestName == "PostCommentReq") {
      demo.feed->setCommentCount(demo.feed->commentCount() + 1);
      // The id is built from the new count and the last two digits of the post id: the first
      // comment on post 7001 gets 800000 + 100 + 1 = 800101, the second 800201. The count must be
      // raised first, or the first comment would get 800001.
      return Reply{0, "", std::make_shared<QKLPostCommentRsp>(800000 + demo.feed->commentCount() * 100 + feedId % 100)};
    }
    // A user likes a post once; an unlike takes his like back.
    const bool likes = std::find(demo.likers.begin(), demo.likers.end(), userId) != demo.likers.end();
    // A repeated like changes nothing and is still answered with success, as is an unlike without
    // a like. New likers go to the front, so the list runs from the latest to the earliest.
    // Collections (3, 4) are acknowledged without touching the post.
    if (actionType == 0 && !likes) demo.likers.insert(demo.likers.begin(), userId);
    if (actionType == 1) std::erase(demo.likers, userId);
    return Reply{0, "", std::make_shared<QKLPostFeedActionRsp>()};
  }
  // Reached for a circle post whose activity allows the action: the guard has passed and the
  // request goes on.
  return std::nullopt;
}

// Takes no lock itself, so the caller holds `mutex_`. The pointer goes into `activities_` and must
// not be used after an activity is added or erased.
ActivityService::Stored* ActivityService::find(int64_t actId) {
  for (Stored& stored : activities_) {
    if (stored.record->actId() == actId) return &stored;
  }
  return nullptr;
}

// Locks by itself, so it must not be called from code that already holds `mutex_`. It returns a
// copy with fresh figures, null for an unknown id, and leaves the view count alone, unlike
// `getOne`.
std::shared_ptr<QKLAmusement> ActivityService::activity(int64_t actId) const {
  std::lock_guard lock(mutex_);
  for (const Stored& stored : activities_) {
    if (stored.record->actId() == actId) return answerRecord(stored, 0);
  }
  return nullptr;
}

std::vector<int64_t> ActivityService::activityIds() const {
  std::lock_guard lock(mutex_);
  std::vector<int64_t> ids;
  for (const Stored& stored : activities_) ids.push_back(stored.record->actId());
  return ids;
}

// Staff get the whole school's classes, others those that `classesOf` lists; without a callback
// the result is empty. The same rule serves viewers and post authors, so a staff member's post
// counts for each school class an activity covers.
std::vector<int64_t> ActivityService::classesOfUser(int64_t userId) const {
  auto user = options_.userInfo ? options_.userInfo(userId) : nullptr;
  if (user && user->role() == kStaff) return options_.schoolClasses;
  std::vector<int64_t> ids;
  if (options_.classesOf) {
    for (const auto& info : options_.classesOf(userId)) {
      if (info) ids.push_back(info->classId());
    }
  }
  return ids;
}

// True when the user may look but not take part. The author is tested first, so he can take part
// even if he shares no class with the activity; for others one common class is enough.
bool ActivityService::readOnly(const Stored& stored, int64_t userId) const {
  if (stored.record->user() && stored.record->user()->userId() == userId) return false;
  for (int64_t classId : classesOfUser(userId)) {
    if (std::find(stored.classIds.begin(), stored.classIds.end(), classId) != stored.classIds.end()) return false;
  }
  return true;
}

// The start is included and the end is not: with start 100 and end 200, times 100 to 199 are
// inside and 200 is outside.
bool ActivityService::withinDays(const Stored& stored) const {
  const int64_t t = now();
  return stored.record->startTime() <= t && (stored.record->endTime() == 0 || t < stored.record->endTime());
}

// A post belongs to the classes its author has now, not to those he had when he wrote it. A post
// without an author counts for none.
std::vector<int64_t> ActivityService::feedClasses(const QKLFeed& feed) const {
  return feed.user() ? classesOfUser(feed.user()->userId()) : std::vector<int64_t>{};
}

// Merges the circle's posts with the demo posts and returns them newest first. `viewerId` decides
// the "liked" mark on the demo posts and is passed on to `circlePosts`; callers that want just the
// figures pass 0.
std::vector<std::shared_ptr<QKLFeed>> ActivityService::feedsOf(int64_t actId, int64_t viewerId) const {
  std::vector<std::shared_ptr<QKLFeed>> feeds;
  if (options_.circlePosts) {
    for (const auto& post : options_.circlePosts(viewerId)) {
      if (post.actId == actId && post.feed) feeds.push_back(post.feed);
    }
  }
  for (const DemoFeed& demo : demoFeeds_) {
    if (demo.actId != actId) continue;
    // The viewer's list and totals are set on a copy. Writing them to `demo.feed` would add the
    // likers again at each reading: post 7001 starts with 2 likes, and with one liker it must show
    // 3 however often it is read.
    auto feed = std::make_shared<QKLFeed>(*demo.feed);
    auto likers = std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>();
    for (int64_t liker : demo.likers) {
      auto user = options_.userInfo ? options_.userInfo(liker) : nullptr;
      if (user) likers->push_back(std::move(user));
    }
    feed->setLikeList(likers);
    // Counts each liker, including one whose user record was not found above, so the count can
    // exceed the length of the like list even without the starting figure.
    feed->setLikeCount(demo.feed->likeCount() + static_cast<int64_t>(demo.likers.size()));
    feed->setIsLiked(std::find(demo.likers.begin(), demo.likers.end(), viewerId) != demo.likers.end());
    feeds.push_back(std::move(feed));
  }
  // A stable sort keeps posts of the same second in the order they were gathered, circle posts
  // before demo posts, so pages do not shuffle between requests.
  std::stable_sort(feeds.begin(), feeds.end(), [](const auto& a, const auto& b) { return a->createTime() > b->createTime(); });
  return feeds;
}

// Demo posts are searched first, so a demo post wins should the circle hold a post with the same
// id. The answer may name an activity that has since been deleted; `guardFeedAction` then refuses
// it.
int64_t ActivityService::activityOfFeed(int64_t feedId) const {
  for (const DemoFeed& demo : demoFeeds_) {
    if (demo.feed->feedId() == feedId) return demo.actId;
  }
  if (options_.circlePosts) {
    for (const auto& post : options_.circlePosts(0)) {
      if (post.feed && post.feed->feedId() == feedId) return post.actId;
    }
  }
  return 0;
}

// Summary and cover are set just when the activity has them. The jump URL opens the activity by
// id, and the share URL adds the id to the configured page.
std::shared_ptr<QKLShare> ActivityService::shareOf(const QKLAmusement& record) const {
  auto share = std::make_shared<QKLShare>();
  share->setTitle(record.actName());
  if (record.content()) share->setSummary(record.content()->text());
  if (record.photoURL()) share->setCoverURL(*record.photoURL());
  share->setJumpUrl("qkl://activity?activityId=" + std::to_string(record.actId()));
  share->setShareURL(options_.sharePage + "?actId=" + std::to_string(record.actId()));
  return share;
}

// A copy of the record with its classes, figures and the server's clock; `classId` > 0 counts
// that class only.
std::shared_ptr<QKLAmusement> ActivityService::answerRecord(const Stored& stored, int64_t classId) const {
  // Stored records keep no totals or class lists; those are filled in on this copy, so the stored
  // record stays as its author wrote it.
  auto record = std::make_shared<QKLAmusement>(*stored.record);
  if (stored.record->content()) record->setContent(linkText(stored.record->content()->text()));
  auto classes = std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>();
  auto infos = std::make_shared<std::vector<std::shared_ptr<QKLAmusementClassInfo>>>();
  // Every like and comment made so far counts.
  const auto feeds = feedsOf(stored.record->actId(), 0);
  int64_t uses = 0, likes = 0, comments = 0;
  size_t taking = 0;
  // Per-class counts cover the activity's classes whatever `classId` is. An author in both 301 and
  // 302 adds one to each, so these counts can add up to more than the use count, which takes each
  // post once.
  for (int64_t id : stored.classIds) {
    auto info = options_.classInfo ? options_.classInfo(id) : nullptr;
    const std::string name = info ? info->className_().value_or("") : "班级" + std::to_string(id);
    auto plain = std::make_shared<QKLClassInfo>();
    plain->setClassId(id);
    plain->setClassName(name);
    classes->push_back(plain);
    int64_t count = 0;
    for (const auto& feed : feeds) {
      const auto of = feedClasses(*feed);
      if (std::find(of.begin(), of.end(), id) != of.end()) ++count;
    }
    // A class takes part once a single post comes from it. `taking` grows at most once per class
    // and so never exceeds `all`, which keeps the unsigned subtraction below from wrapping.
    if (count > 0) ++taking;
    auto entry = std::make_shared<QKLAmusementClassInfo>();
    entry->setClassId(id);
    entry->setClassName(name);
    if (info) entry->setGradeLevel(info->gradeLevel());
    entry->setFeedCount(std::to_string(count));
    infos->push_back(entry);
  }
  for (const auto& feed : feeds) {
    // Narrows uses, likes and comments to one class. Views and the participation figures still
    // describe the whole activity.
    if (classId > 0) {
      const auto of = feedClasses(*feed);
      if (std::find(of.begin(), of.end(), classId) == of.end()) continue;
    }
    ++uses;
    likes += feed->likeCount();
    comments += feed->commentCount();
  }
  record->setClassList(classes);
  record->setAmusementClassInfoList(infos);
  record->setUseCount(uses);
  record->setLikeCount(likes);
  record->setCommentCount(comments);
  record->setViewCount(stored.viewCount);
  record->setCurSeverTimeStamp(now());
  record->setClassId(classId > 0 ? classId : 0);
  record->setShareLink(options_.sharePage + "?actId=" + std::to_string(stored.record->actId()));
  const size_t all = stored.classIds.size();
  record->setParticipationClassesCount(std::to_string(taking));
  record->setNonParticipationClassesCount(std::to_string(all - taking));
  // A whole percentage, rounded: 1 class of 2 gives "50", 2 of 3 give 66.67 and so "67". The test
  // for no classes avoids a division by zero.
  record->setParticipationRatio(all == 0 ? "0" : std::to_string(static_cast<int>(std::lround(100.0 * taking / all))));
  return record;
}

// Lists the activities the user wrote or shares a class with, latest added first. `shown` points
// into `activities_`, which holds because the lock is kept and nothing is added or erased
// meanwhile.
ActivityService::Reply ActivityService::myList(const std::string& body, int64_t userId) {
  auto request = MessageServer::decodeRequest<QKLGetMyAmusementListReq>(body);
  const auto mine = classesOfUser(userId);
  std::vector<const Stored*> shown;
  for (auto it = activities_.rbegin(); it != activities_.rend(); ++it) {
    bool visible = it->record->user() && it->record->user()->userId() == userId;
    for (int64_t classId : mine) visible = visible || std::find(it->classIds.begin(), it->classIds.end(), classId) != it->classIds.end();
    if (visible) shown.push_back(&*it);
  }
  // A cursor past the end is clamped, which gives an empty last page with no more to come. Were
  // the page size 10 with 25 rows, cursor "20" would give rows 20 to 24, the next cursor "25" and
  // no further page.
  const size_t offset = std::min(activityPageOffset(request->context()), shown.size());
  const size_t end = std::min(offset + kPageSize, shown.size());
  auto reply = std::make_shared<QKLGetMyAmusementListRsp>();
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLAmusement>>>();
  for (size_t i = offset; i < end; ++i) list->push_back(answerRecord(*shown[i], 0));
  reply->setAmusementList(list);
  reply->setContext(contextAt(end));
  reply->setHasMore(end < shown.size());
  reply->setAmusementCount(static_cast<int64_t>(shown.size()));
  return {0, "", reply};
}

ActivityService::Reply ActivityService::getOne(const std::string& body, int64_t userId) {
  auto request = MessageServer::decodeRequest<QKLGetAmusementReq>(body);
  Stored* stored = find(request->actId());
  if (!stored) return {kNoActivity, "活动不存在或已删除", nullptr};
  // Raised before the answer is built, so the reply already counts this view. Outsiders may read
  // too; they are told so by the read-only mark instead of being refused.
  ++stored->viewCount;
  auto reply = std::make_shared<QKLGetAmusementRsp>();
  reply->setAmusement(answerRecord(*stored, request->classId()));
  reply->setIsOnlyRead(readOnly(*stored, userId));
  return {0, "", reply};
}

// Returns the message of the first rule broken, or nullopt when all hold. `post` and `modify` rely
// on that nullopt to dereference the class list, so the check for a null or empty list must stay.
std::optional<std::string> ActivityService::checkInfo(const QKLAmusementInfo& info, int64_t userId) const {
  auto user = options_.userInfo ? options_.userInfo(userId) : nullptr;
  if (!user || (user->role() != kTeacher && user->role() != kStaff)) return "只有老师和学校管理员可以发布活动";
  if (info.actName().value_or("").empty()) return "请填写活动主题";
  // An end equal to the start passes; 0 is exempt because it stands for no end.
  if (info.endTime() != 0 && info.endTime() < info.startTime()) return "请选择合适的结束时间";
  if (!info.classList() || info.classList()->empty()) return "您尚未选择班级";
  std::vector<int64_t> allowed;
  if (user->role() == kStaff) {
    allowed = options_.schoolClasses;
  } else if (options_.classesOf) {
    for (const auto& c : options_.classesOf(userId)) {
      // Graduated classes are left out for teachers, so such a class can still show them old
      // activities through `classesOfUser` but cannot receive new ones.
      if (c && !c->isGraduate()) allowed.push_back(c->classId());
    }
  }
  for (int64_t id : *info.classList()) {
    // One class outside the allowed set refuses the whole request; nothing is published to the
    // remaining classes.
    if (std::find(allowed.begin(), allowed.end(), id) == allowed.end()) return "不能向该班级发布活动";
  }
  return std::nullopt;
}

ActivityService::Reply ActivityService::post(const std::string& body, int64_t userId) {
  auto request = MessageServer::decodeRequest<QKLPostAmusementReq>(body);
  const QKLAmusementInfo& info = *request->base();
  if (auto refused = checkInfo(info, userId)) {
    // A missing name or class list is reported as bad input, other refusals as not allowed. The
    // test looks at the input and not at which rule failed, so a user without the right role who
    // also leaves out the name gets the bad-input code.
    return {info.actName().value_or("").empty() || info.classList() == nullptr ? kBadInput : kNotAllowed, *refused, nullptr};
  }
  auto record = std::make_shared<QKLAmusement>();
  // The counter moves on just after the checks pass, so a refused request uses up no id.
  record->setActId(nextActId_++);
  record->setActName(info.actName());
  auto user = options_.userInfo ? options_.userInfo(userId) : nullptr;
  if (!user) {
    user = std::make_shared<QKLUserInfo>();
    user->setUserId(userId);
  }
  record->setUser(user);
  record->setCreateTime(now());
  record->setStartTime(info.startTime());
  record->setEndTime(info.endTime());
  if (info.photoURL()) record->setPhotoURL(*info.photoURL());
  record->setContent(linkText(info.content() ? info.content()->text() : std::nullopt));
  record->setVersion(1);
  activities_.push_back({record, *info.classList(), 0});
  auto reply = std::make_shared<QKLPostAmusementRsp>();
  reply->setActId(record->actId());
  reply->setShare(shareOf(*record));
  return {0, "", reply};
}

ActivityService::Reply ActivityService::modify(const std::string& body, int64_t userId) {
  auto request = MessageServer::decodeRequest<QKLModifyAmusementReq>(body);
  Stored* stored = find(request->actId());
  if (!stored) return {kNoActivity, "活动不存在或已删除", nullptr};
  // Being the author is not enough: `checkInfo` below tests the role and the classes again, so an
  // author who has lost a class cannot keep it in the list.
  if (!stored->record->user() || stored->record->user()->userId() != userId) return {kNotAllowed, "只有发布者可以修改活动", nullptr};
  const QKLAmusementInfo& info = *request->base();
  if (auto refused = checkInfo(info, userId)) return {kNotAllowed, *refused, nullptr};
  // Nothing is written until both checks have passed, so a refused change leaves the activity as
  // it was. The id, author, creation time and view count are kept.
  stored->record->setActName(info.actName());
  stored->record->setStartTime(info.startTime());
  stored->record->setEndTime(info.endTime());
  if (info.photoURL()) {
    stored->record->setPhotoURL(*info.photoURL());
  } else {
    // The request replaces the cover as a whole: leaving the photo out removes the old one.
    stored->record->unsetPhotoURL();
  }
  stored->record->setContent(linkText(info.content() ? info.content()->text() : std::nullopt));
  stored->classIds = *info.classList();
  return {0, "", std::make_shared<QKLModifyAmusementRsp>(request->actId())};
}

ActivityService::Reply ActivityService::remove(const std::string& body, int64_t userId) {
  auto request = MessageServer::decodeRequest<QKLDelAmusementReq>(body);
  Stored* stored = find(request->actId());
  if (!stored) return {kNoActivity, "活动不存在或已删除", nullptr};
  if (!stored->record->user() || stored->record->user()->userId() != userId) return {kNotAllowed, "只有发布者可以删除活动", nullptr};
  const int64_t actId = request->actId();
  // `stored` points to the element erased here and must not be used afterwards. Posts of the
  // activity are not erased; liking or commenting on them is refused from now on, as the activity
  // is no longer found.
  std::erase_if(activities_, [actId](const Stored& s) { return s.record->actId() == actId; });
  auto reply = std::make_shared<QKLDelAmusementRsp>();
  reply->setActId(actId);
  return {0, "", reply};
}

// Staff see all activities, latest added first, whatever classes they are for.
ActivityService::Reply ActivityService::statistics(const std::string& body, int64_t userId) {
  auto request = MessageServer::decodeRequest<QKLGetAmusementStatisticsReq>(body);
  auto user = options_.userInfo ? options_.userInfo(userId) : nullptr;
  if (!user || user->role() != kStaff) return {kNotAllowed, "只有学校管理员可以查看活动统计", nullptr};
  std::vector<const Stored*> shown;
  for (auto it = activities_.rbegin(); it != activities_.rend(); ++it) shown.push_back(&*it);
  // A cursor past the end (the list shrank since) is answered with the first page and a refresh.
  const bool stale = activityPageOffset(request->context()) > shown.size();
  const size_t offset = stale ? 0 : activityPageOffset(request->context());
  const size_t end = std::min(offset + kPageSize, shown.size());
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLAmusement>>>();
  for (size_t i = offset; i < end; ++i) list->push_back(answerRecord(*shown[i], 0));
  auto reply = std::make_shared<QKLGetAmusementStatisticsRsp>();
  reply->setAmusementList(list);
  reply->setHasMore(end < shown.size());
  reply->setTotalAmusementCount(static_cast<int32_t>(shown.size()));
  reply->setContext(contextAt(end));
  reply->setNeedRefresh(stale);
  return {0, "", reply};
}

// Filters by class first, then sorts, then cuts the page, so the total and the cursor refer to the
// filtered list. Ended activities and outsiders are served as well.
ActivityService::Reply ActivityService::feedList(const std::shared_ptr<QKLGetFeedListReq>& request, int64_t userId) {
  Stored* stored = find(request->actId());
  if (!stored) return {kNoActivity, "活动不存在或已删除", nullptr};
  auto feeds = feedsOf(request->actId(), userId);
  if (request->classId() > 0) {
    std::erase_if(feeds, [&](const std::shared_ptr<QKLFeed>& feed) {
      const auto of = feedClasses(*feed);
      return std::find(of.begin(), of.end(), request->classId()) == of.end();
    });
  }
  // Type 1 orders by likes plus comments. `feedsOf` has already sorted by time, and the stable
  // sort keeps newest first among equals. The demo posts of activity 7 start as 7001, 7002, 7003
  // by time; with 2, 5 and 1 likes they become 7002, 7001, 7003.
  if (request->feedListType() == 1) {
    std::stable_sort(feeds.begin(), feeds.end(), [](const auto& a, const auto& b) {
      return a->likeCount() + a->commentCount() > b->likeCount() + b->commentCount();
    });
  }
  const size_t offset = std::min(activityPageOffset(request->context()), feeds.size());
  const size_t end = std::min(offset + kPageSize, feeds.size());
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLFeed>>>(feeds.begin() + static_cast<std::ptrdiff_t>(offset),
                                                                     feeds.begin() + static_cast<std::ptrdiff_t>(end));
  auto reply = std::make_shared<QKLGetFeedListRsp>();
  reply->setFeedList(list);
  reply->setContext(contextAt(end));
  reply->setHasMore(end < feeds.size());
  reply->setFeedCount(static_cast<int64_t>(feeds.size()));
  return {0, "", reply};
}

// nullopt means the action may go on. Membership is tested before the dates, so an outsider gets
// the read-only code even when the activity is over. Since unlikes pass here as well, a like can
// no longer be taken back once the activity has ended.
std::optional<ActivityService::Reply> ActivityService::guardFeedAction(int64_t actId, int64_t userId) {
  Stored* stored = find(actId);
  if (!stored) return Reply{kNoActivity, "活动不存在或已删除", nullptr};
  if (readOnly(*stored, userId)) return Reply{kReadOnly, "您不在活动范围内，不可以参与活动", nullptr};
  if (!withinDays(*stored)) return Reply{kOutOfDays, "活动不在进行中，不可以参与活动", nullptr};
  return std::nullopt;
}

}  // namespace qkl::devserver
