/*
 * Keeps class notices, school notices and published homework in memory and answers the requests
 * that read, confirm, delete and post them. asService passes on the names that serves knows;
 * handle decodes the body and calls one method per request. Those methods check what they can,
 * lock mutex_ and work on notices_, where helpers such as find, pageOf, wire and nextCreationTime
 * expect the lock to be held already. notices_ stays in order of creation time, oldest first, and
 * paging relies on that order. sees decides who gets a notice and stateFor what confirmation it
 * asks of them.
 */
#include "devserver/notices/NoticesService.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <iterator>

#include "DemoData.h"
#include "foundation/Utf16.h"

namespace qkl::devserver {

namespace {

// The demo users this service treats specially: seed uses them as authors, viewers and confirmers,
// privilegeOf gives two of them a service status, and the feedback methods go through them. The
// ids must match users in the server's demo data, or roleOf gives -1 for them.
constexpr int64_t kTeacher = 20001;
constexpr int64_t kParentOfTeacher = 20002;
constexpr int64_t kStaff = 20003;
constexpr int64_t kParentLi = 20011;

// Refusals in this class share one code and differ only in the message; there is no reply body.
MessageServer::ServiceReply refused(const std::string& message) { return {NoticesService::kRefused, message, nullptr}; }

const char* const kLongText =
    "各位家长：本周五下午两点在学校礼堂召开家长会，请准时参加。家长会将介绍本学期的教学安排、"
    "期中考试的情况和寒假的注意事项。请家长提前安排好时间，如不能参加请联系班主任，电话 13800000000。"
    "会议资料见 https://127.0.0.1:8444/bridge.html ，也可以在班级圈里查看。天气转凉，请提醒孩子添衣保暖，"
    "按时作息。学校门口早晚高峰车辆较多，接送孩子时请注意安全，不要在校门口停车。感谢各位家长的配合与支持！";

// Takes the vector by value, so a caller can move in a list it no longer needs or pass a copy of
// one it keeps.
template <class T>
std::shared_ptr<std::vector<T>> listOf(std::vector<T> items) {
  return std::make_shared<std::vector<T>>(std::move(items));
}

}  // namespace

NoticesService::NoticesService(const MessageServer& server, Options options)
    : server_(server), options_(std::move(options)) {
  // Runs in the constructor body, after options_ is set, because the demo photos and attachment
  // pages are built from the options. No lock is needed as no other thread knows the object yet.
  seed();
}

bool NoticesService::serves(const std::string& name) {
  // Has to match the branches of handle. A name missing here makes asService answer nullopt, so
  // its branch is not reached; a name without a branch ends in the refusal at the end of handle.
  static const std::set<std::string> kServed = {
      "GetNoticeListByAPPReq",     "ConfirmSchoolNoticeReq", "PostOAActionReq",   "DelNoticeReq",
      "DelSchoolNoticeReq",        "GetSystemNoticeReq",     "GetNoticeCheckFeedbackReq",
      "GetSchoolNoticeFeedBackReq", "PostNoticeFeedReq",     "PostSchoolNoticeReq",
      "PublishHomeworkReq",        "GetSchoolNoticeByPageReq", "GetNoticeFeedReq"};
  return kServed.count(name) > 0;
}

void NoticesService::seed() {
  auto attachment = [this](int64_t id, std::string name) {
    auto a = std::make_shared<QKLAttachment>();
    a->setAttachmentId(id);
    // The page address is built before the name is moved into the attachment on the next line; the
    // other way round, it would read a moved-from string.
    const std::string page = options_.webBase + "/attachment.html?id=" + std::to_string(id) + "&name=" + queryValue(name);
    a->setName(std::move(name));
    a->setWebUrl(page);
    a->setOriginUrl(page);
    return a;
  };
  // The demo notices are a day apart, the newest a day before the server started: the list's
  // dates have no year, so notices of another year would read as this year's.
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // With 25 notices a day apart, i = 0 is 25 days old and i = 24 is one day old.
  const int64_t first = now - 25 * 86400LL;
  for (int i = 0; i < 25; ++i) {
    Notice n;
    // Every third notice is a school one: i = 2, 5 and so on up to 23, eight of the 25. The other
    // 17 are class notices. Ids run from 1 to 25 across both kinds.
    n.school = i % 3 == 2;
    n.id = i + 1;
    n.createTime = first + 86400LL * i;
    // Goes through all photo counts: i = 9 has nine photos and i = 10 has none. Without a photoUrl
    // callback no notice gets photos.
    const int photos = i % 10;  // 0 to 9
    for (int p = 0; p < photos && options_.photoUrl; ++p) n.photos.push_back(options_.photoUrl(p));
    // Applies to i = 1, 5, 9, 13, 17 and 21, and to 19. The ids come from i, so they do not
    // repeat: i = 5 gives 51 and 52.
    if (i % 4 == 1 || i == 19) n.attachments = {attachment(i * 10 + 1, "本学期课程表.pdf"), attachment(i * 10 + 2, "寒假安全须知.docx")};
    if (n.school) {
      n.creator = kStaff;
      n.wholeSchool = i % 2 == 0;
      // sees depends on these values: type 1 goes with wholeSchool, and type 2 reaches the
      // teachers and staff.
      n.noticeType = n.wholeSchool ? 1 : 2;
      n.scopeInfo = n.wholeSchool ? "全校" : "全体教职工";
      // Among school notices, i % 6 == 2 picks 2, 8, 14 and 20, which are exactly the whole-school
      // ones. The staff notices get the short text.
      n.content = i % 6 == 2 ? std::string(kLongText) : "学校通知 " + std::to_string(n.id) + "：请查看附件。";
      n.needConfirm = true;
      n.viewedBy.insert(kParentLi);
    } else {
      n.creator = kTeacher;
      // Even i goes to both classes; odd i alternates between them, so i = 1 goes to 301 and i = 3
      // to 302.
      n.classIds = i % 2 == 0 ? std::vector<int64_t>{301, 302} : std::vector<int64_t>{i % 4 == 1 ? 301 : 302};
      // Long texts fold; one of them also carries nine photos and attachments.
      n.content = i % 5 == 0 || i == 19 ? std::string(kLongText) + "\n" + kLongText
                                        : "班级通知 " + std::to_string(n.id) + "：明天带好美术用品。";
      // Class notices have i % 3 equal to 0 or 1, so i = 3 asks for confirmation and i = 4 does
      // not.
      n.needConfirm = i % 3 != 1;
      // Reached for i = 3, 10 and 24, since 17 is a school notice. Notice i = 10 asks for no
      // confirmation, so stateFor still gives 0 for it.
      if (i % 7 == 3) n.confirmedBy.insert(kParentOfTeacher);
      n.viewedBy.insert(kParentLi);
    }
    notices_.push_back(std::move(n));
  }
  // The last notice is the newest, so new creation times continue from here.
  clock_ = notices_.back().createTime;
}

// Changes clock_, so mutex_ must be held.
int64_t NoticesService::nextCreationTime() {
  // Now, as a real server stamps what it is sent, and always after everything before it, so
  // that the newest stays first even when the clock is behind the demo data.
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Times must strictly increase because a page cursor is nothing but a creation time: of two
  // notices with the same time, the second would be lost at a page break. With clock_ at 1000, a
  // clock reading of 990 gives 1001 and one of 1500 gives 1500.
  clock_ = std::max(clock_ + 1, now);
  return clock_;
}

int32_t NoticesService::roleOf(int64_t userId) const {
  const DemoData::User* user = server_.data().user(userId);
  // -1 matches no role tested in this class, so an unknown user gets none of the rights tied to a
  // role.
  return user ? user->role : -1;
}

std::set<int64_t> NoticesService::classesOf(int64_t userId) const {
  const DemoData::User* user = server_.data().user(userId);
  if (!user) return {};
  std::set<int64_t> classes(user->classIds.begin(), user->classIds.end());
  // Graduated classes take no new notices.
  for (auto it = classes.begin(); it != classes.end();) {
    auto info = server_.data().classInfo(*it, false);
    // erase returns the iterator after the removed one, which is why the loop header does not
    // advance. A class without info is kept.
    it = info && info->isGraduate() ? classes.erase(it) : std::next(it);
  }
  return classes;
}

// The order of the tests matters. Authors see their own notices whatever their role, and unknown
// users and visitors are turned away before the whole-school test, which would otherwise let them
// in.
bool NoticesService::sees(const Notice& n, int64_t userId) const {
  if (n.creator == userId) return true;
  const int32_t role = roleOf(userId);
  if (role < 0 || role == 7) return false;
  if (n.school) {
    // Named receivers, the whole school, the staff types and class members are alternatives:
    // matching one is enough.
    if (n.receivers.count(userId)) return true;
    if (n.wholeSchool) return true;
    // Addressed to the staff: the teachers and staff of the school.
    if (n.noticeType == 2 || n.noticeType == 4) {
      if (role == 1 || role == 3) return true;
    }
    const std::set<int64_t> mine = classesOf(userId);
    return std::any_of(n.classIds.begin(), n.classIds.end(), [&mine](int64_t c) { return mine.count(c) > 0; });
  }
  if (role == 1) return false;  // another teacher's class notices are his
  // Only classes that have not graduated count, so a class notice disappears for families whose
  // one addressed class has graduated.
  const std::set<int64_t> mine = classesOf(userId);
  return std::any_of(n.classIds.begin(), n.classIds.end(), [&mine](int64_t c) { return mine.count(c) > 0; });
}

// Gives 3 for the author, 0 when nothing is asked of the user, 1 while a confirmation is due and 2
// once it is given. Role 2 is not asked to confirm. State 1 is what the unchecked filter and count
// look for.
int32_t NoticesService::stateFor(const Notice& n, int64_t userId) const {
  if (n.creator == userId) return 3;
  if (!n.needConfirm || roleOf(userId) == 2) return 0;
  return n.confirmedBy.count(userId) ? 2 : 1;
}

// Builds the notice as userId sees it. Exactly one of the two feeds is set, matching the type, so
// a caller that has filtered by kind can take its feed without a null check.
std::shared_ptr<QKLUnifiedNotice> NoticesService::wire(const Notice& n, int64_t userId) const {
  auto notice = std::make_shared<QKLUnifiedNotice>();
  // Empty lists become null here, and the setters below are then skipped, so the field stays unset
  // instead of carrying an empty list.
  auto photos = n.photos.empty() ? nullptr : listOf(n.photos);
  auto attachments = n.attachments.empty() ? nullptr : listOf(n.attachments);
  if (n.school) {
    auto feed = std::make_shared<QKLSchoolNoticeFeed>();
    feed->setNoticeId(n.id);
    feed->setCreator(server_.userInfo(n.creator));
    feed->setContent(n.content);
    feed->setCreateTime(n.createTime);
    if (photos) feed->setPhotoURLs(photos);
    feed->setState(stateFor(n, userId));
    feed->setNoticeType(n.noticeType);
    // Only the author is told the scope of a school notice.
    if (n.creator == userId) feed->setScopeInfo(n.scopeInfo);
    if (attachments) feed->setAttachmentList(attachments);
    notice->setType(2);
    notice->setSchoolNotice(feed);
  } else {
    auto feed = std::make_shared<QKLNoticeFeed>();
    feed->setNoticeId(n.id);
    feed->setCreator(server_.userInfo(n.creator));
    feed->setContent(n.content);
    std::vector<std::shared_ptr<QKLClassInfo>> classes;
    for (int64_t id : n.classIds) {
      // A class the demo data does not know is left out of the list.
      if (auto info = server_.data().classInfo(id, false)) classes.push_back(info);
    }
    feed->setClassInfos(listOf(std::move(classes)));
    feed->setCreateTime(n.createTime);
    if (photos) feed->setPhotoURLs(photos);
    feed->setState(stateFor(n, userId));
    if (attachments) feed->setAttachmentList(attachments);
    notice->setType(1);
    notice->setClassNotice(feed);
  }
  return notice;
}

// The kind must match as well as the id, so a class request cannot reach a school notice. The
// pointer leads into notices_ and is good only until the vector changes or the lock is released.
NoticesService::Notice* NoticesService::find(int64_t id, bool school) {
  for (Notice& n : notices_) {
    if (n.id == id && n.school == school) return &n;
  }
  return nullptr;
}

// Status 1 hides the notices until openService is called for the user, 2 shows them with a renewal
// tip, and 0 shows them plainly. Reads opened_, so mutex_ must be held.
int32_t NoticesService::privilegeOf(int64_t userId) const {
  if (userId == kParentOfTeacher) return 2;
  if (userId == kParentLi && !opened_.count(userId)) return 1;
  return 0;
}

// A template because the three list replies are separate types that share these setters.
template <class Reply>
void NoticesService::fillService(Reply& reply, int32_t status, int64_t userId) const {
  reply.setPrivilegeStatus(status);
  if (userId == kParentLi) reply.setBuyUrl(options_.webBase + "/buy.html?service=base");
  if (status == 2) {
    auto tip = std::make_shared<QKLTip>();
    tip->setContent(std::string("澜汀卡服务将于下月到期，点此续费"));
    tip->setUrl(options_.webBase + "/bridge.html?renew=base");
    reply.setTip(tip);
  }
}

// Shared by the three lists: walks from the newest notice back, collects what the query lets
// through and cuts it to one page. The returned pointers lead into notices_, so the caller must
// keep mutex_ until it has built its reply.
NoticesService::Page NoticesService::pageOf(const PageQuery& query, int64_t userId) const {
  Page page;
  std::vector<const Notice*> candidates;
  for (auto it = notices_.rbegin(); it != notices_.rend(); ++it) {
    if (query.school && *query.school != it->school) continue;
    if (!sees(*it, userId)) continue;
    if (query.onlyMine && it->creator != userId) continue;
    const int32_t state = stateFor(*it, userId);
    // Counted before the unchecked filter and the cursor, so the number covers the whole list and
    // not just the rest of it. It comes after the onlyMine filter, whose notices have state 3, so
    // that list counts 0.
    if (state == 1) ++page.unchecked;
    if (query.onlyUnchecked && state != 1) continue;
    // Each kind is compared with its own cursor. The notice at the cursor was already handed out,
    // hence >=: with a cursor of 500, 500 is skipped and 499 kept.
    if (it->createTime >= (it->school ? query.schoolBefore : query.classBefore)) continue;
    candidates.push_back(&*it);
  }
  // Status 1 gets an empty page, with hasMore and the unchecked count cleared below, so the reply
  // does not hint at hidden notices.
  const size_t count = query.status == 1 ? 0 : std::min<size_t>(candidates.size(), kPageSize);
  page.notices.assign(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count));
  page.hasMore = query.status != 1 && candidates.size() > count;
  if (query.status == 1) page.unchecked = 0;
  return page;
}

