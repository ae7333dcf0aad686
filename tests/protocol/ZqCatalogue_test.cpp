// Homework-review service messages: exact bytes of the requests, the narrow and wide integers of
// marks and papers, lenient reading of replies, validation, and the archives that ride in links.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>

#include "CatalogueTesting.h"
#include "ProtocolTestUtil.h"
#include "foundation/KeyedArchive.h"
#include "protocol/zq/ZqTypes.h"

namespace {

using qkl::test::bytesFromHex;
using qkl::test::hexOf;
using qkl::test::with;
using qkl::test::writtenBytes;


// One golden message. `make` is a function so that the struct is built when its test runs and not
// while the table is being initialized.
struct ZqWriteCase {
  const char* name;
  std::function<std::shared_ptr<qkl::ProtocolStruct>()> make;
  const char* hex;
  // False where the struct holds a field set to nil: it is not written, so it reads back unset.
  bool readsBackEqual;
};

// How to read the hex: each field is a type byte, a two-byte id and its value, and 00 closes a
// struct. In OpenAnalysis, 0a is a 64-bit integer, 0001 the id, then the value 7 and the closing
// 00. Texts and lists carry a four-byte length before their content.
const ZqWriteCase kZqWriteCases[] = {
    {"ReviewListFirstPage", [] { return std::make_shared<ZQGetHomeworkReviewListReq>(); }, "00", true},
    {"AnalysisListPageSetToNil",
     [] { return with<ZQGetLearningAnalysisListReq>([](auto& r) { r.setPage(nullptr); }); }, "00", false},
    {"OpenAnalysis", [] { return ZQGetLearningAnalysisReq::initWithAnalysisId(7); }, "0a 0001 0000000000000007 00",
     true},
    {"DisputeTwoMarks",
     [] { return ZQPostAnswerFeedbackReq::initWithHomeworkId(9, std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{1, 2})); },
     "0A 00 01 00 00 00 00 00 00 00 09 0F 00 02 0A 00 00 00 02 00 00 00 00 00 00 00 01"
     "00 00 00 00 00 00 00 02 00",
     true},
    {"ExplanationFeedbackReasonsAre32Bit",
     [] {
       // The reason list announces 08, 32-bit items, and has four bytes for each. The mark list of
       // DisputeTwoMarks above announces 0a and has eight. Swapping the vector types would change
       // both the item type and the length of the message.
       return ZQPostPaperFeedbackReq::initWithHomeworkId(4, 8, std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{3, 4}),
                                                         "n");
     },
     "0a 0001 0000000000000004  0a 0002 0000000000000008  0f 0003 08 00000002 00000003 00000004"
     "0b 0004 00000001 6e  00",
     true},
    {"SubmitWithoutNote",
     [] {
       // The note is nil, so no field 3 appears in the bytes. After decoding, its flag is down
       // where the original's is up, hence the false at the end.
       return ZQPostHomeworkReq::initWithPhotoList(std::make_shared<std::vector<std::string>>(1, "a"), 5, std::nullopt);
     },
     "0f 0001 0b 00000001 00000001 61  0a 0002 0000000000000005  00", false},
    {"RefuseWithNilReason",
     [] {
       // Setting the reason to nil satisfies the required-field check, so encode() succeeds even
       // though the bytes contain the homework id alone.
       return with<ZQRefuseAnswerReq>([](auto& r) {
         r.setHomeworkId(1);
         r.setReason(std::nullopt);
       });
     },
     "0a 0001 0000000000000001  00", false},
    {"AdoptWithEmptyComment", [] { return ZQAdoptAnswerReq::initWithHomeworkId(3, 5, "", true); },
     "0a 0001 0000000000000003  08 0002 00000005  0b 0003 00000000  02 0004 01  00", true},
    {"TutorProfileFallbackId", [] { return ZQGetTeacherInfoReq::initWithTeacherId(183702, 0); },
     "0a 0001 000000000002cd96  08 0002 00000000  00", true},
    {"PointWithXOnly", [] { return with<ZQPoint>([](auto& p) { p.setX(0.5); }); }, "04 0001 3fe0000000000000 00",
     true},
    {"MarkStateAndFeedbackAre16Bit",
     [] {
       // State and feedback go out with type 06, two bytes each: 6 becomes 0006. The nested
       // position closes with its own 00 before the mark continues with field 4.
       return with<ZQCheckMark>([](auto& m) {
         m.setSeqId(2);
         m.setPosition(ZQPoint::initWithX(0.25, 0.75));
         m.setState(6);
         m.setIsFeedback(1);
       });
     },
     "0a 0002 0000000000000002  0c 0003 04 0001 3fd0000000000000 04 0002 3fe8000000000000 00"
     "06 0004 0006  06 000b 0001  00",
     true},
    {"PaperSizesAre64Bit",
     [] {
       // Width and height use type 0a, eight bytes each: 1000 is 3e8 and 500 is 1f4.
       return with<ZQPaper>([](auto& p) {
         p.setWidth(1000);
         p.setHeight(500);
       });
     },
     "0a 0005 00000000000003e8  0a 0006 00000000000001f4  00", true},
    // The list entry the client makes after a submission: every flag set, nil fields left out.
    {"SubmittedHomeworkEntry",
     [] {
       // Arguments follow the field ids from 1 to 14. Zeros are written because they are set: ids
       // 3, 7 and 8 appear in the bytes. The nil ones, ids 5, 9 to 12 and 14, do not. 86400 shows
       // up as 15180 in field 4.
       return ZQHomework::initWithHomeworkId(5, ZQSubjectInfo::initWithSubjectId(2, "m"), 0, 86400, nullptr, "n", 0, 0,
                                             std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                             std::make_shared<std::vector<std::string>>(1, "p"), std::nullopt);
     },
     "0a 0001 0000000000000005  0c 0002 0a 0001 0000000000000002 0b 0002 00000001 6d 00  08 0003 00000000"
     "0a 0004 0000000000015180  0b 0006 00000001 6e  08 0007 00000000  08 0008 00000000"
     "0f 000d 0b 00000001 00000001 70  00",
     false},
};

