// Class circle, activities and class spaces: rich text, posts, activities and articles.

#include <gtest/gtest.h>

#include "CatalogueTesting.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"

namespace {

using qkl::test::with;

// List setters take a shared pointer to such a vector, so a list has three states: unset, set to
// null, and set but empty. Only the last one is written, with a count of 0.
template <class T>
using ListOf = std::vector<std::shared_ptr<T>>;

// kCursor below holds the same two values and includes the closing 00, so a row embeds it directly
// after the struct header, for example after 0c0001.
std::shared_ptr<QKLCommonPageContext> cursor() { return QKLCommonPageContext::initWithMember("a", 7); }
constexpr const char* kCursor = "0b0001 00000001 61 0a0002 0000000000000007 00";

// Records are compared by userId, so the nickname has a default and is passed only where a test
// needs two versions of one user.
std::shared_ptr<QKLUserInfo> user(int64_t id, const char* nick = "n") {
  return with<QKLUserInfo>([&](auto& u) {
    u.setUserId(id);
    u.setNickName(nick);
  });
}

// Rich text as the phone makes it from a plain string: links set to nothing.
std::shared_ptr<QKLLinkText> plainText(const char* text) { return QKLLinkText::initWithText(text, nullptr); }

// An id of 0 and a missing uuid mean that the setter is not called, which is not the same as
// storing 0. An empty uuid does get set, and so does a negative id; FeedIdentity relies on both.
std::shared_ptr<QKLFeed> feed(int64_t id, std::optional<std::string> uuid) {
  return with<QKLFeed>([&](auto& f) {
    if (id != 0) f.setFeedId(id);
    if (uuid) f.setUuid(*uuid);
  });
}

// The argument order is that of the fields, type first and target second. What the id refers to
// depends on the type: a post for the likes and collections, a user for type 6.
std::shared_ptr<QKLPostFeedActionReq> action(int32_t type, int64_t id) {
  return QKLPostFeedActionReq::initWithActionType(type, id);
}

TEST(CircleCatalogue, EveryStructRoundTripsWithEveryFieldSet) {
  qkl::test::checkCatalogue("circle", 72);
}

TEST(CircleCatalogue, GoldenBytes) {
  // Where std::nullopt fills the validation column, it is there so that the closing false can
  // follow. Missing fields have a table of their own in the Validation test.
  qkl::test::checkGoldenRows({
      // Rich text and share items
      {"text without links field", with<QKLLinkText>([](auto& t) { t.setText("a"); }), "0b0001 00000001 61 00"},
      {"text with an empty links list",
       QKLLinkText::initWithText("a", std::make_shared<ListOf<QKLLink>>()),
       "0b0001 00000001 61 0f0002 0c 00000000 00"},
      {"text set to nothing is left out", QKLLinkText::initWithText(std::nullopt, nullptr), "00", std::nullopt, false},
      {"share with no field", std::make_shared<QKLShare>(), "00"},
      // Feed lists
      {"class circle first page: actId 0, no cursor",
       with<QKLGetFeedListReq>([](auto& r) {
         // The first page is asked for with the cursor set to nothing, which writes no field 1. An
         // actId of 0 is a real value and takes eight zero bytes.
         r.setContext(nullptr);
         r.setActId(0);
       }),
       "0a0002 0000000000000000 00", std::nullopt, false},
      {"class circle next page: the cursor as it arrived",
       with<QKLGetFeedListReq>([](auto& r) {
         // The cursor goes in as a nested struct: 0c0001, its two fields, its own 00, and only
         // then field 2 of the request.
         r.setContext(cursor());
         r.setActId(0);
       }),
       std::string("0c0001 ") + kCursor + " 0a0002 0000000000000000 00"},
      {"activity newest list over all classes: feedListType as i16",
       with<QKLGetFeedListReq>([](auto& r) {
         r.setActId(42);
         // List type 0 must be written out, as 060006 0000. Treating zero as missing would make
         // this request the same as one without a list type.
         r.setFeedListType(0);
       }),
       "0a0002 000000000000002a 060006 0000 00"},
      {"activity hot list of one class",
       with<QKLGetFeedListReq>([](auto& r) {
         r.setActId(42);
         // Naming a class adds field 5 between the activity and the list type. The row above
         // leaves it unset to ask for all classes, so no special class id is sent there.
         r.setClassId(9);
         r.setFeedListType(1);
       }),
       "0a0002 000000000000002a 0a0005 0000000000000009 060006 0001 00"},
      // Posting and actions
      {"like", action(0, 1234), "080001 00000000 0a0002 00000000000004d2 00"},
      {"take the like back", action(1, 1234), "080001 00000001 0a0002 00000000000004d2 00"},
      {"collect", action(3, 1234), "080001 00000003 0a0002 00000000000004d2 00"},
      {"take the collection back", action(4, 1234), "080001 00000004 0a0002 00000000000004d2 00"},
      {"clear the circle messages of user 99", action(6, 99), "080001 00000006 0a0002 0000000000000063 00"},
      {"comment that answers nobody: fields 1 and 2, text without links",
       with<QKLPostCommentReq>([](auto& r) {
         r.setFeedId(1234);
         // The content closes with its own 00 before the request's. Its links were set to nothing
         // and leave no trace, which is why the length-2 text 6f6b is followed at once by the two
         // end bytes.
         r.setContent(plainText("ok"));
       }),
       "0a0001 00000000000004d2 0c0002 0b0001 00000002 6f6b 00 00", std::nullopt, false},
      {"written post without photos, to the class circle",
       with<QKLPostFeedReq>([](auto& r) {
         r.setContent(plainText("hi"));
         // An empty photo list is written as a list of strings with count 0. The shared link in
         // the next row does not call this setter at all, and its bytes have no field 2.
         r.setPhotoList(std::make_shared<std::vector<std::string>>());
         r.setFakeId("f");
         r.setActId(0);
       }),
       "0c0001 0b0001 00000002 6869 00 0f0002 0b 00000000 0b0003 00000001 66 0a0004 0000000000000000 00", std::nullopt,
       false},
      {"shared link: empty content, type 1, the share item; no photos, fakeId or actId",
       with<QKLPostFeedReq>([](auto& r) {
         // The content has a text set to nothing, so it shrinks to 0c0001 00: the struct is there
         // but empty. Not setting content would drop the field header as well.
         r.setContent(QKLLinkText::initWithText(std::nullopt, nullptr));
         r.setFeedType(1);
         // The share sets just one field, so its bytes are id 4 with length 0a, the ten characters
         // of the jump address, and a 00 of its own before the request's.
         r.setShare(with<QKLShare>([](auto& s) { s.setJumpUrl("qkl://news"); }));
       }),
       "0c0001 00 080005 00000001 0c0006 0b0004 0000000a 716b6c3a2f2f6e657773 00 00", std::nullopt, false},
      // Activities
      {"activity without last day, empty range, no cover",
       with<QKLAmusementInfo>([](auto& a) {
         a.setActName("a");
         a.setStartTime(1);
         // An end time of 0 is written, while the last day, which has no setter call here, leaves
         // a gap at id 2.
         a.setEndTime(0);
         // The empty class list names 0a as its element type, since class ids are i64; an empty
         // list still has to say what it would contain.
         a.setClassList(std::make_shared<std::vector<int64_t>>());
         // The cover is set to nothing and so adds no bytes after the list, which is what makes
         // the closing false necessary.
         a.setPhotoURL(std::nullopt);
       }),
       "0b0001 00000001 61 0a0003 0000000000000001 0a0004 0000000000000000 0f0005 0a 00000000 00", std::nullopt, false},
      {"banner activities", with<QKLGetMyAmusementListReq>([](auto& r) { r.setQueryBanner(true); }),
       "020004 01 00"},
      {"first page of the activity list",
       with<QKLGetMyAmusementListReq>([](auto& r) {
         r.setContext(nullptr);
         // In 020004 00 00 the first single byte is the false flag and the second ends the struct.
         // Leaving out a false flag would shorten the request by four bytes.
         r.setQueryBanner(false);
       }),
       "020004 00 00", std::nullopt, false},
      {"further page of the activity list",
       with<QKLGetMyAmusementListReq>([](auto& r) {
         // Compared with the first page, the cursor is the only difference, and it goes in front
         // because its id is 1.
         r.setContext(cursor());
         r.setQueryBanner(false);
       }),
       std::string("0c0001 ") + kCursor + " 020004 00 00"},
      {"detail before a class is chosen",
       with<QKLGetAmusementReq>([](auto& r) {
         r.setActId(42);
         // Class 0 here and class -1 in the next row are both sent as plain numbers. Neither is
         // turned into an unset field, so the two cases stay distinct on the wire.
         r.setClassId(0);
       }),
       "0a0001 000000000000002a 0a0002 0000000000000000 00"},
      {"detail over all classes",
       with<QKLGetAmusementReq>([](auto& r) {
         r.setActId(42);
         // As an i64 in two's complement, -1 becomes eight ff bytes.
         r.setClassId(-1);
       }),
       "0a0001 000000000000002a 0a0002 ffffffffffffffff 00"},
      {"statistics first page", with<QKLGetAmusementStatisticsReq>([](auto& r) { r.setContext(nullptr); }), "00",
       std::nullopt, false},
      {"statistics answer skips id 5",
       with<QKLGetAmusementStatisticsRsp>([](auto& r) {
         r.setAmusementList(std::make_shared<ListOf<QKLAmusement>>());
         r.setHasMore(true);
         r.setTotalAmusementCount(3);
         r.setContext(cursor());
         // The ids run 1, 2, 3, 4, 6, so this flag must not be moved up to 5. The reading test
         // below sends a bool under id 5 and expects it to be ignored.
         r.setNeedRefresh(true);
       }),
       std::string("0f0001 0c 00000000 020002 01 080003 00000003 0c0004 ") + kCursor + " 020006 01 00"},
      {"school activities: nothing set", std::make_shared<QKLGetSchoolAmusementListReq>(), "00"},
      {"school activities: school only",
       with<QKLGetSchoolAmusementListReq>([](auto& r) { r.setSchoolId(7); }), "0a0001 0000000000000007 00"},
      // Class spaces and articles
      {"new article writes its two defaults",
       std::make_shared<QKLSpaceArticle>(), "0a0008 0000000000000000 0a000b 0000000000000000 00"},
      {"class space: logo is field 3",
       QKLClassSpaceInfo::initWithName("n", 1, "l", 2, 3),
       "0b0001 00000001 6e 0a0002 0000000000000001 0b0003 00000001 6c 0a0004 0000000000000002 "
       "0a0005 0000000000000003 00"},
      {"flat class space: gradeName pushes logo to field 4",
       QKLClassSpaceInfoTmp::initWithName("n", 1, "g", "l", 2, 3),
       "0b0001 00000001 6e 0a0002 0000000000000001 0b0003 00000001 67 0b0004 00000001 6c "
       "0a0005 0000000000000002 0a0006 0000000000000003 00"},
      {"school article page: i32 paging", QKLSchoolArticleListReq::initWithSchoolId(1, 2, 20),
       "0a0001 0000000000000001 080002 00000002 080003 00000014 00"},
      {"class article page: i64 paging", QKLGetClassArticleReq::initWithClassId(1, 2, 20),
       "0a0001 0000000000000001 0a0002 0000000000000002 0a0003 0000000000000014 00"},
      {"article class ids are i64",
       with<QKLCreateArticleReq>([](auto& r) {
         // The second id is 2^32 + 1, so its bytes are 00000001 00000001. Cut down to 32 bits it
         // would turn into 1 without any error, which a small id could not reveal.
         r.setClassList(std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{3, 4294967297}));
       }),
       "0f0003 0a 00000002 0000000000000003 0000000100000001 00"},
      {"empty grade request", std::make_shared<QKLGetUserGradeAndClassReq>(), "00"},
      {"empty class-space request", std::make_shared<QKLGetTeacherClassSpaceListReq>(), "00"},
      {"empty app article request", std::make_shared<QKLgetSchoolArticleListAppReq>(), "00"},
      {"empty app article answer", std::make_shared<QKLgetSchoolArticleListAppRsp>(), "00"},
  });
}