namespace {

// A kind's cursor: the creation time of the last notice of that kind handed out.
int64_t before(const std::shared_ptr<QKLCommonPageContext>& cursor) {
  // Without a cursor the limit is the largest time there is, so the first page starts at the
  // newest notice.
  return cursor && cursor->timeStampIsSet() ? cursor->timeStamp() : INT64_MAX;
}

std::shared_ptr<QKLCommonPageContext> cursorAt(int64_t createTime) {
  auto cursor = std::make_shared<QKLCommonPageContext>();
  cursor->setTimeStamp(createTime);
  return cursor;
}

}  // namespace

// Mixes both kinds in one list by creation time, yet keeps a cursor for each kind, so the next
// request can continue both.
MessageServer::ServiceReply NoticesService::list(const QKLGetNoticeListByAPPReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  auto reply = std::make_shared<QKLGetNoticeListByAPPRsp>();
  PageQuery query;
  query.status = privilegeOf(userId);
  fillService(*reply, query.status, userId);
  const auto& context = request.context();
  query.classBefore = before(context ? context->noticeContext() : nullptr);
  query.schoolBefore = before(context ? context->schoolNoticeContext() : nullptr);
  query.onlyUnchecked = request.isMyUnchecked();
  const Page page = pageOf(query, userId);
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLUnifiedNotice>>>();
  auto next = std::make_shared<QKLNoticePageContext>();
  // Starts from the cursors of the request. If this page holds only class notices, the school
  // cursor must survive; left out, the next page would begin again with the newest school notices.
  if (context && context->noticeContext()) next->setNoticeContext(context->noticeContext());
  if (context && context->schoolNoticeContext()) next->setSchoolNoticeContext(context->schoolNoticeContext());
  for (const Notice* n : page.notices) {
    list->push_back(wire(*n, userId));
    if (n->school) {
      // Overwritten on each pass; as the page runs from new to old, the oldest notice of the kind
      // remains as the cursor.
      next->setSchoolNoticeContext(cursorAt(n->createTime));
    } else {
      next->setNoticeContext(cursorAt(n->createTime));
    }
  }
  reply->setNoticeList(list);
  reply->setHasMore(page.hasMore);
  reply->setContext(next);
  reply->setUncheckCount(page.unchecked);
  return {0, "", reply};
}