class ZqWrite : public testing::TestWithParam<ZqWriteCase> {};

// Runs each case in both directions: the struct must produce the golden bytes, and an object read
// from those bytes must write them again. Comparing as hex keeps a failure readable.
TEST_P(ZqWrite, WritesGoldenBytesAndReadsThemBack) {
  const ZqWriteCase& c = GetParam();
  std::shared_ptr<qkl::ProtocolStruct> made = c.make();
  const std::string golden = bytesFromHex(c.hex);
  EXPECT_EQ(hexOf(made->encode()), hexOf(golden));

  // Creates the object from its class name, so this also requires the class to be registered under
  // the name it reports.
  std::shared_ptr<qkl::ProtocolStruct> read = qkl::ProtocolStruct::newInstance(made->className());
  read->decode(golden);
  // encode() would not do here. In RefuseWithNilReason the required reason reads back as unset, so
  // validation would throw before there were bytes to compare.
  EXPECT_EQ(hexOf(writtenBytes(*read)), hexOf(golden));
  // Equality looks at the flags, so a field that was set to nil and therefore not sent makes the
  // two differ although their bytes match.
  EXPECT_EQ(read->isEqual(*made), c.readsBackEqual);
}

// The case name becomes part of the test name, so it must be unique in the table and consist of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Golden, ZqWrite, testing::ValuesIn(kZqWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One validation case: a builder and the name of the required field that should be reported first.
struct ZqValidateCase {
  const char* name;
  std::function<std::shared_ptr<qkl::ProtocolStruct>()> make;
  const char* missing;  // nullptr: validation passes
};

// Returns a builder for a T with nothing set, not a T, so that it fits the `make` member of a
// case.
template <class T>
std::function<std::shared_ptr<qkl::ProtocolStruct>()> empty() {
  return [] { return std::make_shared<T>(); };
}