// A wrong type is skipped and not converted, even where the value would fit. The paging rows show
// it in both directions: the school request wants i32 and ignores i64, the class request wants i64
// and ignores i32.
TEST(CircleCatalogue, ReadingSkipsUnknownIdsAndWrongTypes) {
  // A row gives the bytes and the object they must produce. An object fresh from its constructor
  // as the expected result means that nothing in the bytes was accepted; for an article it still
  // has its two defaults.
  qkl::test::checkReadRows({
      {"link location as i64", "0a0001 0000000000000001 080002 00000003 0b0003 00000001 78 00",
       with<QKLLink>([](auto& l) {
         // Location is missing from the expected link because its bytes carry type 0a. The length
         // and the link text after it must still be read.
         l.setLength(3);
         l.setLink("x");
       })},
      {"unknown id inside a share", "0b0009 00000001 78 0b0002 00000001 74 00",
       with<QKLShare>([](auto& s) { s.setTitle("t"); })},
      {"activity version as i32", "0a0001 0000000000000001 080015 00000001 00",
       with<QKLAmusement>([](auto& a) { a.setActId(1); })},
      {"participation ratio as a number", "0a0001 0000000000000001 080012 00000023 00",
       with<QKLAmusement>([](auto& a) { a.setActId(1); })},
      {"statistics: a bool under id 5 is not needRefresh", "020005 01 020002 01 00",
       with<QKLGetAmusementStatisticsRsp>([](auto& r) { r.setHasMore(true); })},
      {"statistics: total as i64", "0a0003 0000000000000003 00", std::make_shared<QKLGetAmusementStatisticsRsp>()},
      {"school activities: count as i32", "080002 00000005 00", std::make_shared<QKLGetSchoolAmusementListRsp>()},
      {"school article page: i64 paging is skipped", "0a0002 0000000000000002 0a0003 0000000000000014 00",
       std::make_shared<QKLSchoolArticleListReq>()},
      {"class article page: i32 paging is skipped", "080002 00000002 080003 00000014 00",
       std::make_shared<QKLGetClassArticleReq>()},
      {"article without fields 8 and 11 keeps the defaults", "0a0001 0000000000000005 00",
       with<QKLSpaceArticle>([](auto& a) { a.setArticleId(5); })},
      {"article visits as i32 keeps the default", "080008 00000009 00", std::make_shared<QKLSpaceArticle>()},
      {"empty feed page is set and empty", "0f0001 0c 00000000 00",
       with<QKLGetFeedListRsp>([](auto& r) { r.setFeedList(std::make_shared<ListOf<QKLFeed>>()); })},
      {"comment answer without its id", "00", std::make_shared<QKLPostCommentRsp>()},
  });
}

