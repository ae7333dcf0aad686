// Accounts, classes and contacts: wire bytes, validation, skip rules, the records' own equality,
// copies and local additions, and the catalogue-wide round trip.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueTesting.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/accounts/QKLClassInfoExtension.h"

namespace {

using qkl::test::bytesFromHex;
using qkl::test::GoldenRow;
using qkl::test::with;
using qkl::test::listOf;

// The arguments follow the field ids 1 to 8, so the bytes can be read off the call: four
// one-letter strings for ids 2 to 5, then 1, 2 and 3 for ids 6 to 8. Changing a value here means
// changing kFullPersonHex as well.
std::shared_ptr<QKLPerson> fullPerson() {
  return QKLPerson::initWithUserId(1, "n", "t", "a", "o", 1, 2, 3);
}

// Each field is a type byte, a two-byte id and a big-endian value: 0a is i64, 0b a string with a
// four-byte length, 08 an i32, 06 an i16. The closing 00 of the struct is left off on purpose,
// because the member row has to append field 9 before it. The spaces are only for reading;
// adjacent literals join without one.
const char* kFullPersonHex =
    "0a0001 0000000000000001  0b0002 00000001 6e  0b0003 00000001 74  0b0004 00000001 61"
    "0b0005 00000001 6f  080006 00000001  080007 00000002  060008 0003";

// The tables pair an object with the exact bytes it must write, so a changed id, type or field
// order shows up here even when writer and reader still agree with each other.
TEST(AccountsCatalogue, GoldenBytesAndValidation) {
  // A row holds a description, the object, its bytes and the first missing required field, where
  // an empty string means that validation passes. The closing false stands on the rows where some
  // field was set to nothing: such a field is set in memory but has no bytes, so reading the bytes
  // back cannot restore it.
  std::vector<GoldenRow> rows = {
      {"user record with only userId and nickName writes ids 1 and 3",
       with<QKLUserInfo>([](auto& u) {
         // Only ids 1 and 3 are set, so validation stops at accountName between them. The bytes
         // are still expected in full: writing a struct does not depend on its being valid.
         u.setUserId(5);
         u.setNickName("a");
       }),
       "0a0001 0000000000000005 0b0003 00000001 61 00", "accountName"},
      {"sign-in request from the all-fields initialiser writes only fields 1 and 5",
       QKLLoginReq::initWithUserName("u", std::nullopt, std::nullopt, std::nullopt, "s"),
       "0b0001 00000001 75 0b0005 00000001 73 00", "", false},
      {"role switch without userId", std::make_shared<QKLSwitchUserReq>(), "00", "userId"},
      {"role switch", QKLSwitchUserReq::initWithUserId(9), "0a0001 0000000000000009 00", ""},
      {"partner sign-in without its user id", std::make_shared<QKLLoginReqPWQKL>(), "00",
       "pwmrkUserId"},
      {"person with every field: ids 1-8 as i64, 4 strings, i32, i32, i16", fullPerson(),
       std::string(kFullPersonHex) + "00", ""},
      {"person with only userId and name",
       with<QKLPerson>([](auto& p) {
         // With userId and name present, the next required field is tel, id 3. The member row
         // below sets the same two fields and writes the same bytes, but passes.
         p.setUserId(1);
         p.setName("n");
       }),
       "0a0001 0000000000000001 0b0002 00000001 6e 00", "tel"},
      {"member with only userId and name encodes",
       with<QKLMember>([](auto& m) {
         // A member accepts a missing tel where a person does not, so the two classes need their
         // own required-field lists although their first eight fields have the same layout.
         m.setUserId(1);
         m.setName("n");
       }),
       "0a0001 0000000000000001 0b0002 00000001 6e 00", ""},
      {"member with every field ends with isGroup as bool",
       QKLMember::initWithUserId(1, "n", "t", "a", "o", 1, 2, 3, true),
       std::string(kFullPersonHex) + "020009 01 00", ""},
      {"new address book", std::make_shared<QKLAddressBook>(), "00", "groupList"},
      {"address book: a list of groups, each a name then a list of persons",
       [] {
         // An empty person list is still written, as 0f0002 with element type 0c and count 0.
         // Leaving it out would make it look unset to the reader.
         auto group = QKLGroup::initWithGroupName("g", listOf<std::shared_ptr<QKLPerson>>({}));
         // The last two 00 bytes close different structs: the first ends the group inside the
         // list, the second ends the address book.
         return QKLAddressBook::initWithGroupList(listOf<std::shared_ptr<QKLGroup>>({group}));
       }(),
       "0f0001 0c 00000001  0b0001 00000001 67 0f0002 0c 00000000 00  00", ""},
      {"receiver group: a name then a list of members",
       [] {
         // The member carries userId alone, so its bytes are one i64 field and a 00; the second 00
         // closes the group. The group passes validation with such a sparse member in it.
         auto member = std::make_shared<QKLMember>();
         member->setUserId(2);
         return QKLGroupV2::initWithGroupName("g", listOf<std::shared_ptr<QKLMember>>({member}));
       }(),
       "0b0001 00000001 67 0f0002 0c 00000001 0a0001 0000000000000002 00 00", ""},
      {"field-less address-book request", std::make_shared<QKLGetAddressBookReq>(), "00", ""},
      {"class-list request made with init", std::make_shared<QKLGetClassListReq>(), "00", ""},
      {"field-less profile-plugin request", std::make_shared<QKLGetUserProfilePlugInReq>(), "00",
       ""},
      {"field-less profile-change reply", std::make_shared<QKLModifyUserInfoRsp>(), "00", ""},
      {"avatar change with a nil new URL validates but leaves field 2 out",
       with<QKLChangeUserInfoReq>([](auto& r) {
         // Type 0 is an ordinary value and is written as four zero bytes, not treated as missing.
         r.setType(0);
         r.setOldValue("o");
         // Calling the setter with nothing marks newValue as set, which satisfies validation, yet
         // there is no value to write, so the bytes go from id 1 straight to id 3. The row with
         // only a type skips this call and is refused for newValue.
         r.setNewValue(std::nullopt);
       }),
       "080001 00000000 0b0003 00000001 6f 00", "", false},
      {"profile change without a type", std::make_shared<QKLChangeUserInfoReq>(), "00", "type"},
      {"profile change with a type only",
       with<QKLChangeUserInfoReq>([](auto& r) { r.setType(1); }),
       "080001 00000001 00", "newValue"},
      {"code request without a number", std::make_shared<QKLSendShortMsgReq>(), "00", "phoneNumber"},
      {"code check: actionId first", std::make_shared<QKLCheckVerifyCodeReq>(), "00", "actionId"},
      {"code check: then content",
       with<QKLCheckVerifyCodeReq>([](auto& r) { r.setActionId(1); }),
       "0a0001 0000000000000001 00", "content"},
      {"album request without userId", std::make_shared<QKLGetUserLatestAlbumReq>(), "00", "userId"},
      {"profile change of the nickname writes one field; isBind stays out",
       with<QKLModifyUserInfoReq>([](auto& r) { r.setModifyMask(256); }),
       "0a0001 0000000000000100 00", ""},
      {"empty profile change", std::make_shared<QKLModifyUserInfoReq>(), "00", "modifyMask"},
      {"registration without password validates",
       QKLRegisterUserReq::initWithTel("t", "v", 7, std::nullopt),
       "0b0001 00000001 74 0b0002 00000001 76 0a0003 0000000000000007 00", "", false},
      {"registration without actionId",
       with<QKLRegisterUserReq>([](auto& r) {
         // The password is unset here too, but actionId is the field reported. In the row above,
         // the initialiser sets the password to nothing, and that is enough to pass.
         r.setTel("t");
         r.setVerifyCode("v");
       }),
       "0b0001 00000001 74 0b0002 00000001 76 00", "actionId"},
      {"school row with every field but type",
       [] {
         auto s = QKLSchoolTable::initWithProvince("p", "c", "d", "s", 1, 2, "t", "a");
         // The initialiser sets every field, so type has to be taken out again to get a row that
         // lacks only this one. The bytes then jump from id 4 to id 6, and validation names type
         // although all later fields are present.
         s->unsetType();
         return s;
       }(),
       "0b0001 00000001 70 0b0002 00000001 63 0b0003 00000001 64 0b0004 00000001 73"
       "0a0006 0000000000000002 0b0007 00000001 74 0b0008 00000001 61 00",
       "type"},
      {"unique-user row with account and name only",
       with<QKLUserUniqueInfo>([](auto& u) {
         u.setAccount("a");
         u.setName("n");
       }),
       "0b0001 00000001 61 0b0002 00000001 6e 00", ""},
      {"pupil roster row with all fields, familyAdd last",
       QKLStudentTable::initWithSchoolName("a", "b", "c", "d", "e", "f", 1, "g", 2, 3, "h"),
       "0b0001 00000001 61 0b0002 00000001 62 0b0003 00000001 63 0b0004 00000001 64 0b0005 00000001 65"
       "0b0006 00000001 66 080007 00000001 0b0008 00000001 67 080009 00000002 08000a 00000003"
       "0b000b 00000001 68 00",
       ""},
      {"parent entry whose isActive flag was never set",
       with<QKLParentActiveInfo>([](auto& p) {
         // The seat name is unset as well, but validation reports only isActive.
         p.setStudentName("s");
         p.setPhoneNumber("p");
         // A false flag counts as set and is written as 020005 00. The unset isActive leaves no
         // bytes at all, which is how a reader tells "no" from "not given".
         p.setIsRecommend(false);
         p.setUserId(4);
       }),
       "0b0002 00000001 73 0b0003 00000001 70 020005 00 0a0006 0000000000000004 00", "isActive"},
      {"parent entry with both flags false and no seat name",
       QKLParentActiveInfo::initWithSeatName(std::nullopt, "s", "p", false, false, 4),
       "0b0002 00000001 73 0b0003 00000001 70 020004 00 020005 00 0a0006 0000000000000004 00", "", false},
      {"teacher row without gender, trole and course",
       with<QKLTeacherTable>([](auto& t) {
         // The ids in the bytes run 1, 2, 4, 5, 6. The gap at 3 and the end after 6 are the unset
         // fields, and validation accepts their absence.
         t.setName("n");
         t.setPhoneNumber("p");
         t.setSchoolName("s");
         t.setGradeName("g");
         t.setClassName("c");
       }),
       "0b0001 00000001 6e 0b0002 00000001 70 0b0004 00000001 73 0b0005 00000001 67 0b0006 00000001 63 00", ""},
      {"profile reply: person is looked at first", std::make_shared<QKLGetUserProfileInfoRsp>(),
       "00", "person"},
      {"profile reply without photoUrls",
       with<QKLGetUserProfileInfoRsp>([](auto& r) { r.setPerson(std::make_shared<QKLPerson>()); }),
       "0c0001 00 00", "photoUrls"},
      {"profile reply with an empty photo list",
       QKLGetUserProfileInfoRsp::initWithPerson(std::make_shared<QKLPerson>(), listOf<std::string>({})),
       "0c0001 00 0f0002 0b 00000000 00", ""},
      {"school reply with only id and name",
       with<QKLGetSchoolInfoRsp>([](auto& r) {
         // These two fields are enough for the reply to pass; the rest of the school's fields may
         // be unset.
         r.setId(3);
         r.setName("n");
       }),
       "0a0001 0000000000000003 0b0002 00000001 6e 00", ""},
      {"recommendation reply without msg",
       with<QKLSingleRecommendRsp>([](auto& r) { r.setRetCode(-1); }),
       "0a0001 ffffffffffffffff 00", ""},
      {"recommendation reply without retCode", std::make_shared<QKLOneKeyRecommendRsp>(), "00",
       "retCode"},
      {"class record", std::make_shared<QKLClassInfo>(), "00", "classId"},
      {"pupil record", std::make_shared<QKLStudent>(), "00", "studentId"},
      {"tip record", std::make_shared<QKLTip>(), "00", "content"},
      {"class list keeps the reply's order",
       [] {
         // Each class gets only its id, so an element is eleven bytes of field 1 plus a 00. The
         // ids 1, 2, 3 make any reordering visible in the expected bytes.
         auto make = [](int64_t id) {
           auto c = std::make_shared<QKLClassInfo>();
           c->setClassId(id);
           return c;
         };
         return QKLGetClassListRsp::initWithClassList(listOf<std::shared_ptr<QKLClassInfo>>({make(1), make(2), make(3)}));
       }(),
       "0f0001 0c 00000003 0a0001 0000000000000001 00 0a0001 0000000000000002 00 0a0001 0000000000000003 00 00", ""},
  };
  qkl::test::checkGoldenRows(rows);
}

// A field is taken only if both its id and its wire type match the definition. Anything else must
// be skipped by its exact length, or the fields after it would be read from the wrong position.
TEST(AccountsCatalogue, ReadingSkipsUnknownIdsAndMismatchedTypes) {
  // Registration reply with a field 4 (a string, then a struct) that it does not define.
  auto registered = QKLRegisterUserRsp::decoded(
      bytesFromHex("0b0001 00000001 74 0b0004 00000001 78 0c0004 0b0001 00000001 79 00 0a0005 0000000000000007 00"));
  // The skipped struct under id 4 holds a string "y" under its own id 1, the same id and type as
  // token. Token must stay "t", which shows that the struct is passed over whole and its inner
  // fields are not mistaken for the reply's.
  EXPECT_EQ(registered->token(), "t");
  EXPECT_TRUE(registered->loginUserIdIsSet());
  // Field 5 comes after both skipped fields, so reading 7 here proves that the reader was still at
  // the right byte.
  EXPECT_EQ(registered->loginUserId(), 7);
  EXPECT_FALSE(registered->userInfoListIsSet());

  // A person whose index arrives as i32.
  auto person = QKLPerson::decoded(bytesFromHex("0a0001 0000000000000005 080008 00000003 0b0002 00000001 6e 00"));
  // Index is an i16, so the i32 under id 8 is dropped and not narrowed. The name follows it in the
  // bytes although its id is lower, so reading must not rely on ascending ids.
  EXPECT_FALSE(person->indexIsSet());
  EXPECT_EQ(person->userId(), 5);
  EXPECT_EQ(person->name(), "n");

  // A sign-in reply with loginUserId as a string and no user list still decodes.
  auto login = QKLLoginRsp::decoded(bytesFromHex("0b0005 00000001 39 0b0009 00000001 61 00"));
  // The string "9" under id 5 is not converted to a number; the field simply stays unset.
  EXPECT_FALSE(login->loginUserIdIsSet());
  EXPECT_FALSE(login->userInfoListIsSet());
  // The getter of an unset list gives a null pointer, not an empty list, so callers have to check
  // before they loop.
  EXPECT_EQ(login->userInfoList(), nullptr);
  EXPECT_EQ(login->tabar1(), "a");

  // classList sent as a struct.
  auto classes = QKLGetClassListRsp::decoded(bytesFromHex("0c0001 00 00"));
  // Field 1 should be a list (0f) but arrives as an empty struct (0c), so it is skipped and no
  // empty list is made up for it.
  EXPECT_FALSE(classes->classListIsSet());

  // Parent entries with an extra field 7 keep fields 1 to 6.
  auto parents = QKLGetParentInfoRsp::decoded(bytesFromHex(
      "0f0001 0c 00000001 0b0001 00000001 61 020004 01 0a0006 0000000000000002 0b0007 00000001 7a 00 00"));
  // This has to stop the test on failure, because front() on an empty vector is undefined.
  ASSERT_EQ(parents->infoList()->size(), 1u);
  const auto& entry = parents->infoList()->front();
  EXPECT_EQ(entry->seatName(), "a");
  EXPECT_TRUE(entry->isActive());
  EXPECT_EQ(entry->userId(), 2);
  // Writing the entry again gives fields 1, 4 and 6 only. The unknown field 7 is dropped on
  // reading and not carried along, so a record that is read and sent back loses it.
  EXPECT_EQ(qkl::test::hexOf(qkl::test::writtenBytes(*entry)),
            qkl::test::hexOf(bytesFromHex("0b0001 00000001 61 020004 01 0a0006 0000000000000002 00")));
}

TEST(AccountsCatalogue, UserRecordsAreTheSameUserByUserId) {
  auto a = QKLUserInfo::initWithUserId(5, "acc", "A", "", "", "", 0, 0, std::nullopt, 0, std::nullopt, 0,
                                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1);
  // Here only userId and nickName are set, and the nickname differs from the one in a. Equality
  // therefore rests on userId and ignores both the values and the set flags of the rest.
  auto b = std::make_shared<QKLUserInfo>();
  b->setUserId(5);
  b->setNickName("B");
  EXPECT_TRUE(a->isEqual(*b));
  EXPECT_TRUE(b->isEqual(*a));
  // Equal records must hash alike, or hashed containers would keep the same user twice.
  EXPECT_EQ(a->hash(), b->hash());

  // Everything but the id is the same as in a, so a shared account name and nickname do not make
  // two records the same user.
  auto c = QKLUserInfo::initWithUserId(6, "acc", "A", "", "", "", 0, 0, std::nullopt, 0, std::nullopt, 0,
                                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1);
  EXPECT_FALSE(a->isEqual(*c));

  // The same number in another class is not a match: a contact with userId 5 differs from the user
  // record with userId 5.
  auto person = std::make_shared<QKLPerson>();
  person->setUserId(5);
  EXPECT_FALSE(a->isEqual(*person));
}

// Roles 0, 1 and 2 append the word for parent, teacher and student to the nickname. The other
// values tried, 3, 4 and 7, must give the bare nickname and not an error or an empty string.
TEST(AccountsCatalogue, RoleNickAddsTheRoleWord) {
  struct Case {
    int32_t role;
    const char* nick;
  } cases[] = {{0, "王芳家长"}, {1, "王芳老师"}, {2, "王芳学生"}, {3, "王芳"}, {4, "王芳"}, {7, "王芳"}};
  for (const Case& c : cases) {
    auto u = std::make_shared<QKLUserInfo>();
    u->setNickName("王芳");
    u->setRole(c.role);
    // The role is added to the failure message because one assertion serves all six cases.
    EXPECT_EQ(u->getRoleNick(), c.nick) << c.role;
  }
}

TEST(AccountsCatalogue, ContactsAndReceiversAreEqualByClassAndUserId) {
  auto p1 = fullPerson();
  // Apart from userId 1 nothing matches fullPerson(): the name differs and the remaining fields
  // are unset.
  auto p2 = std::make_shared<QKLPerson>();
  p2->setUserId(1);
  p2->setName("other");
  EXPECT_TRUE(p1->isEqual(*p2));
  EXPECT_EQ(p1->hash(), p2->hash());

  auto m = std::make_shared<QKLMember>();
  m->setUserId(1);
  // Both directions are checked, since a class test made on one side only could accept a member as
  // a person while refusing the reverse.
  EXPECT_FALSE(p1->isEqual(*m));
  EXPECT_FALSE(m->isEqual(*p1));

  auto m2 = std::make_shared<QKLMember>();
  m2->setUserId(1);
  // isGroup does not take part in the comparison, so a group entry and a single receiver with the
  // same userId count as equal.
  m2->setIsGroup(true);
  EXPECT_TRUE(m->isEqual(*m2));
  EXPECT_EQ(m->hash(), m2->hash());
}

// A copy goes through all the setters, so it ends up with more fields set than its source.
// Selection and a custom pinyin belong to the local object and are not taken over.
TEST(AccountsCatalogue, PersonCopySetsEveryFieldAndLeavesLocalStateBehind) {
  auto source = std::make_shared<QKLPerson>();
  source->setUserId(3);
  source->setName("张三");
  source->setIsSelected(true);
  source->setPinyin("custom");

  auto copy = source->copy();
  EXPECT_NE(copy.get(), source.get());
  EXPECT_TRUE(copy->telIsSet());
  EXPECT_TRUE(copy->indexIsSet());
  // The source would write only ids 1 and 2. In the copy the numbers 6, 7 and 8 are written too,
  // because a number that is set always has a value, while strings 3 to 5 are set to nothing and
  // leave no bytes. A copy is thus not byte-equal to its source.
  EXPECT_EQ(qkl::test::fieldIds(qkl::test::writtenBytes(*copy)), (std::vector<int16_t>{1, 2, 6, 7, 8}));
  EXPECT_FALSE(copy->isSelected());
  // Without a custom value the pinyin is derived from the name, so the copy answers with that and
  // not with "custom".
  EXPECT_EQ(copy->pinyin(), "zhang san");
  EXPECT_EQ(source->pinyin(), "custom");
}

// Unlike a person's copy, a member's copy keeps the selection and the parent name. Only the custom
// pinyin is left behind and derived again from the name.
TEST(AccountsCatalogue, MemberCopyKeepsSelectionAndParentNameButNotPinyin) {
  auto source = std::make_shared<QKLMember>();
  source->setUserId(8);
  source->setName("李四");
  source->setIsSelected(true);
  source->setParentName("三年级一班");
  source->setPinyin("x");

  auto copy = source->copy();
  // The source did not set isGroup; the copy has it set because copying goes through the setter.
  EXPECT_TRUE(copy->isGroupIsSet());
  EXPECT_TRUE(copy->isSelected());
  EXPECT_EQ(copy->parentName(), "三年级一班");
  EXPECT_EQ(copy->pinyin(), "li si");

  auto plain = std::make_shared<QKLMember>();
  EXPECT_EQ(plain->copy()->parentName(), std::nullopt);
  EXPECT_EQ(plain->pinyin(), std::nullopt);  // no name yet
  // The pinyin was asked for once before there was a name. It must still be worked out now, so the
  // earlier empty answer may not be remembered.
  plain->setName("王五");
  EXPECT_EQ(plain->pinyin(), "wang wu");
}

TEST(AccountsCatalogue, GroupCopyCopiesEveryMemberInOrder) {
  auto first = std::make_shared<QKLMember>();
  first->setUserId(1);
  auto second = std::make_shared<QKLMember>();
  second->setUserId(2);
  // Only the second member gets a parent name, so the check below shows that each member's local
  // additions go through its own copy and stay at the right position.
  second->setParentName("g");
  auto group = QKLGroupV2::initWithGroupName("g", listOf<std::shared_ptr<QKLMember>>({first, second}));
  group->setNeedShowDetail(true);

  auto copy = group->copy();
  EXPECT_EQ(copy->groupName(), "g");
  ASSERT_EQ(copy->memberList()->size(), 2u);
  // The members themselves are duplicated, not just the list, so selecting someone in the copy
  // leaves the original group alone.
  EXPECT_NE(copy->memberList()->at(0).get(), first.get());
  EXPECT_EQ(copy->memberList()->at(0)->userId(), 1);
  EXPECT_EQ(copy->memberList()->at(1)->parentName(), "g");
  // The flag on the group is display state and starts out false again in the copy.
  EXPECT_FALSE(copy->needShowDetail());
  EXPECT_NE(copy->memberList().get(), group->memberList().get());
}

TEST(AccountsCatalogue, UserLinkEncodesTheAvatarAddress) {
  auto person = std::make_shared<QKLPerson>();
  person->setUserId(42);
  // The address has its own query with an ampersand. Unless it is percent-encoded, the part from
  // "&h=2" on would be read as another parameter of the user link; encoded, the ampersand becomes
  // %26 and the equals sign %3D.
  person->setAvatarUrl("http://img.example/a.jpg?w=1&h=2");
  EXPECT_EQ(person->userLinkFromSingleChat(true),
            "qkl://user?userId=42&avatarURL=http%3A%2F%2Fimg.example%2Fa.jpg%3Fw%3D1%26h%3D2&isSingleChat=1");
  auto member = std::make_shared<QKLMember>();
  // A negative id goes into the link as it is. With no avatar the parameter stays in place with an
  // empty value, and the flag is written as 0 or 1, not as a word.
  member->setUserId(-1);
  EXPECT_EQ(member->userLinkFromSingleChat(false), "qkl://user?userId=-1&avatarURL=&isSingleChat=0");
}

TEST(AccountsCatalogue, ClassListExtensionCopiesTheClassAndArchivesItsAdditions) {
  auto pupil = std::make_shared<QKLStudent>();
  pupil->setStudentId(11);
  auto info = std::make_shared<QKLClassInfo>();
  info->setClassId(7);
  info->setClassName("一班");
  info->setStudents(listOf<std::shared_ptr<QKLStudent>>({pupil}));

  // The extension takes over the class fields from the record it is given. The pupil list is
  // shared at this point, as the pointer comparison below shows, so a change to that list is seen
  // through both objects.
  auto extension = QKLClassInfoExtension::classInfoExtesionWithClassInfo(info);
  EXPECT_EQ(extension->classId(), 7);
  EXPECT_EQ(extension->students(), info->students());
  EXPECT_TRUE(extension->isGraduateIsSet());  // copied through the setter, so set even when unset
  EXPECT_TRUE(extension->isEqual(*QKLClassInfoExtension::classInfoExtesionWithClassInfo(info)));
  // A null class record gives a usable extension with no field set, hence the lone 00.
  EXPECT_EQ(qkl::test::hexOf(qkl::test::writtenBytes(*QKLClassInfoExtension::classInfoExtesionWithClassInfo(nullptr))),
            "00");

  // The dictionary is keyed by studentId. It and isChecked are additions of the extension, so they
  // have to travel through the archive beside the class fields.
  extension->setStudentDictionary(std::make_shared<QKLClassInfoExtension::StudentDictionary>(
      QKLClassInfoExtension::StudentDictionary{{11, pupil}}));
  extension->setIsChecked(1);
  // The element type is the base class on purpose: the archive must record the real class of each
  // element, or the cast below would give null and the additions would be lost.
  std::vector<std::shared_ptr<QKLClassInfo>> classes = {extension};
  auto restored = qkl::unarchive<std::vector<std::shared_ptr<QKLClassInfo>>>(qkl::archivedDataOf(classes));
  ASSERT_TRUE(restored.has_value());
  auto back = std::dynamic_pointer_cast<QKLClassInfoExtension>(restored->front());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isEqual(*extension));
  EXPECT_EQ(back->isChecked(), 1);
  ASSERT_NE(back->studentDictionary(), nullptr);
  EXPECT_EQ(back->studentDictionary()->at(11)->studentId(), 11);