MessageServer::ServiceReply NoticesService::schoolPage(const QKLGetSchoolNoticeByPageReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  auto reply = std::make_shared<QKLGetSchoolNoticeByPageRsp>();
  PageQuery query;
  query.school = true;
  query.status = privilegeOf(userId);
  fillService(*reply, query.status, userId);
  query.schoolBefore = before(request.context());
  query.onlyUnchecked = request.isMyUnchecked();
  query.onlyMine = request.isMyself();
  const Page page = pageOf(query, userId);
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLSchoolNoticeFeed>>>();
  // query.school is true, so each notice on the page has a school feed.
  for (const Notice* n : page.notices) list->push_back(wire(*n, userId)->schoolNotice());
  reply->setNoticeList(list);
  reply->setHasMore(page.hasMore);
  // An empty page hands back the request's own context, so asking again continues from the same
  // place instead of from the start.
  reply->setContext(page.notices.empty() ? request.context() : cursorAt(page.notices.back()->createTime));
  reply->setUncheckCount(page.unchecked);
  return {0, "", reply};
}

MessageServer::ServiceReply NoticesService::classPage(const QKLGetNoticeFeedReq& request, int64_t userId) {
  if (request.insteadOfUserId() != 0) return refused("不能代替他人查看");
  std::lock_guard lock(mutex_);
  auto reply = std::make_shared<QKLGetNoticeFeedRsp>();
  PageQuery query;
  // Set to false, not left empty: an empty value would let both kinds through, and classNotice()
  // would be null for the school ones.
  query.school = false;
  query.status = privilegeOf(userId);
  fillService(*reply, query.status, userId);
  query.classBefore = before(request.context());
  query.onlyUnchecked = request.isMyUnchecked();
  query.onlyMine = request.isMyself();
  const Page page = pageOf(query, userId);
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLNoticeFeed>>>();
  for (const Notice* n : page.notices) list->push_back(wire(*n, userId)->classNotice());
  reply->setFeeds(list);
  reply->setHasMore(page.hasMore);
  reply->setContext(page.notices.empty() ? request.context() : cursorAt(page.notices.back()->createTime));
  reply->setUncheckCount(page.unchecked);
  return {0, "", reply};
}