// Validation looks at whether a field is set, not at its value, and reports the first one missing.
// It does not descend into list elements: a text whose list holds an empty link passes, although
// that link on its own fails.
TEST(CircleCatalogue, Validation) {
  auto article = QKLSpaceArticle::initWithArticleId(1, 2, "t", "t", "c", 3, "a", 4, 5, "c", 6, "p", "a",
                                                    std::make_shared<std::vector<int64_t>>());
  // The initialiser fills in every field, and this takes one away again. A default given at
  // construction does not come back after an unset, so validation has to report visits.
  article->unsetVisits();
  qkl::test::checkValidationRows({
      {"empty link", std::make_shared<QKLLink>(), "location"},
      {"empty rich text", std::make_shared<QKLLinkText>(), "text"},
      {"rich text set to nothing passes", QKLLinkText::initWithText(std::nullopt, nullptr), ""},
      {"links are not looked into",
       QKLLinkText::initWithText("a", std::make_shared<ListOf<QKLLink>>(ListOf<QKLLink>{std::make_shared<QKLLink>()})),
       ""},
      {"share", std::make_shared<QKLShare>(), ""},
      {"placeholder feed", with<QKLFeed>([](auto& f) {
         // A feed the phone has made but the server has not answered yet has a uuid and no feedId.
         // It fails validation, but the archive test below stores one like it, so archiving must
         // not require a valid struct.
         f.setUuid("u");
         f.setUser(user(1));
         f.setCreateTime(5);
       }),
       "feedId"},
      {"comment", std::make_shared<QKLComment>(), "commentId"},
      {"circle message without origin", with<QKLMiniFeed>([](auto& m) {
         m.setFeedId(1);
         // A user set to null counts as set, so the check moves on and stops at origin instead.
         m.setUser(nullptr);
         m.setCreateTime(1);
         m.setType(9);
       }),
       "origin"},
      {"feed page by class", std::make_shared<QKLGetFeedListByClassIdReq>(), "classId"},
      {"circle messages without cursor",
       with<QKLGetMyFeedListRsp>([](auto& r) { r.setFeedList(std::make_shared<ListOf<QKLMiniFeed>>()); }),
       "context"},
      {"empty comment request", std::make_shared<QKLPostCommentReq>(), "feedId"},
      {"comment request without text", with<QKLPostCommentReq>([](auto& r) { r.setFeedId(1); }), "content"},
      {"empty action", std::make_shared<QKLPostFeedActionReq>(), "actionType"},
      {"action without target", with<QKLPostFeedActionReq>([](auto& r) { r.setActionType(0); }), "actionId"},
      {"post needs nothing", std::make_shared<QKLPostFeedReq>(), ""},
      {"feed answer", std::make_shared<QKLGetFeedRsp>(), "feed"},
      {"post answer", std::make_shared<QKLPostFeedRsp>(), "feedId"},
      {"activity info without start", with<QKLAmusementInfo>([](auto& a) { a.setActName("a"); }), "startTime"},
      {"activity without author", with<QKLAmusement>([](auto& a) {
         // The activity's id and name are present, so user is the next field to be missed.
         a.setActId(1);
         a.setActName("a");
       }),
       "user"},
      {"publish without base", std::make_shared<QKLPostAmusementReq>(), "base"},
      {"change without base", with<QKLModifyAmusementReq>([](auto& r) { r.setActId(1); }), "base"},
      {"activity page request", std::make_shared<QKLGetMyAmusementListReq>(), ""},
      {"deleted activity answer", std::make_shared<QKLDelAmusementRsp>(), ""},
      {"statistics without total", with<QKLGetAmusementStatisticsRsp>([](auto& r) {
         r.setAmusementList(std::make_shared<ListOf<QKLAmusement>>());
         // A false hasMore satisfies the check just as true would. The total is then the first
         // field that has no value.
         r.setHasMore(false);
       }),
       "totalAmusementCount"},
      {"school activities without count",
       with<QKLGetSchoolAmusementListRsp>([](auto& r) { r.setAmusementList(std::make_shared<ListOf<QKLAmusement>>()); }),
       "amusementCount"},
      {"new article", std::make_shared<QKLSpaceArticle>(), "articleId"},
      {"article whose visits were unset", article, "visits"},
      {"grade with empty class spaces", QKLSchoolGradeList::initWithGradeName("g", std::make_shared<ListOf<QKLClassSpaceInfo>>()), ""},
      {"grade without class spaces", with<QKLSchoolGradeList>([](auto& g) { g.setGradeName("g"); }),
       "classSpaceInfoList"},
      {"class space without article count", with<QKLClassSpaceInfo>([](auto& c) {
         // The name reported is article_count, with the underscore, because validation uses the
         // field's name exactly as it is defined.
         c.setName("n");
         c.setClassId(1);
         c.setLogo("l");
       }),
       "article_count"},
      {"article creation without type", with<QKLCreateArticleReq>([](auto& r) {
         r.setTitle("t");
         r.setTag("g");
         // An empty class list is enough to count as set, so the missing type is reported and not
         // the list.
         r.setClassList(std::make_shared<std::vector<int64_t>>());
       }),
       "type"},
      {"empty article creation", std::make_shared<QKLCreateArticleReq>(), "title"},
      {"class articles without class space", with<QKLGetClassArticleRsp>([](auto& r) {
         r.setArticleList(std::make_shared<ListOf<QKLSpaceArticle>>());
         // A total of 0 together with an empty list is a complete answer; only classInfo is still
         // missing.
         r.setTotalNumber(0);
       }),
       "classInfo"},
  });
}

