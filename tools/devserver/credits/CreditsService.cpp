/*
 * Answers four credit requests for the development server: a page of a user's operations, the
 * ranking of teachers, the exchange rate and an exchange. handle() turns down other names with
 * nullopt, looks up the user's role through the options callback, and then reads or changes
 * balances and operations under one mutex. Both maps are filled together by seed() the first time
 * a user is touched, so code that pages through or changes a user's entry calls it first, with the
 * mutex held. The ranking is fixed data and needs no lock.
 */
#include "devserver/credits/CreditsService.h"

#include <algorithm>
#include <charconv>

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/config/ConfigTypes.h"

namespace qkl::devserver {
namespace {

constexpr int32_t kTeacher = 1;
constexpr int32_t kSchoolStaff = 3;

MessageServer::ServiceReply ok(std::shared_ptr<ProtocolStruct> body) { return {0, "", std::move(body), {}}; }
MessageServer::ServiceReply refuse(int32_t code, std::string message) { return {code, std::move(message), nullptr, {}}; }

// Reads the paging context, the decimal text that an earlier reply put there, as an offset. The
// whole text must be a number: a missing context, "", "-1", "5x" or a value too large for size_t
// gives 0, which is the first page.
size_t offsetOf(const std::shared_ptr<QKLCommonPageContext>& context) {
  if (!context || !context->member()) return 0;
  const std::string& text = *context->member();
  size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Last week's teachers of the demo school, in place order; two share the fourth place.
struct Ranked {
  const char* name;
  const char* avatar;
  int64_t point;
  int64_t rank;
  std::vector<std::string> titles;
  int64_t userId;
};
const std::vector<Ranked>& ranking() {
  static const std::vector<Ranked> kRanking = {
      {"王老师", "avatar_wang.png", 320, 1, {"班主任", "语文", "骨干教师"}, 20001},
      {"刘老师", "avatar_liu.png", 260, 2, {"数学"}, 20051},
      {"孙老师", "avatar_sun.png", 180, 3, {"英语", "班主任"}, 20052},
      {"周老师", "avatar_zhou.png", 120, 4, {"音乐"}, 20053},
      {"吴老师", "avatar_wu.png", 120, 4, {}, 20054},
      {"郑老师", "avatar_zheng.png", 60, 6, {"体育"}, 20055},
  };
  return kRanking;
}

}  // namespace

CreditsService::CreditsService(Options options) : options_(std::move(options)) {}

MessageServer::Service CreditsService::asService() {
  return [this](const std::string& name, const std::string& body, int64_t userId) { return handle(name, body, userId); };
}

void CreditsService::setScale(int64_t scale) {
  std::lock_guard lock(mutex_);
  scale_ = scale;
}

int64_t CreditsService::balance(int64_t userId) const {
  std::lock_guard lock(mutex_);
  auto found = balances_.find(userId);
  return found == balances_.end() ? 0 : found->second;
}

// Seeding comes first because seed() writes a balance of 1000; run later, on the user's first
// request, it would overwrite the value set here.
void CreditsService::setBalance(int64_t userId, int64_t balance) {
  std::lock_guard lock(mutex_);
  seed(userId);
  balances_[userId] = balance;
}

// Seeding first gives the user the demo balance too. Were the list stored directly, seed() would
// take the user as done and the balance would stay 0.
void CreditsService::setOperations(int64_t userId, std::vector<Operation> operations) {
  std::lock_guard lock(mutex_);
  seed(userId);
  operations_[userId] = std::move(operations);
}

std::shared_ptr<QKLUserInfo> CreditsService::user(int64_t userId) const {
  return options_.userInfo ? options_.userInfo(userId) : nullptr;
}

void CreditsService::seed(int64_t userId) {
  // Presence in operations_ marks a user as seeded, so an empty list from setOperations() also
  // counts and is not refilled.
  if (operations_.count(userId) > 0) return;
  std::vector<Operation> operations = {
      {"发表评论", 20, "2026-12-14 18:20"},   {"兑换流量补贴", -5, "2026-12-14 09:02"},
      {"发布通知", 0, "2026-12-13 16:45"},    {"布置作业", 10, "2026-12-13 08:30"},
      {"班级圈发布动态", 5, "2026-12-12 20:11"}, {"登录", 2, "2026-12-12 07:55"},
      {"点评作业", 10, "2026-12-11 17:40"},   {"发布通知", 5, "2026-12-11 08:05"},
      {"登录", 2, "2026-12-10 07:58"},        {"班级圈点赞", 1, "2026-12-09 21:03"},
      {"发表评论", 20, "2026-12-08 19:30"},   {"布置作业", 10, "2026-12-08 08:12"},
      {"登录", 2, "2026-12-07 07:50"},
  };
  operations_[userId] = std::move(operations);
  balances_[userId] = 1000;
}

std::optional<MessageServer::ServiceReply> CreditsService::handle(const std::string& name, const std::string& body,
                                                                 int64_t userId) {
  if (name != "GetUserCreditOperationListReq" && name != "GetSchoolTeacherCreditRankReq" &&
      name != "ExchangeScaleReq" && name != "ExchangeUserCreditReq") {
    return std::nullopt;
  }
  // Called before the mutex is taken, so the callback may itself use this service's locking
  // methods. An unknown user gets role -1, which passes no role check below.
  std::shared_ptr<QKLUserInfo> me = user(userId);
  const int32_t role = me ? me->role() : -1;
  // The rate is answered ahead of the role check, so a user of any role can ask for it.
  if (name == "ExchangeScaleReq") {
    MessageServer::decodeRequest<QKLExchangeScaleReq>(body);
    auto reply = std::make_shared<QKLExchangeScaleRsp>();
    std::lock_guard lock(mutex_);
    reply->setScale(scale_);
    return ok(reply);
  }
  if (role != kTeacher && role != kSchoolStaff) return refuse(kNotAllowed, "只有老师和学校管理员可以使用花朵");
  if (name == "GetUserCreditOperationListReq") {
    auto request = MessageServer::decodeRequest<QKLGetUserCreditOperationListReq>(body);
    std::lock_guard lock(mutex_);
    seed(userId);
    const std::vector<Operation>& all = operations_[userId];
    // The offset is clamped to the list's size, so one past the end yields an empty page. With the
    // 13 demo operations, the first page covers 0 to 9 and returns context "10" with more to come;
    // the next covers 10 to 12 and returns "13" with no more.
    const size_t from = std::min(offsetOf(request->context()), all.size());
    const size_t to = std::min(from + kPageSize, all.size());
    auto page = std::make_shared<std::vector<std::shared_ptr<QKLCreditOperation>>>();
    for (size_t i = from; i < to; ++i) {
      auto operation = std::make_shared<QKLCreditOperation>();
      operation->setCmdDesc(all[i].cmdDesc);
      operation->setNCredits(all[i].nCredits);
      operation->setTime(all[i].time);
      // The id is the position in the list counted from 1, not a stored value.
      operation->setCmdId(static_cast<int64_t>(i) + 1);
      page->push_back(operation);
    }
    auto reply = std::make_shared<QKLGetUserCreditOperationListRsp>();
    reply->setTotalCredit(balances_[userId]);
    reply->setOperations(page);
    auto context = std::make_shared<QKLCommonPageContext>();
    context->setMember(std::to_string(to));
    reply->setContext(context);
    reply->setHasMore(to < all.size());
    reply->setEnableExchange(true);
    reply->setExchangeSiteUrl(options_.exchangeSite);
    return ok(reply);
  }
  if (name == "GetSchoolTeacherCreditRankReq") {
    MessageServer::decodeRequest<QKLGetSchoolTeacherCreditRankReq>(body);
    auto list = std::make_shared<std::vector<std::shared_ptr<QKLCreditRankTuple>>>();
    for (const Ranked& ranked : ranking()) {
      auto tuple = std::make_shared<QKLCreditRankTuple>();
      tuple->setName(ranked.name);
      tuple->setAvatar(options_.pictureBase + ranked.avatar);
      tuple->setPoint(ranked.point);
      tuple->setRank(ranked.rank);
      tuple->setTitle(std::make_shared<std::vector<std::string>>(ranked.titles));
      tuple->setUserId(ranked.userId);
      list->push_back(tuple);
    }
    auto reply = std::make_shared<QKLGetSchoolTeacherCreditRankRsp>();
    reply->setPrevMonday("20261207");
    reply->setTopList(list);
    return ok(reply);
  }
  // An exchange: the price comes from the rate and the balance kept here.
  auto request = MessageServer::decodeRequest<QKLExchangeUserCreditReq>(body);
  std::lock_guard lock(mutex_);
  seed(userId);
  // The order matters: a rate of 0 must be caught before the division. Dividing the balance
  // instead of multiplying the amount keeps a huge amount from overflowing, and an amount that
  // passes has a price no larger than the balance. With 1005 credits at a rate of 10 the limit is
  // 100, so 100 costs 1000 and 101 is refused.
  if (request->money() <= 0 || scale_ <= 0 || request->money() > balances_[userId] / scale_) {
    if (request->money() <= 0 || scale_ <= 0) return refuse(kBadAmount, "兑换金额不正确");
    return refuse(kNotEnough, "花朵不足，无法兑换");
  }
  const int64_t price = request->money() * scale_;
  balances_[userId] -= price;
  // Goes to the front because the list is kept newest first, with the price negative as a
  // deduction.
  operations_[userId].insert(operations_[userId].begin(), Operation{"兑换流量补贴", -price, "2026-12-15 10:00"});
  auto reply = std::make_shared<QKLExchangeUserCreditRsp>();
  reply->setState(true);
  reply->setNCredits(balances_[userId]);
  return ok(reply);
}

}  // namespace qkl::devserver