MessageServer::ServiceReply NoticesService::confirm(int64_t id, bool school, int64_t userId) {
  std::lock_guard lock(mutex_);
  Notice* n = find(id, school);
  if (!n || !sees(*n, userId)) return refused("通知不存在或已被删除");
  // A user who has already confirmed passes, so a repeated request succeeds and changes nothing.
  // The author (state 3) and users who are asked nothing (state 0) are refused.
  if (stateFor(*n, userId) != 1 && !n->confirmedBy.count(userId)) return refused("该通知无需确认");
  n->confirmedBy.insert(userId);
  // Confirming counts as viewing, which the feedback methods show.
  n->viewedBy.insert(userId);
  if (school) {
    auto reply = std::make_shared<QKLConfirmSchoolNoticeRsp>();
    reply->setNoticeId(id);
    return {0, "", reply};
  }
  return {0, "", std::make_shared<QKLPostOAActionRsp>()};
}

MessageServer::ServiceReply NoticesService::remove(int64_t id, bool school, int64_t userId) {
  std::lock_guard lock(mutex_);
  Notice* n = find(id, school);
  if (!n) return refused("通知不存在或已被删除");
  if (n->creator != userId) return refused("只能删除自己发布的通知");
  // find gives a pointer, and its distance from the start of the vector is the index to erase. n
  // must not be used after this, so the replies below take the id from the parameter.
  notices_.erase(notices_.begin() + (n - notices_.data()));
  if (school) {
    auto reply = std::make_shared<QKLDelSchoolNoticeRsp>();
    reply->setNoticeId(id);
    return {0, "", reply};
  }
  auto reply = std::make_shared<QKLDelNoticeRsp>();
  reply->setNoticeId(id);
  return {0, "", reply};
}