// Two feeds are the same when they share a positive id or a non-empty uuid. Either match is
// enough, which lets a local placeholder be recognised in the feed that the server returns for it.
TEST(CircleCatalogue, FeedIdentity) {
  struct Case {
    int64_t idA;
    std::optional<std::string> uuidA;
    int64_t idB;
    std::optional<std::string> uuidB;
    bool same;
  };
  const Case cases[] = {
      {5, "x", 5, "y", true},               // same stored id, different uuids
      {5, "u", 6, "u", true},               // different stored ids, one uuid
      {0, "u", 5, "u", true},               // placeholder and the feed returned for it
      {0, "u", 5, std::nullopt, false},     // returned feed without the uuid
      {0, std::nullopt, 0, std::nullopt, false},
      {0, "", 0, "", false},                // empty uuids identify nothing
      {-3, std::nullopt, -3, std::nullopt, false},  // ids count only when positive
      {5, std::nullopt, 6, std::nullopt, false},
  };
  // Every row is checked in both directions, and isEqualToFeed must agree with isEqual.
  for (const auto& c : cases) {
    auto a = feed(c.idA, c.uuidA);
    auto b = feed(c.idB, c.uuidB);
    // The trace names both feeds in a failure message, as the loop runs the same assertions for
    // every row.
    SCOPED_TRACE(a->description() + " / " + b->description());
    EXPECT_EQ(a->isEqual(*b), c.same);
    EXPECT_EQ(b->isEqual(*a), c.same);
    EXPECT_EQ(a->isEqualToFeed(*b), c.same);
    // Hashes are compared only for equal feeds, since different feeds may share a hash. The first
    // row has one id and two uuids, the second two ids and one uuid, so a hash built from either
    // value would break one of them.
    if (c.same) {
      EXPECT_EQ(a->hash(), b->hash());
    }
  }
  auto lone = feed(0, std::nullopt);
  // A feed with neither id nor uuid equals no other such feed, but it must equal itself. The
  // object's own identity therefore has to count as well as the two keys.
  EXPECT_TRUE(lone->isEqual(*lone));

  // A circle message compares its post by the identity.
  auto message = [](std::shared_ptr<QKLFeed> origin) {
    // Everything except the origin is the same in each message, so the comparison turns on the
    // post alone.
    return QKLMiniFeed::initWithFeedId(1, user(2), 3, 1, origin, nullptr, plainText("c"));
  };
  auto stored = feed(5, "u");
  // The like count sets the stored post apart from the placeholder. A comparison of origins field
  // by field would fail here, while the shared uuid makes them match.
  stored->setLikeCount(10);
  EXPECT_TRUE(message(feed(0, "u"))->isEqual(*message(stored)));
  EXPECT_FALSE(message(feed(0, "u"))->isEqual(*message(feed(6, "v"))));
}