  // A picker's copy carries the pupil count and a pupil list of its own.
  extension->setStudentCount(30);
  // Other than the construction from a class record, copy() makes a new list. The pupils in it are
  // still the same objects, so the lists can change independently but an edit to a pupil shows in
  // both.
  auto copied = extension->copy();
  EXPECT_EQ(copied->studentCount(), 30);
  EXPECT_NE(copied->students(), extension->students());
  EXPECT_EQ(copied->students()->front(), pupil);
  // Clearing the copy's list is the case that a shared list would fail: the original would drop to
  // 0 pupils.
  copied->students()->clear();
  EXPECT_EQ(extension->students()->size(), 1u);
}

TEST(AccountsCatalogue, ArchiveKeysAreTheFieldNamesAsWritten) {
  auto switched = QKLSwitchUserRsp::initWithUserId(1, "t", "r");
  qkl::ArchiveValue coder = qkl::archiveEncode(switched);
  // The two sign-in replies spell this key differently: refreshToken here, refresh_token below.
  // Unifying them would leave stored values under a key that is no longer looked up.
  EXPECT_NE(coder.field("refreshToken"), nullptr);

  auto login = std::make_shared<QKLLoginRsp>();
  login->setRefresh_token("r");
  // In an archive, set to nothing is kept as a null under its key, while an unset field has no set
  // flag after restoring. That is finer than the wire bytes, where both look the same.
  login->setTabar1(std::nullopt);
  coder = qkl::archiveEncode(login);
  EXPECT_NE(coder.field("refresh_token"), nullptr);
  ASSERT_NE(coder.field("tabar1"), nullptr);
  EXPECT_TRUE(coder.field("tabar1")->isNull());
  auto back = qkl::archiveDecode<std::shared_ptr<QKLLoginRsp>>(coder);
  ASSERT_TRUE(back.has_value());
  // tabar1 comes back as set, with nothing in it, whereas token, which was not touched, comes back
  // unset.
  EXPECT_TRUE((*back)->tabar1IsSet());
  EXPECT_FALSE((*back)->tokenIsSet());
}

TEST(AccountsCatalogue, EveryStructRoundTrips) { qkl::test::checkCatalogue("accounts", 50); }

}  // namespace