// Reports per pupil of one class whether the notice was viewed and confirmed. Only the author may
// ask, and only about a class the notice was sent to.
MessageServer::ServiceReply NoticesService::classFeedback(const QKLGetNoticeCheckFeedbackReq& request, int64_t userId) {
  if (request.insteadOfUserId() != 0) return refused("不能代替他人查看");
  std::lock_guard lock(mutex_);
  Notice* n = find(request.noticeId(), false);
  if (!n || n->creator != userId) return refused("只有发布者可以查看通知的确认情况");
  if (std::find(n->classIds.begin(), n->classIds.end(), request.classId()) == n->classIds.end()) {
    return refused("该班级不在通知的发送范围内");
  }
  auto feedback = std::make_shared<std::vector<std::shared_ptr<QKLNoticeFeedback>>>();
  auto info = server_.data().classInfo(request.classId(), true);
  if (info && info->students()) {
    for (const auto& student : *info->students()) {
      // A pupil counts as confirmed when one of the users that follow him confirmed.
      bool finished = false;
      bool viewed = false;
      // The braces around 20021 give it the type of the constants; a plain int would keep the
      // compiler from deducing one type for the list.
      for (int64_t user : {kParentOfTeacher, kParentLi, int64_t{20021}}) {
        const DemoData::User* u = server_.data().user(user);
        if (!u || std::find(u->pupilIds.begin(), u->pupilIds.end(), student->studentId()) == u->pupilIds.end()) continue;
        finished = finished || n->confirmedBy.count(user) > 0;
        // One follower is enough for the pupil: if one of two parents confirmed, the pupil is both
        // finished and viewed.
        viewed = viewed || n->viewedBy.count(user) > 0 || n->confirmedBy.count(user) > 0;
      }
      auto item = std::make_shared<QKLNoticeFeedback>();
      item->setFinished(finished);
      item->setStudent(student);
      item->setIsView(viewed);
      feedback->push_back(item);
    }
  }
  auto reply = std::make_shared<QKLGetNoticeCheckFeedbackRsp>();
  reply->setFeedbackList(feedback);
  reply->setNeedFeedback(n->needConfirm);
  return {0, "", reply};
}