TEST(CircleCatalogue, CommentsCompareFieldByFieldWithUsersById) {
  auto comment = [](std::shared_ptr<QKLUserInfo> author) {
    // The id, reply and time are fixed, so two comments from this helper can differ only in their
    // author.
    return QKLComment::initWithCommentId(0, author, plainText("hi"), nullptr, 0, 100);
  };
  // The nested author is compared by the user record's own rule, so a changed nickname does not
  // make a comment a different one.
  EXPECT_TRUE(comment(user(1, "old name"))->isEqual(*comment(user(1, "new name"))));
  EXPECT_FALSE(comment(user(1))->isEqual(*comment(user(2))));
  // The helper passes null as the reply, which marks it as set. Unsetting it changes nothing in
  // the value, only in the set flag.
  auto unsetReply = comment(user(1));
  unsetReply->unsetReply();
  EXPECT_FALSE(comment(user(1))->isEqual(*unsetReply));  // set to nothing is not unset
}

TEST(CircleCatalogue, ArchivesKeepExactlyTheSetFields) {
  // A placeholder in the feed cache.
  auto placeholder = with<QKLFeed>([](auto& f) {
    // No feedId and no like list are set here; both must still be unset after restoring and not
    // turn into 0 or an empty list.
    f.setUser(user(1));
    f.setCreateTime(1700000000);
    f.setUuid("0f8fad5b-d9cb-469f-a165-70867728950e");
    f.setPhotoList(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"file:///a.jpg"}));
  });
  auto restored = qkl::unarchive<std::shared_ptr<QKLFeed>>(qkl::archivedDataOf(placeholder));
  // Two things can go wrong: the archive may not be readable, or it may hold a null pointer. Both
  // have to be ruled out before the double dereference below.
  ASSERT_TRUE(restored.has_value() && *restored != nullptr);
  EXPECT_FALSE((*restored)->feedIdIsSet());
  EXPECT_FALSE((*restored)->likeListIsSet());
  // Comparing bytes is stricter than isEqual here, since two feeds with the same uuid are already
  // equal whatever else was lost.
  EXPECT_EQ(qkl::test::writtenBytes(**restored), qkl::test::writtenBytes(*placeholder));

  // A post waiting in the task queue.
  auto post = QKLPostFeedReq::initWithContent(plainText("hi"),
                                              std::make_shared<std::vector<std::string>>(std::vector<std::string>{"task-1"}),
                                              "f", 0, 1, std::make_shared<QKLShare>());
  auto queued = qkl::unarchive<std::shared_ptr<QKLPostFeedReq>>(qkl::archivedDataOf(post));
  ASSERT_TRUE(queued.has_value() && *queued != nullptr);
  // This reaches into the nested values too, so the text, the photo list and the empty share all
  // have to survive the queue.
  EXPECT_TRUE((*queued)->isEqual(*post));
  // The wire format would drop this state, as the golden rows for plain texts show. A queued post
  // therefore has to be kept as an archive and not as its written bytes if it is to come back
  // equal.
  EXPECT_TRUE((*queued)->content()->linksIsSet());  // kept as set to nothing
  EXPECT_EQ((*queued)->content()->links(), nullptr);

  // An article restored from an archive without "visits" gets no default.
  qkl::ArchiveValue coder = qkl::ArchiveValue::object(QKLSpaceArticle::kClassName);
  // The archive is built by hand with a single key, which imitates one that was stored without the
  // other fields.
  coder.setField("articleId", qkl::ArchiveValue::integer(5));
  auto article = QKLSpaceArticle::initWithCoder(coder);
  ASSERT_NE(article, nullptr);
  EXPECT_TRUE(article->articleIdIsSet());
  // A new article starts with these two fields set, and so does one read from bytes. Restoring
  // from an archive must leave them unset, because it reproduces the fields that were stored and
  // adds nothing.
  EXPECT_FALSE(article->visitsIsSet());
  EXPECT_FALSE(article->articleTypeIsSet());
}

// The command is the class name without its prefix. Where a capital follows QKL, all three letters
// go; in the name with a lower-case g after them, the L stays and only QK is removed. The server
// name depends on this, so a tidier class name would change the request.
TEST(CircleCatalogue, RequestNames) {
  EXPECT_EQ(QKLgetSchoolArticleListAppReq().command(), "LgetSchoolArticleListAppReq");
  // className() yields a C string, so the text has to be compared and not the pointer.
  EXPECT_STREQ(QKLgetSchoolArticleListAppReq().newResponse()->className(), "QKLgetSchoolArticleListAppRsp");
  EXPECT_EQ(QKLSchoolArticleListReq().command(), "SchoolArticleListReq");
  EXPECT_EQ(QKLGetAmusementStatisticsReq().command(), "GetAmusementStatisticsReq");
}

}  // namespace
