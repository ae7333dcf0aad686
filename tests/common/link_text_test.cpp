/*
 * Checks texts that carry links, from building them to handing them to a label. A link is a
 * location and a length counted in UTF-16 units plus an optional target, so each step that joins
 * or cuts text has to keep those ranges in line with it. Users become text with a link over the
 * name, detection finds links in plain text, and labelLinks filters what a label may use. The
 * style functions turn the same text into attributes. Links are shared objects, so moving one is
 * seen by each list that holds it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/QKLLinkTextAddition.h"

namespace qkl {
namespace {

// Calls a setter only for a value that is given, so nullopt leaves the field unset while "" sets
// it to an empty string. The tests below use both.
std::shared_ptr<QKLUserInfo> user(int64_t id, std::optional<std::string> nick, std::optional<std::string> avatar = std::nullopt,
                                  std::optional<std::string> tag = std::nullopt) {
  auto info = std::make_shared<QKLUserInfo>();
  info->setUserId(id);
  if (nick) info->setNickName(nick);
  if (avatar) info->setAvatarURL(avatar);
  if (tag) info->setTag(tag);
  return info;
}

TEST(LinkTextTest, AppendShiftsTheAppendedLinksByTheUtf16LengthAndSharesThem) {
  auto head = linkTextWithString("你好");
  auto tail = QKLLinkText::initWithText("abc", std::make_shared<QKLLinkList>(QKLLinkList{QKLLink::initWithLocation(0, 3, "http://a.cn")}));
  appendText(*head, *tail);
  EXPECT_EQ(head->text(), "你好abc");
  ASSERT_TRUE(head->links());
  ASSERT_EQ(head->links()->size(), 1u);
  // The link started at 0 and moves by the two units of 你好. UTF-8 bytes would have moved it by 6.
  EXPECT_EQ((*head->links())[0]->location(), 2);
  EXPECT_EQ((*head->links())[0]->length(), 3);
  // The appended text is consumed: its own link moved too.
  EXPECT_EQ((*tail->links())[0]->location(), 2);

  // An emoji counts two units.
  auto emoji = linkTextWithString("😀");
  auto more = QKLLinkText::initWithText("x", std::make_shared<QKLLinkList>(QKLLinkList{QKLLink::initWithLocation(0, 1, "http://b.cn")}));
  appendText(*emoji, *more);
  EXPECT_EQ((*emoji->links())[0]->location(), 2);
}

TEST(LinkTextTest, AppendMakesAListOnlyForIncomingLinksAndKeepsTextOnNilText) {
  auto head = linkTextWithString("a");
  // An empty incoming list must not create one on the receiver: links stays null rather than
  // becoming an empty list.
  appendText(*head, *QKLLinkText::initWithText("b", std::make_shared<QKLLinkList>()));
  EXPECT_EQ(head->text(), "ab");
  EXPECT_EQ(head->links(), nullptr);

  QKLLinkText noText;
  appendText(*head, noText);
  EXPECT_EQ(head->text(), "ab");

  // The receiver may lack a text as well; the result is then just the appended one.
  QKLLinkText empty;
  appendText(empty, *linkTextWithString("c"));
  EXPECT_EQ(empty.text(), "c");
}

TEST(LinkTextTest, UserLinksEscapeTheAvatarAndPrintTheIdUnsigned) {
  struct Case {
    int64_t id;
    std::optional<std::string> avatar;
    std::string link;
  };
  // The avatar joins the link only when it is a non-empty http address; the https one is left out.
  // Escaping keeps its own & and = from adding a second userId to the query. An id of -1 prints as
  // 2^64 - 1, its unsigned reading.
  const Case cases[] = {
      {1234, std::nullopt, "qkl://user?userId=1234"},
      {1234, "", "qkl://user?userId=1234"},
      {1234, "http://a.cn/x.jpg?s=1&userId=9#f", "qkl://user?userId=1234&avatarURL=http%3A%2F%2Fa.cn%2Fx.jpg%3Fs%3D1%26userId%3D9%23f"},
      {1234, "https://a.cn/x.jpg", "qkl://user?userId=1234"},
      {-1, std::nullopt, "qkl://user?userId=18446744073709551615"},
  };
  for (const Case& c : cases) {
    auto link = linkWithUser(user(c.id, "王老师", c.avatar).get());
    EXPECT_EQ(link->link(), c.link);
    EXPECT_EQ(link->location(), 0);
    EXPECT_EQ(link->length(), 3);
  }
  auto text = linkTextWithUser(user(7, "李").get());
  EXPECT_EQ(text->text(), "李");
  EXPECT_EQ(text->links()->size(), 1u);
}

TEST(LinkTextTest, RoleTailAndTargetlessForms) {
  auto both = roleTailLinkTextWithUser(user(5, "小明", std::nullopt, "妈妈").get());
  EXPECT_EQ(both->text(), "小明妈妈");
  // The link spans nickname and tag, 2 + 2 units. With an empty tag it shrinks to the nickname's
  // 2.
  EXPECT_EQ((*both->links())[0]->length(), 4);
  EXPECT_EQ((*both->links())[0]->link(), "qkl://user?userId=5");

  auto noTag = roleTailLinkTextWithUser(user(5, "小明", std::nullopt, "").get());
  EXPECT_EQ(noTag->text(), "小明");
  EXPECT_EQ((*noTag->links())[0]->length(), 2);

  auto fake = roleTailFakeLinkTextWithUser(user(5, "", std::nullopt, "妈妈").get());
  ASSERT_NE(fake, nullptr);
  // Here the tag does not count towards the link: an empty nickname gives length 0 although the
  // tag is set. The link exists but has no target.
  EXPECT_EQ((*fake->links())[0]->length(), 0);
  EXPECT_FALSE((*fake->links())[0]->linkIsSet());
  // Even a null user yields a text object here, whereas fakeLinkTextWithUser below returns null
  // when the nickname is empty or unset.
  EXPECT_NE(roleTailFakeLinkTextWithUser(nullptr), nullptr);

  EXPECT_EQ(fakeLinkTextWithUser(user(5, "").get()), nullptr);
  EXPECT_EQ(fakeLinkTextWithUser(user(5, std::nullopt).get()), nullptr);
  auto named = fakeLinkTextWithUser(user(5, "小明").get());
  EXPECT_EQ((*named->links())[0]->length(), 2);
  EXPECT_FALSE((*named->links())[0]->link());
}

TEST(LinkTextTest, DetectionYieldsOnlyPhoneAndWebLinksInTextOrder) {
  auto found = detectLinks(*linkTextWithString("请拨13812345678或看https://qkl.cn/a"));
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0]->link(), "telprompt://13812345678");
  EXPECT_EQ((*found)[0]->location(), 2);
  EXPECT_EQ((*found)[0]->length(), 11);
  EXPECT_EQ((*found)[1]->link(), "https://qkl.cn/a");
  // The number covers units 2 to 12 and 或看 takes 13 and 14, so the address starts at 15.
  EXPECT_EQ((*found)[1]->location(), 15);

  // These may or may not yield a link, since an address inside the text could still be detected.
  // What must hold is that a target has one of the three allowed schemes.
  for (const char* text : {"ftp://files.qkl.cn/a", "javascript:alert(1)", "qkl://user?userId=1", "file:///etc/passwd"}) {
    auto none = detectLinks(*linkTextWithString(text));
    for (const auto& link : *none) {
      const std::string target = *link->link();
      EXPECT_TRUE(target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0 || target.rfind("telprompt://", 0) == 0)
          << text << " -> " << target;
    }
  }
  EXPECT_TRUE(detectLinks(*linkTextWithString("ftp://files.qkl.org/a"))->empty());
  EXPECT_TRUE(detectLinks(QKLLinkText())->empty());
}

TEST(LinkTextTest, LabelTakesOnlyLinksWithinTheText) {
  // The text has 12 units. The range 5 + 10 ends at 15 and is dropped, while 2 + 10 ends exactly
  // at 12 and stays. Null entries and negative locations are skipped, a missing target is kept,
  // and the order of the list is preserved.
  auto links = std::make_shared<QKLLinkList>(QKLLinkList{
      QKLLink::initWithLocation(5, 10, "http://a.cn"),  // reaches past 12 units
      QKLLinkList::value_type(nullptr),
      QKLLink::initWithLocation(-1, 2, "http://b.cn"),
      QKLLink::initWithLocation(2, 10, "http://c.cn"),
      QKLLink::initWithLocation(0, 3, std::nullopt),
  });
  auto text = QKLLinkText::initWithText("一二三四五六七八九十一二", links);
  EXPECT_EQ(labelLinks(*text), (std::vector<LabelLink>{{2, 10, "http://c.cn"}, {0, 3, std::nullopt}}));
}

TEST(LinkTextTest, StylesFollowTheTable) {
  QKLLinkText none;
  EXPECT_EQ(bodyAttributeString(none).text, "");
  // Without a colour the body style falls back to black, unlike the footnote style below, which
  // leaves its colour unset.
  EXPECT_EQ(bodyAttributeStringWithColor(none, std::nullopt, 16).style.color, 0x000000u);
  const TextStyle chatWhite = chatWhiteBodyAttributeString(none).style;
  EXPECT_EQ(chatWhite.color, 0xFFFFFFu);
  EXPECT_EQ(chatWhite.fontSize, 15);
  EXPECT_EQ(chatWhite.lineSpacing, 6);
  EXPECT_TRUE(chatWhite.maxLineHeightOfFont);
  const TextStyle scope = scopeAttributeString(none).style;
  EXPECT_EQ(scope.color, 0x999999u);
  EXPECT_EQ(scope.lineBreak, LineBreak::kWordWrap);
  EXPECT_EQ(scope.lineSpacing, 5);
  EXPECT_TRUE(subheadAttributeString(none).style.noUnderline);
  EXPECT_FALSE(footnoteAttributeString(none).style.color);
}

}  // namespace
}  // namespace qkl