// Reports per user instead of per pupil, going through the four listed demo users and leaving out
// those who cannot see the notice.
MessageServer::ServiceReply NoticesService::schoolFeedback(const QKLGetSchoolNoticeFeedBackReq& request,
                                                           int64_t userId) {
  std::lock_guard lock(mutex_);
  Notice* n = find(request.noticeId(), true);
  if (!n || n->creator != userId) return refused("只有发布者可以查看通知的确认情况");
  std::vector<std::string> confirmedNames;
  std::vector<std::string> waiting;
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLSchoolNoticeFeedback>>>();
  for (int64_t user : {kTeacher, kParentOfTeacher, kParentLi, int64_t{20021}}) {
    if (!sees(*n, user)) continue;
    auto info = server_.userInfo(user);
    // A user without a nickname is listed by id, so no entry has a missing name.
    const std::string name = info && info->nickName() ? *info->nickName() : std::to_string(user);
    const bool done = n->confirmedBy.count(user) > 0;
    (done ? confirmedNames : waiting).push_back(name);
    auto item = std::make_shared<QKLSchoolNoticeFeedback>();
    item->setName(name);
    item->setFinished(done);
    item->setIsView(done || n->viewedBy.count(user) > 0);
    list->push_back(item);
  }
  auto reply = std::make_shared<QKLGetSchoolNoticeFeedBackRsp>();
  // A double, so that the divisions below keep their fraction: with one of four users confirmed
  // the rate is 0.25, where whole numbers would give 0.
  const double total = static_cast<double>(list->size());
  // Passed as a copy, because the same names are needed again two lines below.
  reply->setConfirmedUsers(listOf(confirmedNames));
  reply->setNoConfirmedUsers(listOf(waiting));
  reply->setRealConfirmUsers(listOf(confirmedNames));
  // A whole school is too many people to list: its notices answer with the rates alone.
  if (!n->wholeSchool) reply->setFeedBackList(list);
  // Both rates come from the local list, which is filled even when the reply leaves it out. An
  // empty list gives 0 instead of a division by zero.
  reply->setRate(total > 0 ? static_cast<double>(confirmedNames.size()) / total : 0);
  reply->setViewRate(total > 0 ? static_cast<double>(std::count_if(list->begin(), list->end(), [](const auto& f) {
                                   return f->isView();
                                 })) / total
                               : 0);
  reply->setNeedFeedback(n->needConfirm);
  return {0, "", reply};
}

// Returns the message to refuse with, or nullopt when the post is acceptable. Class notices,
// school notices and homework share these rules and need no lock for them.
std::optional<std::string> NoticesService::checkPost(const std::optional<std::string>& content,
                                                     const std::shared_ptr<std::vector<std::string>>& photos) const {
  const bool hasText = content && !content->empty();
  const size_t photoCount = photos ? photos->size() : 0;
  // A post needs text or a photo; one of the two is enough.
  if (!hasText && photoCount == 0) return "请输入内容或添加图片";
  // Measured in UTF-16 units, so a character outside the basic plane, such as most emoji, counts
  // as two.
  if (content && utf16Length(*content) > kMaxCharacters) return "内容不能超过501个字";
  if (photoCount > kMaxPhotos) return "最多只能添加3张图片";
  if (photos) {
    for (const std::string& url : *photos) {
      // Without an isStoredPhoto callback any post with photos is refused.
      if (!options_.isStoredPhoto || !options_.isStoredPhoto(url)) return "图片地址无效";
    }
  }
  return std::nullopt;
}

MessageServer::ServiceReply NoticesService::postClassNotice(const QKLPostNoticeFeedReq& request, int64_t userId) {
  if (request.insteadOfUserId() != 0) return refused("不能代替他人发布");
  if (roleOf(userId) != 1) return refused("只有老师可以发布班级通知");
  if (auto problem = checkPost(request.content(), request.photoURLs())) return refused(*problem);
  const std::set<int64_t> mine = classesOf(userId);
  if (!request.classIds() || request.classIds()->empty()) return refused("请选择班级");
  for (int64_t id : *request.classIds()) {
    // One class outside the teacher's own refuses the whole post, and nothing has been stored by
    // then. Graduated classes are missing from mine, so they are refused here as well.
    if (!mine.count(id)) return refused("只能发送给自己任教的班级");
  }
  std::lock_guard lock(mutex_);
  Notice n;
  n.id = nextId_++;
  n.creator = userId;
  n.content = request.content().value_or("");
  // Taken under the same lock as the push_back below, so that notices_ stays in time order when
  // two posts arrive together.
  n.createTime = nextCreationTime();
  if (request.photoURLs()) n.photos = *request.photoURLs();
  n.classIds = *request.classIds();
  n.needConfirm = request.needCheck();
  notices_.push_back(n);
  auto reply = std::make_shared<QKLPostNoticeFeedRsp>();
  reply->setNoticeFeed(wire(notices_.back(), userId)->classNotice());
  return {0, "", reply};
}