// Related cases add one required field at a time, which pins the order of the checks: an empty
// coupon lacks endTime, with that set it lacks leftExperienceTimes, and then leftDays. When a
// struct gains a required field, cases that expect nullptr are the first to be affected. The
// comment case is decoded from bytes, which shows that reading does not itself reject a missing
// creator.
const ZqValidateCase kZqValidateCases[] = {
    {"SubmitWithNothing", empty<ZQPostHomeworkReq>(), "photoList"},
    {"SubmitWithPhotosOnly",
     [] { return with<ZQPostHomeworkReq>([](auto& r) { r.setPhotoList(std::make_shared<std::vector<std::string>>()); }); },
     "subjectId"},
    {"SubmitWithNilNote",
     [] { return ZQPostHomeworkReq::initWithPhotoList(std::make_shared<std::vector<std::string>>(), 1, std::nullopt); },
     nullptr},
    {"TutorProfile", empty<ZQGetTeacherInfoReq>(), "teacherId"},
    {"SubjectListReply", empty<ZQGetReviewSubjectListRsp>(), "subjectList"},
    {"TutorProfileReply", empty<ZQGetTeacherInfoRsp>(), "teacher"},
    {"AdoptWithRankOnly", [] { return with<ZQAdoptAnswerReq>([](auto& r) { r.setRank(5); }); }, "homeworkId"},
    {"AdoptWithoutRank", [] { return with<ZQAdoptAnswerReq>([](auto& r) { r.setHomeworkId(1); }); }, "rank"},
    {"RefuseWithoutReason", [] { return with<ZQRefuseAnswerReq>([](auto& r) { r.setHomeworkId(1); }); }, "reason"},
    {"PapersOfHomework", empty<ZQGetHomeworkDetailReq>(), "homeworkId"},
    {"PaperOfMark", empty<ZQGetPaperReq>(), "markId"},
    {"Reason", empty<ZQReason>(), "reasonId"},
    {"PapersReply", empty<ZQGetHomeworkDetailRsp>(), "paperList"},
    {"PaperReply", empty<ZQGetPaperRsp>(), "paper"},
    {"FeedbackNeedsNothing", empty<ZQPostPaperFeedbackReq>(), nullptr},
    {"AppealNeedsNothing", empty<ZQPostAnswerFeedbackReq>(), nullptr},
    {"CouponWithNothing", empty<ZQCoupon>(), "endTime"},
    {"CouponWithEndTime", [] { return with<ZQCoupon>([](auto& c) { c.setEndTime(1); }); }, "leftExperienceTimes"},
    {"CouponWithoutDays",
     [] {
       // Supplies the two fields that are checked earlier, leaving leftDays as the first gap.
       return with<ZQCoupon>([](auto& c) {
         c.setEndTime(1);
         c.setLeftExperienceTimes(1);
       });
     },
     "leftDays"},
    {"CommentReadWithoutCreator", [] { return ZQComment::decoded(bytesFromHex("0b 0002 00000001 78 00")); },
     "creator"},
    {"Subject", empty<ZQSubjectInfo>(), "subjectId"},
    {"ServiceStatus", empty<ZQServiceStatus>(), "state"},
    {"PageData", empty<ZQPageData>(), "number"},
    {"MarkWithNothing", empty<ZQCheckMark>(), "seqId"},
    {"MarkWithoutPosition", [] { return with<ZQCheckMark>([](auto& m) { m.setSeqId(1); }); }, "position"},
    {"HomeworkWithNothing", empty<ZQHomework>(), "homeworkId"},
    {"HomeworkWithoutSubject", [] { return with<ZQHomework>([](auto& h) { h.setHomeworkId(1); }); }, "subject"},
    {"Analysis", empty<ZQLearningAnalysis>(), "analysisId"},
    {"PointNeedsNothing", empty<ZQPoint>(), nullptr},
    {"PaperNeedsNothing", empty<ZQPaper>(), nullptr},
    {"TutorNeedsNothing", empty<ZQTeacherInfo>(), nullptr},
};

class ZqValidate : public testing::TestWithParam<ZqValidateCase> {};

TEST_P(ZqValidate, NamesFirstMissingRequiredField) {
  const ZqValidateCase& c = GetParam();
  std::shared_ptr<qkl::ProtocolStruct> s = c.make();
  // A null `missing` turns into an empty name, which stands for "no failure" on the expected side.
  EXPECT_EQ(qkl::test::validationFailure(*s), qkl::test::missingFieldMessage(c.missing ? c.missing : ""));
}

