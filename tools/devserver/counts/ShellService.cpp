/*
 * Answers the requests behind the client's home, course and profile screens: counts, plugin
 * entries, banners, configuration times, and the push ids and statistics the client reports.
 * handle picks the branch by request name and gives nullopt for a name it does not know. Counts
 * are kept per user, are seeded by countsOf on first use and show up both in the count list and on
 * plugin entries, so clearing one changes both. Other methods let the server or a test set state
 * and read back what clients sent. The shared state is guarded by mutex_.
 */
#include "devserver/counts/ShellService.h"

#include "DemoData.h"
#include "protocol/vz/VzTypes.h"

#include <cctype>
#include <ctime>

namespace qkl::devserver {
namespace {

// Code 0 with an empty message: every reply of this service is built here, and refusals do not
// occur.
MessageServer::ServiceReply ok(std::shared_ptr<ProtocolStruct> body) { return {0, "", std::move(body)}; }

// A key whose icon address is handed out must be listed here, or pictureNames leaves its picture
// out.
const char* const kPluginKeys[] = {"lesson.english", "lesson.math", "lesson.read", "lesson.recommend", "lesson.science",
                                   "lesson.zyjc", "main.addressbook", "main.behavior", "main.behaviorCount",
                                   "main.campus", "main.classNotice", "main.homework", "main.homeworkCount",
                                   "main.homeworkreview", "main.homeworkanalysis",
                                   "main.news", "main.schoolNotice", "main.score", "profile.feedbackReply"};
// The same names are written out in the GetBannerListReq branch; the two must agree.
const char* const kBannerPictures[] = {"portal1", "course1", "course2", "news1", "news2", "news3"};

std::shared_ptr<VQPlugin> plugin(const std::string& base, const std::string& key, const std::string& title,
                                 std::shared_ptr<VQCount> count) {
  auto entry = std::make_shared<VQPlugin>();
  entry->setKey(key);
  entry->setTitle(title);
  entry->setIconUrl(base + "icons/" + key + ".png");
  entry->setJumpUrl("qkl://" + key.substr(key.find('.') + 1));
  // A copy, because ClearCountReq changes the stored count in place, possibly while this reply is
  // still in use after the lock is gone.
  if (count) entry->setCount(count->copy());
  return entry;
}

// Empty arguments leave their field unset, so the client gets no value instead of an empty one.
std::shared_ptr<QKLBanner> banner(const std::string& picture, const std::string& tag, const std::string& title,
                                  const std::string& link) {
  auto entry = std::make_shared<QKLBanner>();
  entry->setPicUrl(picture);
  if (!tag.empty()) entry->setCategory(tag);
  if (!title.empty()) entry->setTitle(title);
  if (!link.empty()) entry->setJumpUrl(link);
  return entry;
}

}  // namespace

// The paths have the form that is appended to pictureBase_ in replies, such as
// "icons/main.news.png", so each name leads to a picture a reply can point to.
std::vector<std::string> ShellService::pictureNames() {
  std::vector<std::string> names;
  for (const char* key : kPluginKeys) names.push_back(std::string("icons/") + key + ".png");
  for (const char* picture : kBannerPictures) names.push_back(std::string("banners/") + picture + ".png");
  return names;
}

ShellService::ShellService() {
  configTimes_ = {{0, 1700000000}, {1, 1700000000}, {2, 1700000000}, {3, 1700000000}, {4, 1700000000}, {5, 1700000000}};
  // Two hours back, so that the offsets of 100 to 500 seconds added to it give times in the past,
  // in a fixed order.
  countsSince_ = static_cast<int64_t>(std::time(nullptr)) - 2 * 3600;
}

// REQUIRES: mutex_ held. Seeds three counts the first time a user is seen and never again, so a
// cleared count does not come back.
std::map<std::string, std::shared_ptr<VQCount>>& ShellService::countsOf(int64_t userId) {
  auto [it, made] = counts_.try_emplace(userId);
  if (made) {
    auto& counts = it->second;
    counts["main.homework"] = VQCount::initWithKey("main.homework", 2, std::string("2"), std::string("语文作业：背诵第三课"), countsSince_ + 100);
    counts["main.classNotice"] = VQCount::initWithKey("main.classNotice", 2, std::string("1"), std::string("周五家长会"), countsSince_ + 200);
    counts["lesson.recommend"] = VQCount::initWithKey("lesson.recommend", 1, std::string(""), std::nullopt, countsSince_ + 300);
  }
  return it->second;
}

// Once roleOf is set, the main plugin list depends on the user's role. It is called with mutex_
// held, so it must not call back into this service. webBase takes no slash at its end, because
// paths such as "/feedback.html" are appended; pictureBase_ needs one.
void ShellService::setRoleOf(std::function<std::optional<int32_t>(int64_t userId)> roleOf, std::string webBase) {
  std::lock_guard lock(mutex_);
  roleOf_ = std::move(roleOf);
  webBase_ = std::move(webBase);
}

void ShellService::setCount(int64_t userId, const std::string& key, int32_t type, std::optional<std::string> value,
                            std::optional<std::string> content) {
  std::lock_guard lock(mutex_);
  // Goes through countsOf, so a user whose first count is set here still gets the seeded ones. The
  // entry is replaced whole, with its type and content.
  countsOf(userId)[key] = VQCount::initWithKey(key, type, std::move(value), std::move(content), countsSince_ + 400);
}

// Does not seed: a user not seen yet gets an empty map. The map is a copy but its counts are the
// stored objects, so a later ClearCountReq shows in a map taken earlier, while a later setCount
// does not.
std::map<std::string, std::shared_ptr<VQCount>> ShellService::counts(int64_t userId) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(userId);
  return it == counts_.end() ? std::map<std::string, std::shared_ptr<VQCount>>() : it->second;
}

