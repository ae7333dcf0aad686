// Homework, notice, e-mail, receiver and attachment messages: exact bytes of what the client sends,
// what it makes of the service's replies, validation, and the archived form of cached notices.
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
#include "protocol/notices/NoticesTypes.h"

namespace {

using qkl::test::bytesFromHex;
using qkl::test::fieldIds;
using qkl::test::hexOf;
using Ids = std::vector<int64_t>;
using Texts = std::vector<std::string>;

// Lists are passed as shared pointers so that a case can tell nullptr, which is not written, from
// ids({}), which is written with count 0.
std::shared_ptr<Ids> ids(Ids values) { return std::make_shared<Ids>(std::move(values)); }
std::shared_ptr<Texts> texts(Texts values) { return std::make_shared<Texts>(std::move(values)); }

// A school notice as the composer sends it for one row of its receiver-scope table.
std::shared_ptr<QKLPostSchoolNoticeReq> schoolNotice(int32_t scope, std::shared_ptr<Ids> staff,
                                                     std::shared_ptr<Ids> classes) {
  // Fields 3, 6 and 9 are set to nil in each request built here, as are staff (5) and classes (8)
  // when null, so what is written is 1, 2, 4 and 7 plus the lists given. The nil fields are also
  // why these rows do not read back equal.
  return QKLPostSchoolNoticeReq::initWithNoticeType(scope, "", nullptr, true, std::move(staff), nullptr, false,
                                                    std::move(classes), nullptr);
}

// make returns the base type so one table can hold unrelated structs; the test finds the concrete
// class again through className().
struct NoticesWriteCase {
  const char* name;
  std::function<std::shared_ptr<qkl::ProtocolStruct>()> make;
  const char* hex;
  // False where the struct holds a field set to nil: it is not written, so it reads back unset.
  bool readsBackEqual;
};

// In 02 0004 01 0a 0005 000000000000000c 00, a bool with id 4 is true, an i64 with id 5 is 12, and
// 00 closes the struct. Rows that merely leave fields unset read back equal; a single nil
// argument, even in a nested struct, makes the result unequal.
const NoticesWriteCase kNoticesWriteCases[] = {
    {"EmptyHomeworkListRequest", [] { return std::make_shared<QKLGetHomeworkListReq>(); }, "00", true},
    {"EmptyUnifiedListRequest", [] { return std::make_shared<QKLGetNoticeListByAPPReq>(); }, "00", true},
    {"EmailPageWithoutCursor", [] { return std::make_shared<QKLGetEmailListByPageReq>(); }, "00", true},
    {"UnconfirmedHomeworkOfClass",
     [] {
       auto r = std::make_shared<QKLGetHomeworkListReq>();
       r->setIsMyUnchecked(true);
       r->setClassId(12);
       return r;
     },
     "02 0004 01  0a 0005 000000000000000c  00", true},
    {"UnifiedListNextPage",
     [] {
       // The nil second argument sits one level down, in QKLNoticePageContext, and still makes the
       // whole request unequal after reading. The three 00 at the end close the page cursor, the
       // notice context and the request in turn.
       auto r = std::make_shared<QKLGetNoticeListByAPPReq>();
       r->setContext(QKLNoticePageContext::initWithNoticeContext(QKLCommonPageContext::initWithMember("m", 9),
                                                                nullptr));
       return r;
     },
     "0c 0001  0c 0001 0b 0001 00000001 6d  0a 0002 0000000000000009 00  00  00", false},
    {"HomeworkWithoutPhotos",
     [] { return QKLPublishHomeworkReq::initWithContent("", nullptr, ids({5}), true, 0, false, nullptr); },
     "0b 0001 00000000  0f 0003 0a 00000001 0000000000000005  02 0004 01  0a 0005 0000000000000000"
     "02 0006 00  00",
     false},
    {"ClassNoticeWithPhoto",
     [] {
       return QKLPostNoticeFeedReq::initWithContent("hi", ids({7, 8}), texts({"u"}), false, 0, false, nullptr);
     },
     "0b 0001 00000002 6869  0f 0002 0a 00000002 0000000000000007 0000000000000008"
     "0f 0003 0b 00000001 00000001 75  02 0004 00  0a 0005 0000000000000000  02 0006 00  00",
     false},
    // Receiver scopes: the side chosen whole is left out, the other side is sent even when empty.
    {"SchoolNoticeWholeSchool", [] { return schoolNotice(0, nullptr, nullptr); },
     "08 0001 00000000  0b 0002 00000000  02 0004 01  02 0007 00  00", false},
    {"SchoolNoticeAllStaffNoClass", [] { return schoolNotice(2, nullptr, ids({})); },
     "08 0001 00000002  0b 0002 00000000  02 0004 01  02 0007 00  0f 0008 0a 00000000  00", false},
    {"SchoolNoticeAllClassesNoStaff", [] { return schoolNotice(1, ids({}), nullptr); },
     "08 0001 00000001  0b 0002 00000000  02 0004 01  0f 0005 0a 00000000  02 0007 00  00", false},
    {"SchoolNoticeAllClassesTwoStaff", [] { return schoolNotice(3, ids({11, 12}), nullptr); },
     "08 0001 00000003  0b 0002 00000000  02 0004 01  0f 0005 0a 00000002 000000000000000b 000000000000000c"
     "02 0007 00  00",
     false},
    {"DeleteClassNotice", [] { return QKLDelNoticeReq::initWithNoticeId(5, 0); },
     "0a 0001 0000000000000005  0a 0002 0000000000000000  00", true},
    {"ClassNoticeStatusOfNoClass",
     [] {
       // Zero is a value like any other: a classId that was set to 0 goes out as eight zero bytes,
       // while one that was not set would leave no field.
       auto r = std::make_shared<QKLGetNoticeCheckFeedbackReq>();
       r->setNoticeId(3);
       r->setClassId(0);
       return r;
     },
     "0a 0001 0000000000000003  0a 0002 0000000000000000  00", true},
    {"ConfirmClassNotice", [] { return QKLPostOAActionReq::initWithActionType(1, 42); },
     "08 0001 00000001  0a 0002 000000000000002a  00", true},
    {"UnifiedEntryHoldsOnlyItsNotice",
     [] {
       // The initializer sets classNotice to nil, so it is not written, while the fields of the
       // inner notice other than noticeId are unset and are left out for that reason.
       auto notice = std::make_shared<QKLSchoolNoticeFeed>();
       notice->setNoticeId(3);
       return QKLUnifiedNotice::initWithType(2, nullptr, notice);
     },
     "0a 0001 0000000000000002  0c 0003 0a 0001 0000000000000003 00  00", false},
    {"AttachmentFieldsInIdOrder", [] { return QKLAttachment::initWithAttachmentId(1, "a", "w", "o"); },
     "0a 0001 0000000000000001  0b 0002 00000001 61  0b 0003 00000001 77  0b 0004 00000001 6f  00", true},
    {"DeleteNoEmail", [] { return QKLDelEmailReq::initWithEmailIds(texts({})); }, "0f 0001 0b 00000000  00", true},
};

class NoticesWrite : public testing::TestWithParam<NoticesWriteCase> {};

// Checks three things in turn: the struct writes the golden bytes, a new instance that reads them
// writes them again unchanged, and the two instances compare as the row says. The last can be
// false although the bytes agree, because isEqual also sees the difference between nil and unset.
TEST_P(NoticesWrite, WritesGoldenBytesAndReadsThemBack) {
  const NoticesWriteCase& c = GetParam();
  std::shared_ptr<qkl::ProtocolStruct> made = c.make();
  const std::string golden = bytesFromHex(c.hex);
  EXPECT_EQ(hexOf(made->encode()), hexOf(golden));

  std::shared_ptr<qkl::ProtocolStruct> read = qkl::ProtocolStruct::newInstance(made->className());
  read->decode(golden);
  EXPECT_EQ(hexOf(read->encode()), hexOf(golden));
  EXPECT_EQ(read->isEqual(*made), c.readsBackEqual);
}

INSTANTIATE_TEST_SUITE_P(Golden, NoticesWrite, testing::ValuesIn(kNoticesWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ValidateCase {
  const char* name;
  std::function<std::shared_ptr<qkl::ProtocolStruct>()> make;
  const char* missing;  // nullptr: validation passes
};

// Validation reports one field, the first whose flag is down, so the rows fill fields one by one:
// with nothing set QKLPublishHomeworkReq names content, with content set classIds, and with both
// set needCheck.
const ValidateCase kValidateCases[] = {
    {"PublishWithNothing", [] { return std::make_shared<QKLPublishHomeworkReq>(); }, "content"},
    {"PublishWithContentOnly",
     [] {
       auto r = std::make_shared<QKLPublishHomeworkReq>();
       r->setContent("x");
       return r;
     },
     "classIds"},
    {"PublishWithoutNeedCheck",
     [] {
       auto r = std::make_shared<QKLPublishHomeworkReq>();
       r->setContent("x");
       r->setClassIds(ids({1}));
       return r;
     },
     "needCheck"},
    {"PublishPhotosOnlyWithEmptyText",
     [] { return QKLPublishHomeworkReq::initWithContent("", texts({"p"}), ids({1}), false, 0, false, nullptr); },
     nullptr},
    {"DeleteHomework", [] { return std::make_shared<QKLDelHomeworkReq>(); }, "homeworkId"},
    {"HomeworkStatusWithoutClass",
     [] {
       auto r = std::make_shared<QKLGetHomeworkCheckFeedbackReq>();
       r->setHomeworkId(1);
       return r;
     },
     "classId"},
    {"HomeworkListNeedsNothing", [] { return std::make_shared<QKLGetHomeworkListReq>(); }, nullptr},
    {"UnifiedListNeedsNothing", [] { return std::make_shared<QKLGetNoticeListByAPPReq>(); }, nullptr},
    {"SchoolNoticeWithNothing", [] { return std::make_shared<QKLPostSchoolNoticeReq>(); }, "noticeType"},
    // Only flags count: a required text set to nil passes, and is then not written.
    {"SchoolNoticeWithNilContent",
     [] {
       auto r = std::make_shared<QKLPostSchoolNoticeReq>();
       r->setNoticeType(0);
       r->setContent(std::nullopt);
       r->setNeedConfirm(false);
       return r;
     },
     nullptr},
    {"ConfirmWithNothing", [] { return std::make_shared<QKLPostOAActionReq>(); }, "actionType"},
    {"ConfirmWithTypeOnly",
     [] {
       auto r = std::make_shared<QKLPostOAActionReq>();
       // 0 counts as given, so the check moves on to actionId.
       r->setActionType(0);
       return r;
     },
     "actionId"},
    {"ReceiverListWithoutClasses",
     [] {
       auto r = std::make_shared<QKLGetReceiverListRsp>();
       r->setOrganizations(std::make_shared<std::vector<std::shared_ptr<QKLGroupV2>>>());
       return r;
     },
     "classes"},
    {"EmailWithNothing", [] { return std::make_shared<QKLEmailInfo>(); }, "emailId"},
    {"EmailWithIdOnly",
     [] {
       auto r = std::make_shared<QKLEmailInfo>();
       r->setEmailId("e");
       return r;
     },
     "className"},
    {"EmailPageWithoutHasMore",
     [] {
       auto r = std::make_shared<QKLGetEmailListByPageRsp>();
       r->setEmailList(std::make_shared<std::vector<std::shared_ptr<QKLEmailInfo>>>());
       // The context has no field set, but its presence is enough to get past it to hasMore.
       r->setContext(std::make_shared<QKLCommonPageContext>());
       return r;
     },
     "hasMore"},
    {"EmailPageWithHasMoreFalse",
     [] {
       // false is a set value, so with hasMore given validation passes; the row above differs from
       // this one in that flag.
       return QKLGetEmailListByPageRsp::initWithEmailList(
           std::make_shared<std::vector<std::shared_ptr<QKLEmailInfo>>>(), std::make_shared<QKLCommonPageContext>(),
           false);
     },
     nullptr},
    {"AttachmentWithoutWebUrl",
     [] {
       // The fields on both sides of webUrl are set, so a gap in the middle is found as well as
       // one at the end.
       auto r = std::make_shared<QKLAttachment>();
       r->setAttachmentId(1);
       r->setName("n");
       r->setOriginUrl("o");
       return r;
     },
     "webUrl"},
    {"UnifiedEntryWithoutType", [] { return std::make_shared<QKLUnifiedNotice>(); }, "type"},
    {"PushCountWithoutCount",
     [] {
       auto r = std::make_shared<QKLNoticePushCount>();
       r->setUserId(1);
       return r;
     },
     "count"},
};

class NoticesValidate : public testing::TestWithParam<ValidateCase> {};

TEST_P(NoticesValidate, NamesFirstMissingRequiredField) {
  const ValidateCase& c = GetParam();
  std::shared_ptr<qkl::ProtocolStruct> s = c.make();
  // A row that should pass turns nullptr into an empty name, and validationFailure must then give
  // the same text as missingFieldMessage does for that.
  EXPECT_EQ(qkl::test::validationFailure(*s), qkl::test::missingFieldMessage(c.missing ? c.missing : ""));
}

INSTANTIATE_TEST_SUITE_P(Required, NoticesValidate, testing::ValuesIn(kValidateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Replies are read leniently: an unknown id or a known id with another type is skipped and the
// rest of the struct still reads.
TEST(NoticesRead, SkipsMistypedAndUnknownFieldsOfHomework) {
  // The hex puts unknown field 13 ahead of field 8: ids need not ascend, and state can read as 3
  // only if the skip consumed the whole list, its count and its string included.
  auto h = QKLHomework::decoded(bytesFromHex(
      "0a 0001 0000000000000007"
      "0b 0003 00000001 31"                 // type as a string
      "0b 0004 00000002 6869"
      "0a 0006 0000000000015180"            // 86400 s
      "0f 000d 0b 00000001 00000001 78"     // unknown field 13
      "08 0008 00000003  00"));
  EXPECT_EQ(h->homeworkId(), 7);
  // The mistyped field leaves the flag down, and the getter then gives 0. A caller that must tell
  // absent from zero has to ask typeIsSet().
  EXPECT_FALSE(h->typeIsSet());
  EXPECT_EQ(h->type(), 0);
  EXPECT_EQ(h->content(), "hi");
  EXPECT_EQ(h->createTime(), 86400);
  EXPECT_EQ(h->state(), 3);
  EXPECT_FALSE(h->creatorIsSet());  // required, yet absent: replies are not validated
}

TEST(NoticesRead, SkipsMistypedEmailFields) {
  auto e = QKLEmailInfo::decoded(bytesFromHex(
      "0b 0001 00000001 65"
      "0b 0004 00000001 31"                 // createTime as a string
      "0a 0007 0000000000000001  00"));     // unRead as an i64
  EXPECT_EQ(e->emailId(), "e");
  EXPECT_FALSE(e->createTimeIsSet());
  EXPECT_FALSE(e->unReadIsSet());
}

TEST(NoticesRead, KeepsAttachmentFieldsAndSkipsOthers) {
  // Field 5 is a struct and field 9 an empty string, neither known to the class. The first lies
  // between known fields, so webUrl and originUrl after it test that reading resumes at the right
  // byte.
  auto a = QKLAttachment::decoded(bytesFromHex(
      "0a 0001 0000000000000001  0b 0002 00000001 61  0c 0005 08 0001 00000001 00"
      "0b 0003 00000001 77  0b 0004 00000001 6f  0b 0009 00000000  00"));
  EXPECT_TRUE(a->isEqual(*QKLAttachment::initWithAttachmentId(1, "a", "w", "o")));
}

TEST(NoticesRead, RepliesWithoutRequiredFieldsDecode) {
  auto notice = QKLGetSystemNoticeRsp::decoded(bytesFromHex("00"));
  EXPECT_FALSE(notice->systemNoticeIsSet());
  // An unset struct field reads as a null pointer, so callers must check before they follow it.
  EXPECT_EQ(notice->systemNotice(), nullptr);

  auto list = QKLGetNoticeListByAPPRsp::decoded(bytesFromHex("08 0004 00000002  00"));
  EXPECT_FALSE(list->noticeListIsSet());
  EXPECT_FALSE(list->hasMoreIsSet());
  EXPECT_EQ(list->uncheckCount(), 2);
}

// The app variant carries privilegeStatus at 5 and tip at 7; the PC variant at 4 and 5.
TEST(NoticesRead, ListVariantsPlaceStatusAndTipApart) {
  // Field 4 is the i32 1 and field 5 a struct holding the text t and an empty string. The app
  // class takes 4 as uncheckCount and skips 5, where it expects an i32; the PC class takes 4 as
  // privilegeStatus and 5 as tip. Decoding with the wrong variant thus raises no error but gives
  // the numbers other meanings.
  const std::string bytes = bytesFromHex("08 0004 00000001  0c 0005 0b 0001 00000001 74 0b 0002 00000000 00  00");
  auto app = QKLGetNoticeListByAPPRsp::decoded(bytes);
  auto pc = QKLGetNoticeListByPCRsp::decoded(bytes);
  EXPECT_EQ(app->uncheckCount(), 1);
  EXPECT_FALSE(app->privilegeStatusIsSet());  // field 5 holds a struct, not an i32
  EXPECT_FALSE(app->tipIsSet());
  EXPECT_EQ(pc->privilegeStatus(), 1);
  ASSERT_NE(pc->tip(), nullptr);
  EXPECT_EQ(pc->tip()->content(), "t");
}

// Every struct without fields writes the stop byte alone, skips whatever it reads, hashes to 17
// and equals any instance of its class.
TEST(NoticesFieldless, BehaveAlike) {
  for (const char* name : {"QKLGetSystemNoticeReq", "QKLGetReceiverListReq", "QKLAddEmailReceiverRsp",
                           "QKLCheckIsEmailReceiverReq", "QKLRecordOpenedEmailRsp", "QKLDelEmailRsp"}) {
    SCOPED_TRACE(name);
    auto a = qkl::ProtocolStruct::newInstance(name);
    ASSERT_NE(a, nullptr);
    auto b = qkl::ProtocolStruct::newInstance(name);
    // b skips an i64 and a list of one empty string, while a reads nothing; both must still be
    // equal and b must write just the stop byte.
    b->decode(bytesFromHex("0a 0001 0000000000000001  0f 0002 0b 00000001 00000000  00"));
    EXPECT_EQ(hexOf(b->encode()), "00");
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), 17u);
    EXPECT_EQ(a->description(), std::string(name) + "()");
  }
}

// The notice list caches its entries as keyed archives: the field names are a stored format.
TEST(NoticesArchive, CachedUnifiedEntryRestoresEqual) {
  auto creator = std::make_shared<QKLUserInfo>();
  creator->setUserId(100);
  creator->setNickName("t");
  auto cls = std::make_shared<QKLClassInfo>();
  cls->setClassId(9);
  cls->setClassName("c");
  // The initializer raises the flag of each field it is given, even for nil arguments, so an unset
  // field has to be made with an unset call afterwards.
  auto feed = QKLNoticeFeed::initWithNoticeId(
      5, creator, "body", std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>(1, cls), 86400,
      texts({"p1", "p2"}), 1, 0, 0, 0,
      std::make_shared<std::vector<std::shared_ptr<QKLAttachment>>>(1, QKLAttachment::initWithAttachmentId(1, "a", "w", "o")));
  feed->unsetInsteadUserId();
  // The entry now holds all three states: fields with a value, schoolNotice set to nil, and
  // insteadUserId unset inside the class notice.
  auto entry = QKLUnifiedNotice::initWithType(1, feed, nullptr);

  qkl::ArchiveValue coder = qkl::archiveEncode(entry);
  // A field set to nil is archived as a null entry under its key; an unset one, checked below, has
  // no key at all.
  EXPECT_TRUE(coder.field("schoolNotice") != nullptr && coder.field("schoolNotice")->isNull());
  const qkl::ArchiveValue* classNotice = coder.field("classNotice");
  ASSERT_NE(classNotice, nullptr);
  EXPECT_EQ(classNotice->field("insteadUserId"), nullptr);
  const qkl::ArchiveValue* attachments = classNotice->field("attachmentList");
  ASSERT_TRUE(attachments != nullptr && attachments->items().size() == 1);
  for (const char* key : {"attachmentId", "name", "webUrl", "originUrl"}) {
    EXPECT_NE(attachments->items()[0].field(key), nullptr) << key;
  }

  auto restored = qkl::unarchive<std::shared_ptr<QKLUnifiedNotice>>(qkl::archivedDataOf(entry));
  ASSERT_TRUE(restored.has_value() && *restored != nullptr);
  EXPECT_TRUE((*restored)->isEqual(*entry));
  // The archive keeps nil and unset apart, unlike the binary form, and that is why isEqual holds
  // here without first clearing schoolNotice.
  EXPECT_TRUE((*restored)->schoolNoticeIsSet());
  EXPECT_FALSE((*restored)->classNotice()->insteadUserIdIsSet());
  EXPECT_EQ((*restored)->classNotice()->creator()->nickName(), "t");
}

// Field 5 of the school-notice request keeps its capital letter everywhere.
TEST(NoticesNames, CapitalIdsKeepsItsName) {
  auto r = schoolNotice(7, ids({1}), ids({2}));
  // The leading comma and the colon pin the exact key, so ids in lower case would not match.
  EXPECT_NE(r->description().find(",Ids:[1],"), std::string::npos) << r->description();
  EXPECT_NE(qkl::archiveEncode(r).field("Ids"), nullptr);
  // 3, 6 and 9 are nil and absent; with both lists given, 5 and 8 appear together.
  EXPECT_EQ(fieldIds(r->encode()), (std::vector<int16_t>{1, 2, 4, 5, 7, 8}));
}

TEST(NoticesCatalogue, EveryStructRoundTripsAndEveryRequestHasItsReply) {
  qkl::test::checkCatalogue("notices", 79, {"QKLReSendNoticeReq"});  // resending has no reply of its own
}

}  // namespace