MessageServer::ServiceReply NoticesService::postSchoolNotice(const QKLPostSchoolNoticeReq& request, int64_t userId) {
  if (roleOf(userId) != 3) return refused("只有学校管理员可以发布学校通知");
  if (auto problem = checkPost(request.content(), request.photoURLs())) return refused(*problem);
  // Without a receiverIds callback the set is empty, so a post that names a receiver is refused.
  const std::set<int64_t> allowed = options_.receiverIds ? options_.receiverIds() : std::set<int64_t>{};
  std::set<int64_t> receivers;
  // Both id lists end up in one set, so a person named in both is a receiver once.
  for (const auto& ids : {request.Ids(), request.stuIds()}) {
    if (!ids) continue;
    for (int64_t id : *ids) {
      if (!allowed.count(id)) return refused("接收人不在学校的接收人列表中");
      receivers.insert(id);
    }
  }
  std::vector<int64_t> classIds;
  if (request.classIds()) {
    for (int64_t id : *request.classIds()) {
      if (!server_.data().classInfo(id, false)) return refused("班级不存在");
      classIds.push_back(id);
    }
  }
  // Type 1 goes to the whole school and needs no receivers; the other types need at least one
  // person or class.
  if (receivers.empty() && classIds.empty() && request.noticeType() != 1) return refused("请选择接收人");
  std::lock_guard lock(mutex_);
  Notice n;
  n.school = true;
  n.id = nextId_++;
  n.creator = userId;
  n.content = request.content().value_or("");
  n.createTime = nextCreationTime();
  if (request.photoURLs()) n.photos = *request.photoURLs();
  n.receivers = std::move(receivers);
  n.classIds = std::move(classIds);
  n.noticeType = request.noticeType();
  // Derived from the type, so that the visibility test, the scope text and the feedback agree on
  // what a whole-school notice is.
  n.wholeSchool = n.noticeType == 1;
  n.scopeInfo = n.wholeSchool ? "全校" : "指定人员";
  n.needConfirm = request.needConfirm();
  notices_.push_back(n);
  auto reply = std::make_shared<QKLPostSchoolNoticeRsp>();
  reply->setNotice(wire(notices_.back(), userId)->schoolNotice());
  return {0, "", reply};
}

// Decodes the body into the type that belongs to the name and calls the matching method. It takes
// no lock itself, because the methods it calls do, and a std::mutex cannot be locked twice by one
// thread.
MessageServer::ServiceReply NoticesService::handle(const std::string& name, const std::string& body, int64_t userId) {
  if (name == "GetNoticeListByAPPReq") return list(*MessageServer::decodeRequest<QKLGetNoticeListByAPPReq>(body), userId);
  if (name == "GetSchoolNoticeByPageReq") {
    return schoolPage(*MessageServer::decodeRequest<QKLGetSchoolNoticeByPageReq>(body), userId);
  }
  if (name == "GetNoticeFeedReq") return classPage(*MessageServer::decodeRequest<QKLGetNoticeFeedReq>(body), userId);
  if (name == "ConfirmSchoolNoticeReq") {
    return confirm(MessageServer::decodeRequest<QKLConfirmSchoolNoticeReq>(body)->noticeId(), true, userId);
  }
  if (name == "PostOAActionReq") {
    auto request = MessageServer::decodeRequest<QKLPostOAActionReq>(body);
    // Confirming a class notice is the one action supported; actionId then holds the notice's id.
    if (request->actionType() != 1) return refused("不支持的操作");
    return confirm(request->actionId(), false, userId);
  }
  if (name == "DelNoticeReq") {
    auto request = MessageServer::decodeRequest<QKLDelNoticeReq>(body);
    if (request->insteadOfUserId() != 0) return refused("不能代替他人删除");
    return remove(request->noticeId(), false, userId);
  }
  if (name == "DelSchoolNoticeReq") {
    return remove(MessageServer::decodeRequest<QKLDelSchoolNoticeReq>(body)->noticeId(), true, userId);
  }
  if (name == "GetSystemNoticeReq") {
    auto notice = std::make_shared<QKLSystemNotice>();
    // The demo's one system notice is addressed to the families; everyone else gets id 0, none.
    const int32_t role = roleOf(userId);
    // Title and text are filled in either way; the id alone tells whether the notice is meant for
    // the user.
    notice->setNoticeId(role == 0 || role == 2 ? 1 : 0);
    notice->setTitle(std::string("系统通知"));
    notice->setContent(std::string("本周六凌晨 2:00 至 4:00 系统维护，期间可能无法发送通知，敬请谅解。"));
    auto reply = std::make_shared<QKLGetSystemNoticeRsp>();
    reply->setSystemNotice(notice);
    return {0, "", reply};
  }
  if (name == "GetNoticeCheckFeedbackReq") {
    return classFeedback(*MessageServer::decodeRequest<QKLGetNoticeCheckFeedbackReq>(body), userId);
  }
  if (name == "GetSchoolNoticeFeedBackReq") {
    return schoolFeedback(*MessageServer::decodeRequest<QKLGetSchoolNoticeFeedBackReq>(body), userId);
  }
  if (name == "PostNoticeFeedReq") return postClassNotice(*MessageServer::decodeRequest<QKLPostNoticeFeedReq>(body), userId);
  if (name == "PostSchoolNoticeReq") {
    return postSchoolNotice(*MessageServer::decodeRequest<QKLPostSchoolNoticeReq>(body), userId);
  }
  if (name == "PublishHomeworkReq") return publishHomework(*MessageServer::decodeRequest<QKLPublishHomeworkReq>(body), userId);
  return refused("不支持的请求");
}

