/*
 * Builds filled-in notice records and list replies for tests. The user and class builders make the
 * small parts; the two notice builders put such parts into a feed and wrap it in a unified notice,
 * whose type tells which feed is set: 1 for a class, 2 for a school. page() gathers notices into
 * one reply as the server would send it.
 */
#ifndef QKL_TESTS_NOTICES_NOTICESTESTING_H_
#define QKL_TESTS_NOTICES_NOTICESTESTING_H_

#include <memory>
#include <string>
#include <vector>

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/notices/NoticesTypes.h"

// Small builders of notice records for the notice tests.
namespace qkl::testing {

// Without a tag the setter is not called, so the field stays unset rather than empty.
inline std::shared_ptr<QKLUserInfo> userInfo(int64_t id, std::string nick, std::optional<std::string> tag = std::nullopt) {
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(id);
  user->setNickName(std::move(nick));
  if (tag) user->setTag(*tag);
  return user;
}

// Passing std::nullopt gives a class whose name was never set.
inline std::shared_ptr<QKLClassInfo> classInfo(int64_t id, std::optional<std::string> name) {
  auto info = std::make_shared<QKLClassInfo>();
  info->setClassId(id);
  if (name) info->setClassName(*name);
  return info;
}

inline std::shared_ptr<QKLUnifiedNotice> classNotice(int64_t id, int64_t creator, int32_t state,
                                                     std::string content = "班级通知") {
  auto feed = std::make_shared<QKLNoticeFeed>();
  feed->setNoticeId(id);
  feed->setCreator(userInfo(creator, "王老师"));
  feed->setContent(std::move(content));
  // The time follows from the id: notice 40 is created at 1700000040, so a higher id is also a
  // later notice.
  feed->setCreateTime(1700000000 + id);
  feed->setClassInfos(std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>(
      std::vector<std::shared_ptr<QKLClassInfo>>{classInfo(301, "三年级一班")}));
  feed->setState(state);
  auto notice = std::make_shared<QKLUnifiedNotice>();
  notice->setType(1);
  notice->setClassNotice(feed);
  return notice;
}

inline std::shared_ptr<QKLUnifiedNotice> schoolNotice(int64_t id, int64_t creator, int32_t state,
                                                      std::string content = "学校通知") {
  auto feed = std::make_shared<QKLSchoolNoticeFeed>();
  feed->setNoticeId(id);
  feed->setCreator(userInfo(creator, "李校长"));
  feed->setContent(std::move(content));
  feed->setCreateTime(1700000000 + id);
  feed->setState(state);
  // The feed's own noticeType is separate from the unified notice's type, which is 2 below.
  feed->setNoticeType(1);
  auto notice = std::make_shared<QKLUnifiedNotice>();
  notice->setType(2);
  notice->setSchoolNotice(feed);
  return notice;
}

inline std::shared_ptr<QKLGetNoticeListByAPPRsp> page(std::vector<std::shared_ptr<QKLUnifiedNotice>> notices,
                                                      bool hasMore, int32_t uncheckCount = 0,
                                                      int32_t privilegeStatus = 0) {
  auto reply = std::make_shared<QKLGetNoticeListByAPPRsp>();
  reply->setNoticeList(std::make_shared<std::vector<std::shared_ptr<QKLUnifiedNotice>>>(std::move(notices)));
  reply->setHasMore(hasMore);
  reply->setUncheckCount(uncheckCount);
  reply->setPrivilegeStatus(privilegeStatus);
  // The cursor is filled in even when hasMore is false, so a test of the last page must go by
  // hasMore.
  auto context = std::make_shared<QKLNoticePageContext>();
  auto cursor = std::make_shared<QKLCommonPageContext>();
  cursor->setMember("after");
  context->setNoticeContext(cursor);
  reply->setContext(context);
  return reply;
}

inline std::shared_ptr<QKLTip> tip(std::string content) {
  auto t = std::make_shared<QKLTip>();
  t->setContent(std::move(content));
  t->setUrl("https://127.0.0.1/tip");
  return t;
}

}  // namespace qkl::testing

#endif  // QKL_TESTS_NOTICES_NOTICESTESTING_H_