INSTANTIATE_TEST_SUITE_P(Required, ZqValidate, testing::ValuesIn(kZqValidateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A field whose id is known but whose type is not is skipped; the readers then see 0.
TEST(ZqRead, MistypedScalarsStayUnset) {
  // Field 1 arrives as a 64-bit 2 where state is a 32-bit field. Its eight bytes have to be
  // consumed in full, or the msg that follows would not be found; the last check proves that it
  // is.
  auto status = ZQServiceStatus::decoded(bytesFromHex("0a 0001 0000000000000002  0b 0002 00000001 6d  00"));
  EXPECT_FALSE(status->stateIsSet());
  EXPECT_EQ(status->state(), 0);
  EXPECT_EQ(status->msg(), "m");

  // State arrives in 32 bits instead of 16 and is skipped, not narrowed. The fields also come out
  // of id order, 4 before 2, which reading has to accept.
  auto mark = ZQCheckMark::decoded(bytesFromHex("08 0004 00000001  0a 0002 0000000000000003  00"));
  EXPECT_FALSE(mark->stateIsSet());
  EXPECT_EQ(mark->seqId(), 3);

  auto detail = ZQGetHomeworkDetailRsp::decoded(
      bytesFromHex("0f 0001 0c 00000000  0a 0002 0000000000000004  0f 0003 0b 00000001 00000001 72  00"));
  EXPECT_FALSE(detail->stateIsSet());
  ASSERT_NE(detail->paperList(), nullptr);
  // A list sent with zero items reads as an empty list and not as a null pointer, so a reply
  // without papers differs from one that left the field out.
  EXPECT_TRUE(detail->paperList()->empty());
  EXPECT_EQ(*detail->refuseReasons(), std::vector<std::string>{"r"});
}

// The review list carries page at 3 and hasMore at 4; the analysis list the other way round.
TEST(ZqRead, ListRepliesPlacePageAndHasMoreApart) {
  const std::string reviewOrder =
      bytesFromHex("0f 0001 0c 00000000  0c 0003 08 0001 00000003 00  02 0004 01  00");
  // These bytes hold a struct at id 3 and a bool at id 4, as the review reply defines them.
  auto review = ZQGetHomeworkReviewListRsp::decoded(reviewOrder);
  ASSERT_NE(review->page(), nullptr);
  EXPECT_TRUE(review->hasMore());

  // The same bytes read as the other reply. It expects the bool at 3 and the struct at 4, so both
  // types mismatch and both fields stay unset, while the list at id 1 is still accepted. Using the
  // wrong class thus loses the paging without raising an error.
  auto analyses = ZQGetLearningAnalysisListRsp::decoded(reviewOrder);
  EXPECT_TRUE(analyses->analysisListIsSet());
  EXPECT_FALSE(analyses->pageIsSet());
  EXPECT_FALSE(analyses->hasMoreIsSet());

  // The cursor goes back exactly as it came: only `number` was set, so only `number` is sent.
  auto next = ZQGetHomeworkReviewListReq::initWithPage(review->page());
  EXPECT_EQ(hexOf(next->encode()), hexOf(bytesFromHex("0c 0001 08 0001 00000003 00  00")));
}

// The detail reply offers refusal texts; the paper reply offers reason records.
TEST(ZqRead, PaperReplyCarriesReasonRecords) {
  // Field 1 is a paper with just a width, where hex 64 is 100. Field 2 is a list with one struct,
  // holding the id 7 and the text "c".
  auto paper = ZQGetPaperRsp::decoded(
      bytesFromHex("0c 0001 0a 0005 0000000000000064 00  0f 0002 0c 00000001 08 0001 00000007 0b 0002 00000001 63 00  00"));
  ASSERT_NE(paper->paper(), nullptr);
  EXPECT_EQ(paper->paper()->width(), 100);
  ASSERT_EQ(paper->refuseReasons()->size(), 1u);
  // Compares whole records, so the flags of both fields have to match as well as their values.
  EXPECT_TRUE(paper->refuseReasons()->at(0)->isEqual(*ZQReason::initWithReasonId(7, "c")));
}

TEST(ZqEquality, SetZeroDiffersFromUnset) {
  // The second argument, 0, counts as set and is sent. The other request has the same stored 0
  // with the flag down. Both directions are compared because equality must be symmetric.
  auto withType = ZQGetTeacherInfoReq::initWithTeacherId(1, 0);
  auto withoutType = with<ZQGetTeacherInfoReq>([](auto& r) { r.setTeacherId(1); });
  EXPECT_FALSE(withType->isEqual(*withoutType));
  EXPECT_FALSE(withoutType->isEqual(*withType));
}

TEST(ZqFieldless, BehaveAlike) {
  for (const char* name : {"ZQGetReviewSubjectListReq", "ZQAdoptAnswerRsp", "ZQRefuseAnswerRsp",
                           "ZQPostPaperFeedbackRsp", "ZQPostAnswerFeedbackRsp"}) {
    SCOPED_TRACE(name);
    auto a = qkl::ProtocolStruct::newInstance(name);
    ASSERT_NE(a, nullptr);
    auto b = qkl::ProtocolStruct::newInstance(name);
    // Feeds the struct two fields that it does not define, one of them a nested struct. They have
    // to be skipped and forgotten: the object encodes to the closing 00 alone and equals a fresh
    // one.
    b->decode(bytesFromHex("08 0001 00000001  0c 0002 0b 0001 00000000 00  00"));
    EXPECT_EQ(hexOf(b->encode()), "00");
    EXPECT_TRUE(a->isEqual(*b));
    // With no fields to mix in, the hash stays at its starting value of 17.
    EXPECT_EQ(a->hash(), 17u);
    EXPECT_EQ(b->hash(), 17u);
    EXPECT_EQ(a->description(), std::string(name) + "()");
  }
}

// A mark travels to the explanation page as the archive of the record inside a link.
TEST(ZqArchive, MarkKeepsWidthsAndUnsetFields) {
  // Five fields are set and content is left out, and the position has an x but no y. The gaps
  // matter as much as the values, because the restored mark must have the same ones.
  auto mark = with<ZQCheckMark>([](auto& m) {
    m.setMarkId(1);
    m.setSeqId(2);
    m.setPosition(with<ZQPoint>([](auto& p) { p.setX(0.5); }));
    m.setState(2);
    m.setIsFeedback(1);
  });
  qkl::ArchiveValue coder = qkl::archiveEncode(mark);
  // One entry for each set field, with none for content.
  EXPECT_EQ(coder.entries().size(), 5u);
  ASSERT_NE(coder.field("position"), nullptr);
  // The gap is kept at the nested level too: x is there and y has no entry.
  EXPECT_EQ(coder.field("position")->entries().size(), 1u);

  auto restored = qkl::unarchive<std::shared_ptr<ZQCheckMark>>(qkl::archivedDataOf(mark));
  ASSERT_TRUE(restored.has_value() && *restored != nullptr);
  // Equality covers the flags, so this would fail if restoring filled a gap with a zero. The
  // checks below name the single fields to make such a failure easy to place.
  EXPECT_TRUE((*restored)->isEqual(*mark));
  EXPECT_EQ((*restored)->state(), 2);
  EXPECT_EQ((*restored)->isFeedback(), 1);
  EXPECT_FALSE((*restored)->contentIsSet());
  EXPECT_FALSE((*restored)->position()->yIsSet());
}

// The explanation-feedback link carries the paper reply's reasons as an archived list.
TEST(ZqArchive, ReasonListRestoresWithItsFlags) {
  // One reason without a text and one with it, to show that flags are kept per item and do not
  // spread across the list.
  auto bare = with<ZQReason>([](auto& r) { r.setReasonId(3); });
  EXPECT_EQ(qkl::archiveEncode(bare).entries().size(), 1u);
  std::vector<std::shared_ptr<ZQReason>> reasons{bare, ZQReason::initWithReasonId(4, "c")};

  // The archive's root is the list itself and not a struct that holds one, so the type given here
  // has to be the vector that was archived.
  auto restored = qkl::unarchive<std::vector<std::shared_ptr<ZQReason>>>(qkl::archivedDataOf(reasons));
  ASSERT_TRUE(restored.has_value());
  ASSERT_EQ(restored->size(), 2u);
  EXPECT_TRUE(restored->at(0)->isEqual(*bare));
  EXPECT_FALSE(restored->at(0)->contentIsSet());
  EXPECT_TRUE(restored->at(1)->isEqual(*reasons[1]));
}

TEST(ZqArchive, TutorUnsetFieldStaysUnset) {
  auto tutor = with<ZQTeacherInfo>([](auto& t) {
    t.setTeacherId(8);
    t.setName("n");
  });
  // The name comes back while schoolName stays unset, so a reader can still tell a school that was
  // never given from an empty one.
  auto restored = qkl::unarchive<std::shared_ptr<ZQTeacherInfo>>(qkl::archivedDataOf(tutor));
  ASSERT_TRUE(restored.has_value() && *restored != nullptr);
  EXPECT_TRUE((*restored)->isEqual(*tutor));
  EXPECT_FALSE((*restored)->schoolNameIsSet());
}

TEST(ZqCatalogue, EveryStructRoundTripsAndEveryRequestHasItsReply) {
  qkl::test::checkCatalogue("zq", 38);
  ZQZorvanConstants::initialize();
}

}  // namespace
