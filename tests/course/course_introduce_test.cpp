// The lesson list's introduction: placeholders filled in and the user's name linked, in UTF-16
// positions, for every role but the visitor's.

#include <gtest/gtest.h>

#include "course/CourseIntroduce.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl {
namespace {

// An empty tag leaves the field unset instead of storing an empty string, as for a user without
// one.
std::shared_ptr<QKLUserInfo> userOf(int32_t role, std::string nick, std::string tag) {
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(20001);
  user->setRole(role);
  user->setNickName(std::move(nick));
  if (!tag.empty()) user->setTag(std::move(tag));
  return user;
}

TEST(CourseIntroduceTest, NameFilledInAndLinkedOnce) {
  struct Case {
    const char* introduce;
    int32_t role;
    const char* nick;
    const char* tag;
    const char* text;
    int location;  // -1: no link
    int length;
  };
  for (const Case& c : {
           // [tab] becomes seven spaces and 欢迎 takes two units, so the name starts at 7 + 2 = 9,
           // and "NT" is nick plus tag, length 2. The same text for role 7, the visitor, has no
           // link. With two names the first alone is linked, 3 + 1 + 2 = 6 units long. The emoji
           // is a surrogate pair, so the name after it starts at 2.
           Case{"[tab]欢迎[name]加入", 1, "N", "T", "       欢迎NT加入", 9, 2},
           Case{"[tab]欢迎[name]加入", 7, "N", "T", "       欢迎NT加入", -1, 0},
           Case{"[name]和[name]", 0, "王老师", "·教师", "王老师·教师和王老师·教师", 0, 6},
           Case{"没有名字[tab]", 1, "N", "", "没有名字       ", -1, 0},
           Case{"😀[name]", 1, "李", "", "😀李", 2, 1},
       }) {
    auto user = userOf(c.role, c.nick, c.tag);
    auto made = CourseIntroduce::make(c.introduce, user.get());
    ASSERT_TRUE(made) << c.introduce;
    EXPECT_EQ(made->text, c.text) << c.introduce;
    if (c.location < 0) {
      EXPECT_FALSE(made->link) << c.introduce << " role " << c.role;
      continue;
    }
    ASSERT_TRUE(made->link) << c.introduce;
    EXPECT_EQ(made->link->location, c.location) << c.introduce;
    EXPECT_EQ(made->link->length, c.length) << c.introduce;
    EXPECT_EQ(made->link->target, "qkl://user?userId=20001");
  }
  EXPECT_FALSE(CourseIntroduce::make("", userOf(1, "N", "").get())) << "an empty text changes nothing";
  // Unlike an empty text, a missing user still gives a result, with [name] replaced by nothing.
  auto nobody = CourseIntroduce::make("欢迎[name]", nullptr);
  ASSERT_TRUE(nobody);
  EXPECT_EQ(nobody->text, "欢迎");
  EXPECT_FALSE(nobody->link) << "no name, nothing to tap";
}

}  // namespace
}  // namespace qkl