// Follows the same checks as postClassNotice, but the result is a homework record kept in
// homework_, so it does not show up in the notice lists.
MessageServer::ServiceReply NoticesService::publishHomework(const QKLPublishHomeworkReq& request, int64_t userId) {
  if (request.insteadOfUserId() != 0) return refused("不能代替他人发布");
  if (roleOf(userId) != 1) return refused("只有老师可以布置作业");
  if (auto problem = checkPost(request.content(), request.photoURLs())) return refused(*problem);
  const std::set<int64_t> mine = classesOf(userId);
  if (!request.classIds() || request.classIds()->empty()) return refused("请选择班级");
  std::vector<std::shared_ptr<QKLClassInfo>> classes;
  for (int64_t id : *request.classIds()) {
    if (!mine.count(id)) return refused("只能布置给自己任教的班级");
    if (auto info = server_.data().classInfo(id, false)) classes.push_back(info);
  }
  auto homework = std::make_shared<QKLHomework>();
  homework->setCreator(server_.userInfo(userId));
  homework->setType(request.needCheck() ? 1 : 0);
  homework->setContent(request.content().value_or(""));
  homework->setClassInfos(listOf(std::move(classes)));
  if (request.photoURLs()) homework->setPhotoURLs(request.photoURLs());
  std::lock_guard lock(mutex_);
  // Homework and posted notices draw their ids from one counter, so a new homework does not share
  // an id with a notice posted here.
  homework->setHomeworkId(nextId_++);
  homework->setCreateTime(nextCreationTime());
  // Called once the id and time are set, and with mutex_ held: a callback that calls a locking
  // method of this object, such as publishedHomework, would block forever.
  if (options_.homeworkPublished) options_.homeworkPublished(*homework, userId);
  homework_.push_back(homework);
  auto reply = std::make_shared<QKLPublishHomeworkRsp>();
  reply->setHomework(homework);
  return {0, "", reply};
}

std::vector<std::shared_ptr<QKLHomework>> NoticesService::publishedHomework() const {
  std::lock_guard lock(mutex_);
  // Copies the list, not the homework: the caller shares the stored objects.
  return homework_;
}

MessageServer::Service NoticesService::asService() {
  // nullopt says that the name is not handled here, which differs from a refusal. The callback
  // holds a pointer to this object, so the service must outlive it.
  return [this](const std::string& name, const std::string& body, int64_t userId) -> std::optional<MessageServer::ServiceReply> {
    if (!serves(name)) return std::nullopt;
    return handle(name, body, userId);
  };
}

// Ends status 1 in privilegeOf, so the next list request of that user shows the notices. It can be
// called again without effect.
void NoticesService::openService(int64_t userId) {
  std::lock_guard lock(mutex_);
  opened_.insert(userId);
}

// Lists the ids of one kind that the user has confirmed, including confirmations set by seed.
// Deleted notices are gone from notices_ and so from the result.
std::set<int64_t> NoticesService::confirmed(int64_t userId, bool school) const {
  std::lock_guard lock(mutex_);
  std::set<int64_t> ids;
  for (const Notice& n : notices_) {
    if (n.school == school && n.confirmedBy.count(userId)) ids.insert(n.id);
  }
  return ids;
}

bool NoticesService::exists(int64_t noticeId, bool school) const {
  std::lock_guard lock(mutex_);
  return std::any_of(notices_.begin(), notices_.end(), [&](const Notice& n) { return n.id == noticeId && n.school == school; });
}

}  // namespace qkl::devserver