// The keys of all users in the order they were cleared, with repeats and with keys that had no
// count.
std::vector<std::string> ShellService::clearedKeys() const {
  std::lock_guard lock(mutex_);
  return cleared_;
}

std::vector<ShellService::Upload> ShellService::uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_;
}

// nullopt means the user never reported; an empty string means he reported without a client id.
std::optional<std::string> ShellService::clientIdOf(int64_t userId) const {
  std::lock_guard lock(mutex_);
  auto it = clientIds_.find(userId);
  if (it == clientIds_.end()) return std::nullopt;
  return it->second;
}

// Also adds a type that was not there. A time later than the client's makes the next
// CheckConfigUpdateReq report the type.
void ShellService::setConfigTime(int32_t type, int64_t time) {
  std::lock_guard lock(mutex_);
  configTimes_[type] = time;
}

MessageServer::Service ShellService::asService() {
  return [this](const std::string& name, const std::string& body, int64_t userId) { return handle(name, body, userId); };
}

std::optional<MessageServer::ServiceReply> ShellService::handle(const std::string& name, const std::string& body,
                                                               int64_t userId) {
  if (name == "SyncCountReq") {
    // The result is not needed; decoding rejects a malformed body before the user's counts are
    // touched.
    MessageServer::decodeRequest<VQSyncCountReq>(body);
    auto list = std::make_shared<std::vector<std::shared_ptr<VQCount>>>();
    std::lock_guard lock(mutex_);
    for (const auto& [key, count] : countsOf(userId)) list->push_back(count->copy());
    auto reply = std::make_shared<VQSyncCountRsp>();
    reply->setCountList(list);
    return ok(reply);
  }
  if (name == "ClearCountReq") {
    auto request = MessageServer::decodeRequest<VQClearCountReq>(body);
    const std::string key = request->key().value_or("");
    std::lock_guard lock(mutex_);
    cleared_.push_back(key);
    auto& counts = countsOf(userId);
    if (auto it = counts.find(key); it != counts.end()) {
      // The entry stays in the map, which keeps the seeding from restoring it. Type 2 goes to "0",
      // as main.homework does from "2"; other types, such as lesson.recommend of type 1, lose
      // their value. Type, content and time stay.
      it->second->setValue(it->second->type() == 2 ? std::optional<std::string>("0") : std::nullopt);
    }
    return ok(std::make_shared<VQClearCountRsp>());
  }
  // Both lists share this branch: the main list by role, the fixed main list when no role lookup
  // is set, and the profile list.
  if (name == "GetMainPluginListReq" || name == "GetUserProfilePluginListReq") {
    std::lock_guard lock(mutex_);
    auto& counts = countsOf(userId);
    auto list = std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>();
    auto countOf = [&](const std::string& key) -> std::shared_ptr<VQCount> {
      auto it = counts.find(key);
      return it == counts.end() ? nullptr : it->second;
    };
    if (name == "GetMainPluginListReq" && roleOf_) {
      // A user the lookup does not know gets role 7, and with it an empty list.
      const int32_t role = roleOf_(userId).value_or(7);
      // Each entry's count starts with the first list; a cleared count stays cleared.
      auto entry = [&](const std::string& key, const std::string& title, const std::string& content) {
        // Adds a count only where none exists: main.homework keeps its seeded "2", while main.news
        // starts at "1". Only entries the role gets are counted this way.
        counts.try_emplace(key, VQCount::initWithKey(key, 2, std::string("1"), std::nullopt, countsSince_ + 150));
        auto made = std::make_shared<VQPlugin>();
        made->setKey(key);
        made->setTitle(title);
        made->setContent(content);
        // The client has pictures of its own for notices, homework, behaviour and scores.
        if (key == "main.addressbook" || key == "main.campus" || key == "main.news" || key == "main.homeworkreview" ||
            key == "main.homeworkanalysis") {
          made->setIconUrl(pictureBase_ + "icons/" + key + ".png");
        }
        if (auto count = countOf(key)) made->setCount(count->copy());
        list->push_back(made);
        // Returned so that the caller can add a link; entries without one below go out with no
        // link set.
        return made;
      };
      const bool staff = role == 3;
      // The order of the calls is the order of the list. Role 2, for example, gets class notices,
      // homework, scores, campus and news; role 3 gets the two statistics entries in place of
      // homework and behaviour, and no scores.
      if (role != 7) {
        if (staff || role == 0) entry("main.schoolNotice", "学校通知", "学校发布的通知");
        entry("main.classNotice", "班级通知", "老师发布的通知");
        if (!staff) entry("main.homework", "家庭作业", "每天的作业");
        if (staff) entry("main.homeworkCount", "作业统计", "今日作业统计");
        if (role == 1 || role == 0) entry("main.behavior", "在校表现", "孩子在学校的表现");
        if (staff) entry("main.behaviorCount", "表现统计", "全校的表现记录");
        if (role != 3) entry("main.score", "成绩报告", "考试成绩");
        // The homework review service, the families': its list and the weekly analyses (a family
        // without the service finds its introduction and the way to buy it there).
        if (role == 0) {
          entry("main.homeworkreview", "作业批改", "专业老师批改作业")->setJumpUrl("qkl://homeworkreview");
          entry("main.homeworkanalysis", "学情分析", "每周一份学情分析")->setJumpUrl("qkl://homeworkanalysis");
        }
        if (role != 2) entry("main.addressbook", "通讯录", "老师和家长");
        entry("main.campus", "校园风采", "学校的网页")->setJumpUrl(webBase_ + "/plain.html");
        entry("main.news", "教育资讯", "最新资讯")->setJumpUrl("qkl://news?newsId=1");
      }
      auto reply = std::make_shared<VQGetMainPluginListRsp>();
      reply->setPluginList(list);
      return ok(reply);
    }
    if (name == "GetMainPluginListReq") {
      // The fixed list for when no role lookup is set. No count is made up here: the address book
      // has one only after setCount.
      list->push_back(plugin(pictureBase_, "main.classNotice", "班级通知", countOf("main.classNotice")));
      list->push_back(plugin(pictureBase_, "main.homework", "作业", countOf("main.homework")));
      list->push_back(plugin(pictureBase_, "main.addressbook", "通讯录", countOf("main.addressbook")));
      auto reply = std::make_shared<VQGetMainPluginListRsp>();
      reply->setPluginList(list);
      return ok(reply);
    }
    // The profile tab opens its entries in the browser: a web page.
    list->push_back(plugin(pictureBase_, "profile.feedbackReply", "意见反馈", countOf("profile.feedbackReply")));
    list->back()->setJumpUrl(webBase_ + "/feedback.html");
    auto reply = std::make_shared<VQGetUserProfilePluginListRsp>();
    reply->setPluginList(list);
    return ok(reply);
  }
  if (name == "GetCourseInfoPluginListReq") {
    std::lock_guard lock(mutex_);
    auto& counts = countsOf(userId);
    // The course entries' counts, one of each kind, start when the user first asks for the tab;
    // a cleared count stays cleared.
    counts.try_emplace("lesson.zyjc", VQCount::initWithKey("lesson.zyjc", 2, std::string("3"), std::string("3份作业待点评"), countsSince_ + 500));
    counts.try_emplace("lesson.read", VQCount::initWithKey("lesson.read", 3, std::string("新"), std::nullopt, countsSince_ + 500));
    auto countOf = [&counts](const std::string& key) {
      auto it = counts.find(key);
      return it == counts.end() ? nullptr : it->second;
    };
    // Maths, English and science have no count of their own, so countOf gives null for them and
    // the entry goes out without one until setCount adds it.
    auto entry = [&](const std::string& key, const std::string& title, const std::string& content) {
      auto made = plugin(pictureBase_, key, title, countOf(key));
      made->setContent(content);
      // Every course opens the demo course page under its own title.
      made->setJumpUrl(webBase_ + "/course.html?name=" + queryValue(title));
      return made;
    };
    auto picked = std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>();
    picked->push_back(entry("lesson.recommend", "推荐课程", "名师精选"));
    picked->push_back(entry("lesson.zyjc", "作业辅导", "作业点评"));
    picked->push_back(entry("lesson.read", "亲子阅读", "每周一本"));
    picked->push_back(entry("lesson.math", "数学思维", "趣味练习"));
    auto module = std::make_shared<VQCourseModule>();
    module->setTitle("精选课程");
    module->setPluginList(picked);
    // A module the service sends without a title.
    auto more = std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>();
    more->push_back(entry("lesson.english", "英语启蒙", "听说读写"));
    more->push_back(entry("lesson.science", "科学实验", "动手动脑"));
    auto untitled = std::make_shared<VQCourseModule>();
    untitled->setTitle("");
    untitled->setPluginList(more);
    auto reply = std::make_shared<VQGetCourseInfoPluginListRsp>();
    reply->setCourseModules(std::make_shared<std::vector<std::shared_ptr<VQCourseModule>>>(
        std::vector<std::shared_ptr<VQCourseModule>>{module, untitled}));
    return ok(reply);
  }
  if (name == "ReportPushInfoReq") {
    auto request = MessageServer::decodeRequest<QKLReportPushInfoReq>(body);
    std::lock_guard lock(mutex_);
    // One id per user: a later report replaces the earlier one.
    clientIds_[userId] = request->clientId().value_or("");
    return ok(std::make_shared<QKLReportPushInfoRsp>());
  }
  if (name == "ReportStatReq") {
    auto request = MessageServer::decodeRequest<VZReportStatReq>(body);
    // A report without content is still recorded, with an empty list, so uploads() shows that it
    // arrived.
    Upload upload{userId, request->content() ? *request->content() : std::vector<std::string>()};
    std::lock_guard lock(mutex_);
    uploads_.push_back(std::move(upload));
    auto reply = std::make_shared<VZReportStatRsp>();
    reply->setRetCode(0);
    return ok(reply);
  }
  if (name == "GetBannerListReq") {
    auto request = MessageServer::decodeRequest<QKLGetBannerListReq>(body);
    auto list = std::make_shared<std::vector<std::shared_ptr<QKLBanner>>>();
    const int64_t type = request->type();
    const std::string base = pictureBase_ + "banners/";
    if (type == 1) {
      list->push_back(banner(base + "portal1.png", "", "", ""));
    } else if (type == 2) {
      list->push_back(banner(base + "course1.png", "课程", "暑期阅读营开课啦", "qkl://course?courseId=1"));
      // This link goes out percent-encoded, unlike the one above, so a client has to decode it
      // before opening it.
      list->push_back(banner(base + "course2.png", "", "", "qkl%3A%2F%2Fcourse%3FcourseId%3D2"));
    } else {
      list->push_back(banner(base + "news1.png", "活动", "亲子运动会报名", "qkl://activity?activityId=7"));
      list->push_back(banner(base + "news2.png", "资讯", "秋季流感预防指南", "qkl://news?newsId=12"));
      list->push_back(banner(base + "news3.png", "活动", "班级活动", "qkl://activitylist"));
    }
    auto reply = std::make_shared<QKLGetBannerListRsp>();
    reply->setBannerList(list);
    return ok(reply);
  }
  if (name == "CheckConfigUpdateReq") {
    auto request = MessageServer::decodeRequest<QKLCheckConfigUpdateReq>(body);
    auto updates = std::make_shared<std::vector<std::shared_ptr<QKLConfigStatus>>>();
    std::lock_guard lock(mutex_);
    if (request->checkConfigs()) {
      for (const auto& status : *request->checkConfigs()) {
        if (!status) continue;
        auto it = configTimes_.find(status->type());
        // Only a strictly later time counts as an update: a client that sends 1700000000 for type
        // 2 gets nothing back, one that sends 0 gets the type with 1700000000. Types the server
        // does not know are passed over, and types the client did not ask about are not mentioned.
        if (it != configTimes_.end() && it->second > status->updateTime()) {
          updates->push_back(QKLConfigStatus::initWithType(status->type(), it->second));
        }
      }
    }
    auto reply = std::make_shared<QKLCheckConfigUpdateRsp>();
    // Set even when nothing is newer, so an up-to-date client gets an empty list.
    reply->setUpdateConfigs(updates);
    return ok(reply);
  }
  return std::nullopt;
}

}  // namespace qkl::devserver
