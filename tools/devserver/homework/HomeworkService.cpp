/*
 * Answers homework and homework-review requests of the development server from demo records held
 * in memory. handle() picks a method by request name, and that method checks the user, reads or
 * changes the records and returns a reply, or a refusal with a message for the user. Published
 * homework is kept in plain structs and turned into a new wire record for each reply, while
 * reviews, marks and analyses are kept as wire records, so replies that contain them are copied
 * before the lock is released. The request methods take mutex_ themselves; the lookup helpers
 * find(), review(), markOf() and statusFor() take no lock and rely on the caller holding it.
 */
#include "devserver/homework/HomeworkService.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "DemoData.h"
#include "foundation/Utf16.h"

namespace qkl::devserver {

namespace {

constexpr int64_t kTeacher = 20001;
// Gets the expiring-service tip in list(), and is one of the two parents whose confirmations
// feedback() looks at.
constexpr int64_t kParentOfTeacher = 20002;
// Owner of the seeded reviews and reader of the seeded analyses. statusFor() gives this user state
// 2 by default, and other users state 1.
constexpr int64_t kParentLi = 20011;
constexpr int64_t kNewest = 1765800000;  // the demo analyses, comments and reviews, newest first
// This limit and the next are compared with utf16Length, so they count UTF-16 units: an emoji that
// needs a surrogate pair uses two, and 15 of them fill the 30.
constexpr size_t kMaxAdoptComment = 30;
constexpr size_t kMaxExplainNote = 130;

// A refusal is an ordinary reply with the code kRefused and no payload; successful replies carry
// code 0 and an empty message.
MessageServer::ServiceReply refused(const std::string& message) { return {HomeworkService::kRefused, message, nullptr}; }

// Wraps a list in the shared pointer the wire records expect. The vector is new, but when T is
// itself a shared pointer its elements are still the stored records, so this alone does not detach
// a reply from them.
template <class T>
std::shared_ptr<std::vector<T>> listOf(std::vector<T> items) {
  return std::make_shared<std::vector<T>>(std::move(items));
}

// A reply taken apart from the records it was built from. A reply is encoded after the service's
// lock is let go, while another worker may change those records (an adoption, an appeal, an
// analysis read): one that shares them must be copied, whole, while the lock is still held.
template <class T>
MessageServer::ServiceReply copiedUnderLock(const std::shared_ptr<T>& reply) {
  // Copying T directly would copy just its shared pointers and leave the nested lists and marks
  // shared. Encoding and decoding builds new objects at every level.
  auto copy = std::make_shared<T>();
  copy->decode(reply->encode());
  return {0, "", copy};
}

// The state decides what a mark can be used for: paper() and paperFeedback() accept state 2,
// answerFeedback() accepts state 1, and the seeded marks of state 4 carry audio and those of state
// 5 carry text.
std::shared_ptr<ZQCheckMark> makeMark(int64_t id, int16_t state, double x, double y) {
  auto mark = std::make_shared<ZQCheckMark>();
  mark->setMarkId(id);
  mark->setSeqId(id);
  auto point = std::make_shared<ZQPoint>();
  point->setX(x);
  point->setY(y);
  mark->setPosition(point);
  mark->setState(state);
  mark->setIsFeedback(0);
  return mark;
}

std::shared_ptr<ZQReason> makeReason(int32_t id, std::string content) {
  auto reason = std::make_shared<ZQReason>();
  reason->setReasonId(id);
  reason->setContent(std::move(content));
  return reason;
}

// Code points outside the surrogate range, a close enough count of what a user sees as characters
// for a server-side limit.
size_t characterCountOf(const std::string& text) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts one per
  // code point. A Chinese character of three bytes adds 1. The count means something only for
  // valid UTF-8, which submit() checks first.
  size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

// Seeding needs no lock because no other thread can have the object yet. It calls
// options_.paperUrl when that is set, so the function must already work at this point.
HomeworkService::HomeworkService(const MessageServer& server, Options options)
    : server_(server), options_(std::move(options)) {
  seed();
  seedReviews();
}

void HomeworkService::seed() {
  const char* const kTexts[] = {
      "语文：背诵《静夜思》，明天课上抽查。",
      "数学：完成练习册第 12 页第 1 到 5 题，家长检查后签字。",
      "英语：听录音跟读第三单元课文三遍，请家长确认。",
      "语文：预习第七课，圈出生字并组词，详见 https://127.0.0.1:8444/bridge.html 。",
  };
  // The demo homework are half a day apart, the newest an hour before the server started: the
  // list's dates have no year, so homework of another year would read as this year's.
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Builds homework 514 down to 501, newest first, an order list() relies on for paging. For
  // example i = 4 gives id 510 of type 1 for class 301, created 49 hours before the start, without
  // photos and already confirmed by kParentLi.
  for (int i = 0; i < 14; ++i) {
    Homework h;
    h.id = 500 + (14 - i);
    h.creator = kTeacher;
    // Type 1 asks parents for a confirmation and type 0 does not; every third homework is of type
    // 0.
    h.type = i % 3 == 2 ? 0 : 1;
    h.content = kTexts[i % 4];
    h.createTime = now - 3600 - 43200LL * i;
    // Every third homework goes to both classes, starting with the first; the others go to 301 for
    // an even i and to 302 for an odd one.
    h.classIds = i % 3 == 0 ? std::vector<int64_t>{301, 302} : std::vector<int64_t>{i % 2 == 0 ? 301 : 302};
    if (i % 4 == 1 && options_.paperUrl) h.photos = {options_.paperUrl(0), options_.paperUrl(1)};
    if (i % 5 == 4) h.confirmedBy.insert(kParentLi);
    h.viewedBy.insert(kParentLi);
    homeworks_.push_back(std::move(h));
  }
}

void HomeworkService::seedReviews() {
  // refuse() accepts a reason only if it equals one of these texts exactly, and detail() sends the
  // same list to the client.
  refuseReasons_ = {"批改有误", "批改不够详细", "老师态度不好"};
  const char* const kSubjects[] = {"语文", "数学", "英语"};
  for (int i = 0; i < 3; ++i) {
    auto s = std::make_shared<ZQSubjectInfo>();
    s->setSubjectId(i + 1);
    s->setName(std::string(kSubjects[i]));
    subjects_.push_back(s);
  }
  const char* const kWeeks[] = {"第50周学情分析：计算准确率明显提高", "第49周学情分析：应用题审题需加强",
                                "第48周学情分析：生字书写工整"};
  for (int i = 0; i < 3; ++i) {
    // Analyses 610, 609 and 608 lie one week apart. Only the newest starts unread; analysis()
    // marks it read once it has been opened.
    auto analysis = std::make_shared<ZQLearningAnalysis>();
    analysis->setAnalysisId(610 - i);
    analysis->setTitle(std::string(kWeeks[i]));
    analysis->setCreateTime(kNewest - 7 * 86400LL * i);
    analysis->setHasRead(i != 0);
    analyses_.push_back(analysis);
  }
  auto subject = [](int64_t id, const char* name) {
    auto s = std::make_shared<ZQSubjectInfo>();
    s->setSubjectId(id);
    s->setName(std::string(name));
    return s;
  };
  auto teacher = std::make_shared<ZQTeacherInfo>();
  teacher->setTeacherId(7001);
  teacher->setName(std::string("刘老师"));
  teacher->setSchoolName(std::string("实验小学"));
  teacher->setTeachingAge(8);
  teacher->setGender(2);
  teacher->setTeachMajor(std::string("小学数学"));
  teacher->setCreditPoint(96);
  teacher->setQuestionCount(1280);
  teacher->setCheckCount(3562);
  teacher->setIntroduction(std::string("师范大学数学系毕业，在实验小学任教八年，带过三届毕业班，擅长培养孩子的审题习惯和计算能力。"));
  // The same record is attached to the reviewed homework below and returned by tutor(), so a
  // change to it would show in both.
  tutor_ = teacher;
  const char* const kComments[][3] = {
      {"王妈妈", "三年级二班 王小明家长", "批改很仔细，每道错题都有讲解，孩子愿意听。"},
      {"陈爸爸", "三年级一班 陈一一家长", "语音讲解很清楚，孩子的应用题进步很大。"},
  };
  for (int i = 0; i < 2; ++i) {
    auto creator = std::make_shared<ZQStudentInfo>();
    creator->setName(std::string(kComments[i][0]));
    creator->setRemark(std::string(kComments[i][1]));
    auto comment = std::make_shared<ZQComment>();
    comment->setCreator(creator);
    comment->setContent(std::string(kComments[i][2]));
    comment->setCreateTime(kNewest - 86400LL * (i + 2));
    tutorComments_.push_back(comment);
  }
  // Always sets a mark list, which markOf() dereferences without a check. The index both picks the
  // image and, plus one, becomes the page number.
  auto paperOf = [this](int64_t id, int index, std::vector<std::shared_ptr<ZQCheckMark>> marks) {
    auto paper = std::make_shared<ZQPaper>();
    paper->setPaperId(id);
    paper->setSeq(index + 1);
    paper->setImageURL(options_.paperUrl ? options_.paperUrl(index) : std::string());
    paper->setWidth(600);
    paper->setHeight(800);
    paper->setMarkList(listOf(std::move(marks)));
    return paper;
  };
  // One review for each situation: 2 waits for the parent's decision, 4 is adopted, 5 is refused
  // and 0 is submitted but not yet reviewed. They become homework 900 to 903 in this order.
  const int32_t states[] = {2, 4, 5, 0};
  for (int i = 0; i < 4; ++i) {
    Review review;
    review.owner = kParentLi;
    auto homework = std::make_shared<ZQHomework>();
    homework->setHomeworkId(900 + i);
    homework->setSubject(subject(i % 2 ? 2 : 1, i % 2 ? "数学" : "语文"));
    homework->setState(states[i]);
    homework->setCreateTime(kNewest - 86400LL * i);
    homework->setMemo(std::string("请老师重点看一下应用题"));
    // A homework in state 0 has no result yet, so it gets no teacher, counts or level here and no
    // papers below.
    if (states[i] != 0) {
      homework->setTeacher(teacher);
      homework->setRightCount(8);
      homework->setWrongCount(2);
      homework->setRightRatio(std::string("80%"));
      homework->setLevel(std::string("良好"));
      homework->setComment(std::string("整体完成得不错，计算要细心。"));
    }
    std::vector<std::string> photos;
    // Testing paperUrl in the loop condition leaves the photo list empty when no function was
    // given, instead of calling an unset one.
    for (int p = 0; p < 2 && options_.paperUrl; ++p) photos.push_back(options_.paperUrl(p));
    homework->setPhotoList(listOf(photos));
    review.homework = homework;
    if (states[i] != 0) {
      // Gives each review its own block of 100 mark ids, because markOf() finds a mark by id
      // alone. Review 900 uses 9001 to 9005 and 9011, and review 901 starts at 9101.
      const int64_t base = 9000 + 100LL * i;
      auto voice = makeMark(base + 4, 4, 0.7, 0.2);
      voice->setAudioURL(options_.voiceUrl);
      auto text = makeMark(base + 5, 5, 0.3, 0.8);
      text->setContent(std::string("这一题的单位写错了，应该是厘米。"));
      auto explained = makeMark(base + 2, 2, 0.6, 0.55);
      auto complaint = makeMark(base + 3, 3, 0.2, 0.6);
      review.papers.push_back(paperOf(base + 1, 0, {makeMark(base + 1, 1, 0.25, 0.2), explained, voice}));
      review.papers.push_back(paperOf(base + 11, 1, {makeMark(base + 11, 1, 0.5, 0.3), text, complaint}));
      // Keyed by the id of the state 2 mark, 9002 for the first review. paper() offers these
      // reasons and paperFeedback() accepts only their ids.
      explainReasons_[explained->markId()] = {makeReason(1, "讲解看不懂"), makeReason(2, "讲解有错误"),
                                              makeReason(3, "希望讲得更详细")};
    }
    reviews_.push_back(std::move(review));
  }
}

// Returns -1 for a user the demo data does not know, which callers have to treat as no role at
// all.
int32_t HomeworkService::roleOf(int64_t userId) const {
  const DemoData::User* user = server_.data().user(userId);
  return user ? user->role : -1;
}

std::set<int64_t> HomeworkService::classesOf(int64_t userId) const {
  const DemoData::User* user = server_.data().user(userId);
  if (!user) return {};
  return std::set<int64_t>(user->classIds.begin(), user->classIds.end());
}

// A creator sees their own homework whatever their role. Roles 1 and 7 and unknown users see
// nothing else; the remaining roles see homework given to at least one of their classes, so a user
// in 302 sees one sent to 301 and 302.
bool HomeworkService::sees(const Homework& h, int64_t userId) const {
  if (h.creator == userId) return true;
  const int32_t role = roleOf(userId);
  if (role < 0 || role == 7 || role == 1) return false;
  const std::set<int64_t> mine = classesOf(userId);
  return std::any_of(h.classIds.begin(), h.classIds.end(), [&mine](int64_t c) { return mine.count(c) > 0; });
}

// The state depends on who asks: 3 for the creator, 0 when this user has nothing to confirm, 1 for
// a confirmation still open and 2 for one given. The creator is tested first, so a parent who
// created the homework gets 3 and is never asked to confirm it.
int32_t HomeworkService::stateFor(const Homework& h, int64_t userId) const {
  if (h.creator == userId) return 3;
  if (h.type != 1 || roleOf(userId) != 0) return 0;
  return h.confirmedBy.count(userId) ? 2 : 1;
}

// Builds a new record on every call, filled in for this user. This is why list() can return its
// page without copiedUnderLock().
std::shared_ptr<QKLHomework> HomeworkService::wire(const Homework& h, int64_t userId) const {
  auto homework = std::make_shared<QKLHomework>();
  homework->setHomeworkId(h.id);
  homework->setCreator(server_.userInfo(h.creator));
  homework->setType(h.type);
  homework->setContent(h.content);
  std::vector<std::shared_ptr<QKLClassInfo>> classes;
  for (int64_t id : h.classIds) {
    // A class id without class information is dropped from the reply rather than sent as a null
    // entry.
    if (auto info = server_.data().classInfo(id, false)) classes.push_back(info);
  }
  homework->setClassInfos(listOf(std::move(classes)));
  homework->setCreateTime(h.createTime);
  if (!h.photos.empty()) homework->setPhotoURLs(listOf(h.photos));
  homework->setState(stateFor(h, userId));
  // Homework whose id is divisible by 4 shows an attachment, among the seeded ones 504, 508 and
  // 512. The attachment id is ten times the homework id, so 512 gives 5120.
  if (h.id % 4 == 0) {
    auto attachment = std::make_shared<QKLAttachment>();
    attachment->setAttachmentId(h.id * 10);
    const std::string name = "练习题.pdf";
    const std::string page =
        options_.webBase + "/attachment.html?id=" + std::to_string(h.id * 10) + "&name=" + queryValue(name);
    attachment->setName(name);
    attachment->setWebUrl(page);
    attachment->setOriginUrl(page);
    homework->setAttachmentList(listOf(std::vector<std::shared_ptr<QKLAttachment>>{attachment}));
  }
  return homework;
}

// The pointer points into homeworks_, so it is valid only while mutex_ is held and until the next
// insertion or removal.
HomeworkService::Homework* HomeworkService::find(int64_t id) {
  for (auto& h : homeworks_) {
    if (h.id == id) return &h;
  }
  return nullptr;
}

MessageServer::ServiceReply HomeworkService::list(const QKLGetHomeworkListReq& request, int64_t userId) {
  if (request.insteadOfUserId() != 0) return refused("不能代替他人查看作业");
  const int32_t role = roleOf(userId);
  if (role < 0 || role == 7) return refused("没有可查看的作业");
  // An unset class id or 0 means homework of every class the user can see.
  const int64_t classId = request.classIdIsSet() ? request.classId() : 0;
  if (classId > 0 && !classesOf(userId).count(classId)) return refused("只能查看自己班级的作业");
  auto reply = std::make_shared<QKLGetHomeworkListRsp>();
  reply->setHasMore(false);
  // The cursor is the creation time of the last homework the client received; 0 asks for the first
  // page.
  const int64_t before = request.context() && request.context()->timeStampIsSet() ? request.context()->timeStamp() : 0;
  std::lock_guard lock(mutex_);
  if (role == 2 && !opened_.count(userId)) {
    // Pupils have not opened the paid service until a (demo) purchase: the list is withheld.
    reply->setHomeworkList(listOf(std::vector<std::shared_ptr<QKLHomework>>{}));
    reply->setPrivilegeStatus(1);
    reply->setBuyUrl(options_.webBase + "/buy.html?service=base");
    return {0, "", reply};
  }
  std::vector<std::shared_ptr<QKLHomework>> page;
  int64_t unchecked = 0;
  bool more = false;
  for (const Homework& h : homeworks_) {
    if (!sees(h, userId)) continue;
    if (classId > 0 && std::find(h.classIds.begin(), h.classIds.end(), classId) == h.classIds.end()) continue;
    const int32_t state = stateFor(h, userId);
    // Counted before the unchecked, cursor and page-size tests, so each page reports the total for
    // the chosen class rather than the number on that page.
    if (state == 1) ++unchecked;
    if (request.isMyUnchecked() && state != 1) continue;
    // Strictly older than the cursor, so the homework that ended the previous page is not sent
    // again.
    if (before > 0 && h.createTime >= before) continue;
    if (static_cast<int>(page.size()) == kPageSize) {
      more = true;
      // Goes on instead of leaving the loop, because the homework after a full page still has to
      // be counted as unchecked.
      continue;
    }
    page.push_back(wire(h, userId));
  }
  if (!page.empty()) {
    auto context = std::make_shared<QKLCommonPageContext>();
    // The list runs from newest to oldest, so the last entry holds the oldest time on the page and
    // serves as the next cursor. An empty page sends no context.
    context->setTimeStamp(page.back()->createTime());
    reply->setContext(context);
  }
  reply->setHomeworkList(listOf(std::move(page)));
  reply->setHasMore(more);
  reply->setUncheckCount(static_cast<int32_t>(unchecked));
  if (role == 1) reply->setPublishHomeworkNotice(std::string("您已经两天没有布置作业了，点此布置新作业"));
  if (userId == kParentOfTeacher) {
    auto tip = std::make_shared<QKLTip>();
    tip->setContent(std::string("澜汀卡服务将于 7 天后到期，点此续费"));
    tip->setUrl(options_.webBase + "/bridge.html?renew=homework");
    reply->setTip(tip);
    reply->setPrivilegeStatus(2);
  }
  return {0, "", reply};
}

// Keeps a copy of a newly published homework and writes the id it was given back into the caller's
// record.
void HomeworkService::addPublished(QKLHomework& homework, int64_t creator) {
  Homework h;
  h.creator = creator;
  h.type = homework.type();
  h.content = homework.content().value_or("");
  h.createTime = homework.createTime();
  if (homework.classInfos()) {
    for (const auto& info : *homework.classInfos()) {
      if (info) h.classIds.push_back(info->classId());
    }
  }
  if (homework.photoURLs()) h.photos = *homework.photoURLs();
  std::lock_guard lock(mutex_);
  int64_t top = 0;
  // The new id is one above the highest kept, so with the seeded 501 to 514 the first published
  // homework becomes 515.
  for (const Homework& kept : homeworks_) top = std::max(top, kept.id);
  h.id = top + 1;
  homework.setHomeworkId(h.id);
  // Goes to the front to keep the newest-first order that the cursor in list() depends on.
  homeworks_.insert(homeworks_.begin(), std::move(h));
}

MessageServer::ServiceReply HomeworkService::confirm(int64_t id, int64_t userId) {
  std::lock_guard lock(mutex_);
  Homework* h = find(id);
  // Homework the user may not see gets the same answer as homework that does not exist.
  if (!h || !sees(*h, userId)) return refused("作业不存在");
  if (roleOf(userId) != 0 || h->creator == userId) return refused("只有家长可以确认作业");
  if (h->type != 1) return refused("这份作业不需要确认");
  // confirmedBy is a set, so confirming twice succeeds and changes nothing.
  h->confirmedBy.insert(userId);
  return {0, "", std::make_shared<QKLPostOAActionRsp>()};
}

MessageServer::ServiceReply HomeworkService::remove(const QKLDelHomeworkReq& request, int64_t userId) {
  if (request.insteadOfUserId() != 0) return refused("不能代替他人删除");
  std::lock_guard lock(mutex_);
  auto it = std::find_if(homeworks_.begin(), homeworks_.end(), [&](const Homework& h) { return h.id == request.homeworkId(); });
  if (it == homeworks_.end()) return refused("作业不存在");
  if (it->creator != userId) return refused("只能删除自己布置的作业");
  homeworks_.erase(it);
  auto reply = std::make_shared<QKLDelHomeworkRsp>();
  // Takes the id from the request, since the iterator is no longer valid after the erase.
  reply->setHomeworkId(request.homeworkId());
  return {0, "", reply};
}

// Shows the creator, student by student, whether a parent has seen and confirmed the homework in
// one of its classes.
MessageServer::ServiceReply HomeworkService::feedback(const QKLGetHomeworkCheckFeedbackReq& request, int64_t userId) {
  if (request.insteadOfUserId() != 0) return refused("不能代替他人查看");
  std::lock_guard lock(mutex_);
  Homework* h = find(request.homeworkId());
  if (!h || h->creator != userId) return refused("只有作业的布置者可以查看完成情况");
  if (std::find(h->classIds.begin(), h->classIds.end(), request.classId()) == h->classIds.end()) {
    return refused("这份作业没有发给该班级");
  }
  std::vector<std::shared_ptr<QKLHomeworkFeedback>> list;
  auto info = server_.data().classInfo(request.classId(), true);
  if (info && info->students()) {
    for (const auto& student : *info->students()) {
      bool finished = false;
      bool viewed = false;
      // A student counts as finished once either demo parent linked to them has confirmed. A
      // parent without this student among their pupils is skipped, so their confirmation does not
      // count here.
      for (int64_t parent : {kParentLi, kParentOfTeacher}) {
        const DemoData::User* user = server_.data().user(parent);
        if (!user || std::find(user->pupilIds.begin(), user->pupilIds.end(), student->studentId()) == user->pupilIds.end()) {
          continue;
        }
        finished = finished || h->confirmedBy.count(parent) > 0;
        viewed = viewed || h->viewedBy.count(parent) > 0;
      }
      auto entry = std::make_shared<QKLHomeworkFeedback>();
      entry->setStudent(student);
      entry->setFinished(finished);
      // A confirmation counts as a view too, because confirm() does not add the parent to
      // viewedBy.
      entry->setIsView(viewed || finished);
      list.push_back(entry);
    }
  }
  auto reply = std::make_shared<QKLGetHomeworkCheckFeedbackRsp>();
  reply->setFeedbackList(listOf(std::move(list)));
  reply->setNeedFeedback(h->type == 1);
  return {0, "", reply};
}

// Returns null both for an unknown id and for another user's review. The pointer points into
// reviews_, so submit(), which inserts there, ends its validity; use it only under the lock that
// found it.
HomeworkService::Review* HomeworkService::review(int64_t homeworkId, int64_t userId) {
  for (auto& r : reviews_) {
    if (r.homework->homeworkId() == homeworkId) return r.owner == userId ? &r : nullptr;
  }
  return nullptr;
}

// Searches only the user's own reviews and returns the stored mark itself, so setting a flag on it
// shows in later replies. `owner` may be null and is written only when a mark is found.
std::shared_ptr<ZQCheckMark> HomeworkService::markOf(int64_t markId, int64_t userId, Review** owner) {
  for (auto& r : reviews_) {
    if (r.owner != userId) continue;
    for (const auto& paper : r.papers) {
      for (const auto& mark : *paper->markList()) {
        if (mark->markId() == markId) {
          if (owner) *owner = &r;
          return mark;
        }
      }
    }
  }
  return nullptr;
}

MessageServer::ServiceReply HomeworkService::reviewList(int64_t userId) {
  if (roleOf(userId) != 0) return refused("只有家长可以使用作业批改服务");
  std::lock_guard lock(mutex_);
  auto reply = std::make_shared<ZQGetHomeworkReviewListRsp>();
  std::vector<std::shared_ptr<ZQHomework>> list;
  for (const auto& r : reviews_) {
    if (r.owner == userId) list.push_back(r.homework);
  }
  reply->setHomeworkList(listOf(std::move(list)));
  reply->setServiceStatus(statusFor(userId));
  reply->setHasMore(false);
  // The list shares the stored homework, whose state adopt() and refuse() change, so it has to be
  // copied before the lock is released.
  return copiedUnderLock(reply);
}

std::shared_ptr<ZQServiceStatus> HomeworkService::statusFor(int64_t userId) const {
  auto status = std::make_shared<ZQServiceStatus>();
  const auto set = serviceStates_.find(userId);
  // A state set through setServiceState() wins; otherwise kParentLi has 2 and everyone else 1.
  // submit() accepts states 1, 2 and 4, and any other state gets the default offer below.
  const int32_t state = set != serviceStates_.end() ? set->second : (userId == kParentLi ? 2 : 1);
  status->setState(state);
  // Adds the last three digits of the user id, so 20011 gives 880011.
  status->setZorvanId(880000 + userId % 1000);
  const std::string page = options_.webBase + "/buy.html?service=review";
  switch (state) {
    case 2:
      status->setMsg(std::string("作业批改服务有效期至 2027-06-30"));
      break;
    case 4:
      status->setMsg(std::string("您的作业批改服务 3 天后到期，点击续费"));
      status->setJumpUrl(page);
      break;
    case 1: {
      status->setMsg(std::string("免费体验 3 天作业批改服务"));
      status->setOperationString(std::string("立即开通"));
      auto coupon = std::make_shared<ZQCoupon>();
      coupon->setEndTime(kNewest + 3 * 86400);
      coupon->setLeftExperienceTimes(3);
      coupon->setLeftDays(3);
      status->setCoupon(coupon);
      status->setJumpUrl(page);
      break;
    }
    default:
      status->setMsg(std::string("开通作业批改服务，专业老师帮孩子检查作业"));
      status->setOperationString(std::string("立即开通"));
      status->setJumpUrl(page);
      break;
  }
  return status;
}

MessageServer::ServiceReply HomeworkService::analysisList(int64_t userId) {
  std::lock_guard lock(mutex_);
  auto reply = std::make_shared<ZQGetLearningAnalysisListRsp>();
  // Other parents get an empty list rather than a refusal, together with their service status.
  reply->setAnalysisList(listOf(userId == kParentLi ? analyses_ : std::vector<std::shared_ptr<ZQLearningAnalysis>>{}));
  reply->setServiceStatus(statusFor(userId));
  reply->setHasMore(false);
  return copiedUnderLock(reply);
}

MessageServer::ServiceReply HomeworkService::analysis(const ZQGetLearningAnalysisReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  // Counted before the checks, so refused requests are included in analysisRequests().
  ++analysisRequests_;
  std::shared_ptr<ZQLearningAnalysis> found;
  for (const auto& a : analyses_) {
    if (a->analysisId() == request.analysisId()) found = a;
  }
  if (!found) return refused("学情分析不存在");
  if (userId != kParentLi) return refused("只能查看自己孩子的学情分析");
  // Changes the stored record, so the next analysisList() shows this analysis as read. It comes
  // after the ownership check so that a refused request leaves the flag alone.
  found->setHasRead(true);
  const char* const kSections[][2] = {
      {"本周概况", "本周提交作业 5 次，共批改 42 道题，正确率 86%，比上周提高 6 个百分点。"},
      {"主要问题", "应用题审题不仔细，单位换算容易出错；竖式计算偶有进位遗漏。"},
      {"学习建议", "做应用题时先圈出已知条件和问题，再列式；每天练习 5 道两位数乘法竖式。"},
  };
  // Every analysis gets the same three sections; only the title and time come from the one found.
  std::vector<std::shared_ptr<ZQAnalysisInfo>> sections;
  for (const auto& [title, content] : kSections) {
    auto info = std::make_shared<ZQAnalysisInfo>();
    info->setTitle(std::string(title));
    info->setContent(std::string(content));
    sections.push_back(info);
  }
  auto reply = std::make_shared<ZQGetLearningAnalysisRsp>();
  reply->setTitle(found->title());
  reply->setTeacher(tutor_);
  reply->setCreateTime(found->createTime());
  reply->setInfoList(listOf(std::move(sections)));
  return copiedUnderLock(reply);
}

MessageServer::ServiceReply HomeworkService::tutor(const ZQGetTeacherInfoReq& request) {
  std::lock_guard lock(mutex_);
  ++tutorRequests_;
  if (request.teacherId() != tutor_->teacherId()) return refused("辅导老师不存在");
  auto reply = std::make_shared<ZQGetTeacherInfoRsp>();
  reply->setTeacher(tutor_);
  reply->setCommentList(listOf(tutorComments_));
  return copiedUnderLock(reply);
}

int HomeworkService::analysisRequests() const {
  std::lock_guard lock(mutex_);
  return analysisRequests_;
}

int HomeworkService::tutorRequests() const {
  std::lock_guard lock(mutex_);
  return tutorRequests_;
}

MessageServer::ServiceReply HomeworkService::subjects(int64_t) {
  auto reply = std::make_shared<ZQGetReviewSubjectListRsp>();
  // Needs neither the lock nor a copy, because the subjects are filled in by the constructor and
  // not changed afterwards.
  reply->setSubjectList(listOf(subjects_));
  return {0, "", reply};
}

// Checks the service state, subject, photos and note before storing anything, so a refused
// submission leaves no review behind and uses up no id.
MessageServer::ServiceReply HomeworkService::submit(const ZQPostHomeworkReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  const int32_t state = statusFor(userId)->state();
  if (state != 1 && state != 2 && state != 4) return refused("请先开通作业批改服务");
  std::shared_ptr<ZQSubjectInfo> subject;
  for (const auto& s : subjects_) {
    if (s->subjectId() == request.subjectId()) subject = s;
  }
  if (!subject) return refused("请选择科目");
  const auto& photos = request.photoList();
  if (!photos || photos->empty() || photos->size() > 4) return refused("请上传 1 到 4 张照片");
  for (const auto& url : *photos) {
    // rfind with position 0 tests for a prefix. Only the scheme is checked; the photo is not
    // fetched.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return refused("照片地址无效");
  }
  const std::string text = request.text().value_or("");
  // Validity is tested first because both counts assume well-formed UTF-8. Twenty-four Chinese
  // characters take 72 bytes but count as 24, so they pass.
  if (!isValidUtf8(text) || utf16Length(text) > 48 || characterCountOf(text) > 24) return refused("留言不能超过 24 个字");
  Review review;
  review.owner = userId;
  review.homework = std::make_shared<ZQHomework>();
  review.homework->setHomeworkId(nextReviewId_++);
  review.homework->setSubject(subject);
  review.homework->setState(0);
  // One day after the newest seeded review and the same for every submission; their order comes
  // from the insertion at the front, not from this time.
  review.homework->setCreateTime(kNewest + 86400);
  review.homework->setMemo(text);
  review.homework->setPhotoList(listOf(*photos));
  reviews_.insert(reviews_.begin(), review);
  auto reply = std::make_shared<ZQPostHomeworkRsp>();
  reply->setHomeworkId(review.homework->homeworkId());
  return {0, "", reply};
}

// Sets the state of the review service that statusFor() reports. It is separate from
// openService(), which unlocks the homework list for users of role 2.
void HomeworkService::setServiceState(int64_t userId, int32_t state) {
  std::lock_guard lock(mutex_);
  serviceStates_[userId] = state;
}

void HomeworkService::openService(int64_t userId) {
  std::lock_guard lock(mutex_);
  opened_.insert(userId);
}

MessageServer::ServiceReply HomeworkService::detail(const ZQGetHomeworkDetailReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  Review* r = review(request.homeworkId(), userId);
  if (!r) return refused("没有这份批改记录");
  auto reply = std::make_shared<ZQGetHomeworkDetailRsp>();
  // A homework in state 0 has no papers, so its detail is an empty list with that state, not a
  // refusal.
  reply->setPaperList(listOf(r->papers));
  reply->setState(r->homework->state());
  reply->setRefuseReasons(listOf(refuseReasons_));
  return copiedUnderLock(reply);
}

MessageServer::ServiceReply HomeworkService::paper(const ZQGetPaperReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  Review* owner = nullptr;
  auto mark = markOf(request.markId(), userId, &owner);
  if (!mark || mark->state() != 2) return refused("这个批注没有讲解");
  // The explanation: a page of its own with the mark on it.
  auto explanation = std::make_shared<ZQPaper>();
  // Ten times the mark id, so mark 9002 gives explanation page 90020.
  explanation->setPaperId(mark->markId() * 10);
  explanation->setSeq(1);
  explanation->setImageURL(options_.paperUrl ? options_.paperUrl(2) : std::string());
  explanation->setWidth(600);
  explanation->setHeight(800);
  // Puts the stored mark itself on the page, so its isFeedback flag is current; the copy at the
  // end detaches it from later changes.
  explanation->setMarkList(listOf(std::vector<std::shared_ptr<ZQCheckMark>>{mark}));
  auto reply = std::make_shared<ZQGetPaperRsp>();
  reply->setPaper(explanation);
  reply->setRefuseReasons(listOf(explainReasons_[mark->markId()]));
  return copiedUnderLock(reply);
}

MessageServer::ServiceReply HomeworkService::adopt(const ZQAdoptAnswerReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  Review* r = review(request.homeworkId(), userId);
  if (!r) return refused("没有这份批改记录");
  const int32_t state = r->homework->state();
  // A refused review, state 5, can still be adopted, while an adopted one in state 4 cannot be
  // adopted again. Homework 900 can thus go from 2 to 5 through refuse() and then to 4 here.
  if (state != 2 && state != 5 && state != 6) return refused("当前状态不能采纳");
  if (request.rank() < 1 || request.rank() > 5) return refused("请选择 1 到 5 颗星");
  const std::string comment = request.comment().value_or("");
  if (!isValidUtf8(comment) || utf16Length(comment) > kMaxAdoptComment) return refused("评价不能超过 30 个字");
  // Stored only after every check has passed, so a refused request keeps the previous comment. The
  // star rank is checked but not kept.
  lastAdoptComment_ = comment;
  r->homework->setState(4);
  return {0, "", std::make_shared<ZQAdoptAnswerRsp>()};
}

MessageServer::ServiceReply HomeworkService::refuse(const ZQRefuseAnswerReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  Review* r = review(request.homeworkId(), userId);
  if (!r) return refused("没有这份批改记录");
  // Only a review still waiting for a decision can be refused, so a second refusal or one after
  // adoption fails.
  if (r->homework->state() != 2) return refused("当前状态不能拒绝");
  if (std::find(refuseReasons_.begin(), refuseReasons_.end(), request.reason().value_or("")) == refuseReasons_.end()) {
    return refused("请选择拒绝的原因");
  }
  r->homework->setState(5);
  return {0, "", std::make_shared<ZQRefuseAnswerRsp>()};
}

MessageServer::ServiceReply HomeworkService::answerFeedback(const ZQPostAnswerFeedbackReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  Review* r = review(request.homeworkId(), userId);
  if (!r) return refused("没有这份批改记录");
  if (!request.markerList() || request.markerList()->empty()) return refused("请选择有疑问的批注");
  std::vector<std::shared_ptr<ZQCheckMark>> marks;
  for (int64_t id : *request.markerList()) {
    Review* owner = nullptr;
    auto mark = markOf(id, userId, &owner);
    // The mark must belong to this homework, not just to this user: mark 9101 of homework 901 is
    // refused when sent with homework 900.
    if (!mark || owner != r || mark->state() != 1) return refused("只能对这份作业的批改提出疑问");
    marks.push_back(mark);
  }
  // A second pass makes the request all or nothing. With 9001 and 9002 the second is refused for
  // its state 2, and 9001 stays unflagged.
  for (const auto& mark : marks) mark->setIsFeedback(1);
  return {0, "", std::make_shared<ZQPostAnswerFeedbackRsp>()};
}

MessageServer::ServiceReply HomeworkService::paperFeedback(const ZQPostPaperFeedbackReq& request, int64_t userId) {
  std::lock_guard lock(mutex_);
  Review* owner = nullptr;
  auto mark = markOf(request.markerId(), userId, &owner);
  if (!mark || mark->state() != 2) return refused("这个批注没有讲解");
  // The homework id is optional, and unset or 0 skips the comparison. `owner` can be dereferenced
  // because markOf() sets it whenever it returns a mark.
  if (request.homeworkIdIsSet() && request.homeworkId() != 0 && owner->homework->homeworkId() != request.homeworkId()) {
    return refused("批注不属于这份作业");
  }
  if (!request.reasonList() || request.reasonList()->empty()) return refused("请选择反馈的原因");
  const auto& offered = explainReasons_[mark->markId()];
  for (int32_t id : *request.reasonList()) {
    // One id that was not offered for this mark refuses the whole request, before the flag is set.
    if (std::none_of(offered.begin(), offered.end(), [id](const auto& reason) { return reason->reasonId() == id; })) {
      return refused("反馈的原因无效");
    }
  }
  const std::string note = request.note().value_or("");
  if (!isValidUtf8(note) || utf16Length(note) > kMaxExplainNote) return refused("补充说明不能超过 130 个字");
  mark->setIsFeedback(1);
  return {0, "", std::make_shared<ZQPostPaperFeedbackRsp>()};
}

// Returns nullopt for a request this service does not answer, which differs from a refusal: a
// refusal is a final reply to the client.
std::optional<MessageServer::ServiceReply> HomeworkService::handle(const std::string& name, const std::string& body,
                                                                   int64_t userId) {
  if (name == "GetHomeworkListReq") return list(*MessageServer::decodeRequest<QKLGetHomeworkListReq>(body), userId);
  if (name == "PostOAActionReq") {
    auto request = MessageServer::decodeRequest<QKLPostOAActionReq>(body);
    if (request->actionType() != 0) return std::nullopt;  // notices answer theirs
    return confirm(request->actionId(), userId);
  }
  if (name == "DelHomeworkReq") return remove(*MessageServer::decodeRequest<QKLDelHomeworkReq>(body), userId);
  if (name == "GetHomeworkCheckFeedbackReq") {
    return feedback(*MessageServer::decodeRequest<QKLGetHomeworkCheckFeedbackReq>(body), userId);
  }
  // Keep this list in step with the branches below. A name added here without a branch of its own
  // would reach the last return and be decoded as paper feedback.
  const bool isReview = name == "GetHomeworkReviewListReq" || name == "GetLearningAnalysisListReq" ||
                        name == "GetLearningAnalysisReq" || name == "GetTeacherInfoReq" ||
                        name == "GetReviewSubjectListReq" || name == "PostHomeworkReq" || name == "GetHomeworkDetailReq" || name == "GetPaperReq" ||
                      name == "AdoptAnswerReq" || name == "RefuseAnswerReq" || name == "PostAnswerFeedbackReq" ||
                      name == "PostPaperFeedbackReq";
  if (!isReview) return std::nullopt;
  // One role check covers the whole review group; analysis(), tutor(), submit() and the others do
  // not repeat it.
  if (roleOf(userId) != 0) return refused("只有家长可以使用作业批改服务");
  if (name == "GetHomeworkReviewListReq") return reviewList(userId);
  if (name == "GetLearningAnalysisListReq") return analysisList(userId);
  if (name == "GetReviewSubjectListReq") return subjects(userId);
  if (name == "GetLearningAnalysisReq") {
    return analysis(*MessageServer::decodeRequest<ZQGetLearningAnalysisReq>(body), userId);
  }
  if (name == "GetTeacherInfoReq") return tutor(*MessageServer::decodeRequest<ZQGetTeacherInfoReq>(body));
  if (name == "PostHomeworkReq") return submit(*MessageServer::decodeRequest<ZQPostHomeworkReq>(body), userId);
  if (name == "GetHomeworkDetailReq") return detail(*MessageServer::decodeRequest<ZQGetHomeworkDetailReq>(body), userId);
  if (name == "GetPaperReq") return paper(*MessageServer::decodeRequest<ZQGetPaperReq>(body), userId);
  if (name == "AdoptAnswerReq") return adopt(*MessageServer::decodeRequest<ZQAdoptAnswerReq>(body), userId);
  if (name == "RefuseAnswerReq") return refuse(*MessageServer::decodeRequest<ZQRefuseAnswerReq>(body), userId);
  if (name == "PostAnswerFeedbackReq") {
    return answerFeedback(*MessageServer::decodeRequest<ZQPostAnswerFeedbackReq>(body), userId);
  }
  return paperFeedback(*MessageServer::decodeRequest<ZQPostPaperFeedbackReq>(body), userId);
}

MessageServer::Service HomeworkService::asService() {
  // Captures `this`, so the service must outlive the function it returns.
  return [this](const std::string& name, const std::string& body, int64_t userId) { return handle(name, body, userId); };
}

// Looks at reviews of every owner, unlike review(); -1 means there is no such homework.
int32_t HomeworkService::reviewState(int64_t homeworkId) const {
  std::lock_guard lock(mutex_);
  for (const auto& r : reviews_) {
    if (r.homework->homeworkId() == homeworkId) return r.homework->state();
  }
  return -1;
}

// Returns a copy, so the caller can read it without the lock. An unknown homework and one nobody
// has confirmed both give an empty set.
std::set<int64_t> HomeworkService::confirmedBy(int64_t homeworkId) const {
  std::lock_guard lock(mutex_);
  for (const auto& h : homeworks_) {
    if (h.id == homeworkId) return h.confirmedBy;
  }
  return {};
}

bool HomeworkService::exists(int64_t homeworkId) const {
  std::lock_guard lock(mutex_);
  return std::any_of(homeworks_.begin(), homeworks_.end(), [homeworkId](const Homework& h) { return h.id == homeworkId; });
}

std::string HomeworkService::lastAdoptComment() const {
  std::lock_guard lock(mutex_);
  return lastAdoptComment_;
}

}  // namespace qkl::devserver
