// News, news comments, banners and school background messages.

#include <gtest/gtest.h>

#include "CatalogueTesting.h"
#include "protocol/news/NewsTypes.h"

namespace {

using qkl::test::with;

// Builds a new cursor on each call. Its values have to agree with kNewsCursor below, so change the
// two together.
std::shared_ptr<QKLCommonPageContext> newsCursor() {
  return QKLCommonPageContext::initWithMember("a", 7);
}

// The cursor as it is written inside a field: member "a", timeStamp 7, stop.
constexpr const char* kNewsCursor = "0b0001 00000001 61 0a0002 0000000000000007 00";

TEST(NewsCatalogue, EveryStructRoundTripsWithEveryFieldSet) {
  qkl::test::checkCatalogue("news", 30);
}

TEST(NewsCatalogue, GoldenBytes) {
  qkl::test::checkGoldenRows({
      {"top ten: no field", std::make_shared<QKLGetNewsTop10Req>(), "00"},
      {"first page of category 12",
       with<QKLGetNewsListPageReq>([](auto& r) {
         // An i16 takes the type byte 06 and two bytes, hence 060002 0001. The category is an i64,
         // and 12 ends it in 0c. The context is not set, which is what makes this a first page.
         r.setActionType(1);
         r.setCategoryId(12);
       }),
       "060002 0001 0a0004 000000000000000c 00"},
      {"a cursor set to nothing is not written, and does not read back",
       with<QKLGetNewsListPageReq>([](auto& r) {
         // The nil cursor raises the set flag but writes nothing, so the bytes equal those of the
         // row above. Reading them gives a request whose context is unset, and the two compare
         // unequal; the false at the end of the row says so.
         r.setContext(nullptr);
         r.setActionType(1);
         r.setCategoryId(12);
       }),
       "060002 0001 0a0004 000000000000000c 00", std::nullopt, false},
      {"collected news writes the category even when it is 0",
       with<QKLGetNewsListPageReq>([](auto& r) {
         // Zero is a value like any other once the setter has run: field 4 is written with eight
         // zero bytes. Only a field that was never set is left out.
         r.setActionType(2);
         r.setCategoryId(0);
       }),
       "060002 0002 0a0004 0000000000000000 00"},
      {"next page of comments carries the cursor as field 3",
       with<QKLGetNewsCommentListReq>([](auto& r) {
         // The cursor text already ends in its own stop byte, so the row appends just one more 00
         // for the request itself.
         r.setNewsId(5);
         r.setActType(2);
         r.setContext(newsCursor());
       }),
       std::string("0a0001 0000000000000005 060002 0002 0c0003 ") + kNewsCursor + " 00"},
      {"collect: no extraId",
       with<QKLPostNewsActionReq>([](auto& r) {
         // With extraId unset the ids go from 1 straight to 3; the reader finds fields by id and
         // needs no placeholder.
         r.setNewsId(5);
         r.setActionType(4);
       }),
       "0a0001 0000000000000005 060003 0004 00"},
      {"like comment 77 of article 5",
       with<QKLPostNewsActionReq>([](auto& r) {
         // The article goes in field 1 and the comment in field 2, where 77 is 0x4d.
         r.setNewsId(5);
         r.setExtraId(77);
         r.setActionType(2);
       }),
       "0a0001 0000000000000005 0a0002 000000000000004d 060003 0002 00"},
      {"comment with the share toggle off still writes false",
       with<QKLPostWriteCommentReq>([](auto& r) {
         // The toggle is written as 020003 00, and the 00 behind it is the stop byte. The receiver
         // can thus tell a toggle that is off from one that was not sent.
         r.setNewsId(5);
         r.setComment("hi");
         r.setIsShared(false);
       }),
       "0a0001 0000000000000005 0b0002 00000002 6869 020003 00 00"},
      {"banners of position 0",
       with<QKLGetBannerListReq>([](auto& r) { r.setType(0); }), "0a0001 0000000000000000 00"},
      {"background post with no address",
       with<QKLPostSchoolBackgroundImgReq>(
           [](auto& r) { r.setUrlList(std::make_shared<std::vector<std::string>>()); }),
       "0f0001 0b 00000000 00"},
      {"news banners: no field", std::make_shared<QKLGetNewsBannerListReq>(), "00"},
      {"comment page: hasMore at 2, cursor at 3",
       with<QKLGetNewsCommentListRsp>([](auto& r) {
         // The list has to be set, even if empty, to appear as 0f0001 0c 00000000; otherwise the
         // bytes would start at field 2.
         r.setCommentList(std::make_shared<std::vector<std::shared_ptr<QKLNewsCommentDetail>>>());
         r.setHasMore(true);
         r.setContext(newsCursor());
       }),
       std::string("0f0001 0c 00000000 020002 01 0c0003 ") + kNewsCursor + " 00"},
      {"news page: cursor at 2, hasMore at 3",
       with<QKLGetNewsListPageRsp>([](auto& r) {
         // Same kinds of field as in the comment page, but ids 2 and 3 are swapped: the cursor is
         // 0c0002 here and 0c0003 there. Mixing them up would make the reader skip both fields as
         // mismatched types.
         r.setNewsListPage(std::make_shared<std::vector<std::shared_ptr<QKLNews>>>());
         r.setContext(newsCursor());
         r.setHasMore(true);
       }),
       std::string("0f0001 0c 00000000 0c0002 ") + kNewsCursor + " 020003 01 00"},
  });
}

TEST(NewsCatalogue, ReadingSkipsUnknownIdsAndWrongTypes) {
  qkl::test::checkReadRows({
      {"id 16 of a news record is skipped",
       "0a0001 0000000000000001 0b0010 00000001 78 0b0002 00000001 74 00",
       with<QKLNews>([](auto& n) {
         // The unknown field 0x0010 lies between the two known ones and holds the string "x". The
         // title "t" (74) is found only if the reader skips the four length bytes and the one
         // character.
         n.setNewsId(1);
         n.setTitle("t");
       })},
      {"a type sent as i32 stays unset", "080005 00000001 0a0001 0000000000000009 00",
       with<QKLNews>([](auto& n) { n.setNewsId(9); })},
      {"an empty reply skips whatever arrives", "0a0001 0000000000000005 0c0002 0b0001 00000000 00 00",
       std::make_shared<QKLPostNewsActionRsp>()},
  });
  // With no field to add to it, the hash keeps its starting value of 17, and two instances are
  // equal because there is nothing in which they could differ.
  EXPECT_EQ(QKLPostQuestionRsp().hash(), 17u);
  EXPECT_TRUE(QKLPostQuestionRsp().isEqual(QKLPostQuestionRsp()));
  EXPECT_EQ(QKLPostQuestionRsp().description(), "QKLPostQuestionRsp()");
  QKLQKLProtocolConstants::initialize();  // the definitions' constants holder exists and holds nothing
}

TEST(NewsCatalogue, Validation) {
  // Each row pairs a struct with the one field that must be reported, or with an empty string if
  // it passes. The check stops at the first missing field, so the name also shows that the
  // required fields before it were accepted.
  qkl::test::checkValidationRows({
      {"news page without actionType", with<QKLGetNewsListPageReq>([](auto& r) { r.setCategoryId(3); }),
       "actionType"},
      {"detail", std::make_shared<QKLGetNewsDetailReq>(), "newsId"},
      {"comment page without actType", with<QKLGetNewsCommentListReq>([](auto& r) { r.setNewsId(1); }),
       "actType"},
      {"comment without text", with<QKLPostWriteCommentReq>([](auto& r) { r.setNewsId(1); }), "comment"},
      {"action without actionType", with<QKLPostNewsActionReq>([](auto& r) { r.setNewsId(1); }),
       "actionType"},
      {"background post", std::make_shared<QKLPostSchoolBackgroundImgReq>(), "urlList"},
      {"banner request needs nothing", std::make_shared<QKLGetBannerListReq>(), ""},
      {"top ten needs nothing", std::make_shared<QKLGetNewsTop10Req>(), ""},
      {"a news record needs its id first", std::make_shared<QKLNews>(), "newsId"},
      {"a vote needs voted last",
       with<QKLNewsVoteDetail>([](auto& v) {
         v.setVoteId(1);
         v.setTitle("t");
         v.setType(1);
         v.setVoteItems(nullptr);  // set to nothing still counts as set
         v.setEndTime(2);
       }),
       "voted"},
  });
}

// The archive has to preserve which fields were set, not just their values; otherwise the restored
// banner would not equal the original.
TEST(NewsCatalogue, StoredBannerKeepsOnlyItsSetFields) {
  auto banner = with<QKLBanner>([](auto& b) { b.setPicUrl("http://p"); });
  auto back = qkl::unarchive<std::shared_ptr<QKLBanner>>(qkl::archivedDataOf(banner));
  // Two things can go wrong: no value at all, or a value that is a nil pointer. The first has to
  // be tested before the dereference, and the assertion ends the test before the lines below use
  // the pointer.
  ASSERT_TRUE(back.has_value() && *back != nullptr);
  EXPECT_TRUE((*back)->picUrlIsSet());
  EXPECT_FALSE((*back)->jumpUrlIsSet());
  EXPECT_TRUE((*back)->isEqual(*banner));
}

}  // namespace
