// Flags, nil, validation, equality, hash, description, keyed archiving, request names and
// response classes of the generated structs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>

#include "protocol/common/CommonTypes.h"
#include "protocol/keywords/KeywordsTypes.h"
#include "protocol/shapes/ShapesTypes.h"

namespace {

using apache::thrift::protocol::TProtocolException;

// Returns the text of the validation error, or an empty string when the struct passes. Exceptions
// of other types are not caught and fail the test that called it.
std::string validationMessage(const qkl::ProtocolStruct& s) {
  try {
    s.validate();
  } catch (const TProtocolException& e) {
    return e.what();
  }
  return "";
}

// A field has three states: unset, set to nil, and set to a value. Nil raises the flag without
// holding a value, so equality and hash must look at the flag and not just at the value.
TEST(Flags, NilIsSetAndDistinctFromUnset) {
  QKLResult withNil;
  withNil.setMsg(std::nullopt);
  QKLResult unset;
  QKLResult otherNil;
  otherNil.setMsg(std::nullopt);

  EXPECT_TRUE(withNil.msgIsSet());
  EXPECT_FALSE(withNil.isEqual(unset));
  EXPECT_TRUE(withNil.isEqual(otherNil));
  EXPECT_EQ(withNil.hash(), otherNil.hash());
  EXPECT_NE(withNil.hash(), unset.hash());

  // A required object field set to nil passes validation and is not written.
  QKLRequest request;
  // The null pointer still raises the flag that validate() looks at. With nothing to write for the
  // field, the encoding is the lone zero byte that ends a struct.
  request.setHeader(nullptr);
  EXPECT_EQ(validationMessage(request), "");
  EXPECT_EQ(request.encode(), std::string(1, '\0'));
}

TEST(Flags, UnsetScalarKeepsValueButIsNotWrittenComparedOrArchived) {
  QKLResult r;
  r.setRetCode(1002);
  // Clears the flag and leaves 1002 in place. The getter and description() read the stored value,
  // whereas encoding, equality and archiving consult the flag first.
  r.unsetRetCode();
  EXPECT_EQ(r.retCode(), 1002);
  EXPECT_EQ(r.description(), "QKLResult(retCode:1002,msg:\"(null)\")");
  EXPECT_EQ(r.encode(), std::string(1, '\0'));
  EXPECT_TRUE(r.isEqual(QKLResult()));
  qkl::ArchiveValue coder = qkl::ArchiveValue::object("QKLResult");
  r.encodeWithCoder(coder);
  EXPECT_TRUE(coder.entries().empty());

  // An object field drops its value.
  r.setMsg("m");
  // Unlike the scalar above, a text field loses its content along with its flag.
  r.unsetMsg();
  EXPECT_FALSE(r.msg().has_value());
}

TEST(Flags, SharedContainersAreNotCopied) {
  auto list = std::make_shared<std::vector<int64_t>>();
  PTShapes s;
  // The setter keeps the caller's pointer, so the push_back below changes what the struct holds
  // and what it encodes.
  s.setLongs(list);
  list->push_back(4);
  EXPECT_EQ(s.longs(), list);
  EXPECT_EQ(PTShapes::decoded(s.encode())->longs()->at(0), 4);
  // Decoding builds a list of its own. Adding 5 there gives it two items while the original keeps
  // one.
  auto decoded = PTShapes::decoded(s.encode());
  decoded->longs()->push_back(5);
  EXPECT_EQ(decoded->longs()->size(), 2u);
  EXPECT_EQ(list->size(), 1u);
}

TEST(Validate, NamesTheFirstMissingRequiredFieldInDefinitionOrder) {
  // Several required fields may be missing at once; the message names the first, which keeps it
  // predictable.
  EXPECT_EQ(validationMessage(QKLHeader()), "Required field 'requestId' is not set.");
  EXPECT_EQ(validationMessage(QKLRequest()), "Required field 'header' is not set.");
  EXPECT_EQ(validationMessage(QKLUserInfoV2()), "Required field 'userId' is not set.");
  EXPECT_EQ(validationMessage(QKLLoginV2Rsp()), "Required field 'token' is not set.");
  EXPECT_EQ(validationMessage(QKLCheckVersionUpdateRsp()), "Required field 'needUpdate' is not set.");
  EXPECT_EQ(validationMessage(QKLLoginV2Req()), "");
  EXPECT_EQ(validationMessage(QKLCheckVersionUpdateReq()), "");

  // The initializer raises the flag of each field it takes, the nil ones included, so this user
  // starts out valid. Removing gender changes nothing, as it is optional; removing role does.
  auto user = QKLUserInfoV2::initWithUserId(1, "a", "n", "u", 0, 2, 3, std::nullopt, std::nullopt);
  user->unsetGender();
  EXPECT_EQ(validationMessage(*user), "");
  user->unsetRole();
  EXPECT_EQ(validationMessage(*user), "Required field 'role' is not set.");
  // encode() validates before it returns bytes, so an incomplete struct cannot be sent by that
  // route.
  EXPECT_THROW(user->encode(), TProtocolException);

  // Writing does not validate: only encode() does.
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  // Writing straight to a protocol skips the check that encode() makes, so a header without its
  // requestId goes through. Code that calls writeBinary itself has to validate first if it needs
  // that guarantee.
  qkl::BinaryWriter writer(buffer);
  EXPECT_NO_THROW(QKLHeader().writeBinary(&writer));
}

TEST(Equality, ClassesValuesAndNaN) {
  auto a = QKLResult::initWithRetCode(1, "x");
  // Same fields and same values in another class: the class takes part in equality.
  auto twin = PTResultTwin::initWithRetCode(1, "x");
  EXPECT_FALSE(a->isEqual(*twin));
  EXPECT_TRUE(*a == *QKLResult::initWithRetCode(1, "x"));
  EXPECT_FALSE(a->isEqual(*QKLResult::initWithRetCode(1, "y")));

  PTShapes nan;
  nan.setReal(std::numeric_limits<double>::quiet_NaN());
  // Identity is tested before values. Without that shortcut a struct holding NaN would differ from
  // itself, since NaN compares unequal to NaN, as the decoded copy on the next line shows.
  EXPECT_TRUE(nan.isEqual(nan));  // the same object
  EXPECT_FALSE(nan.isEqual(*PTShapes::decoded(nan.encode())));

  // Containers compare element by element, structs inside them by value.
  PTShapes x;
  x.setItems(std::make_shared<std::vector<std::shared_ptr<PTItem>>>(
      std::vector<std::shared_ptr<PTItem>>{PTItem::initWithId(1, "a")}));
  PTShapes y;
  y.setItems(std::make_shared<std::vector<std::shared_ptr<PTItem>>>(
      std::vector<std::shared_ptr<PTItem>>{PTItem::initWithId(1, "a")}));
  EXPECT_TRUE(x.isEqual(y));
  EXPECT_EQ(x.hash(), y.hash());
  // Changes the item through the shared list, with no setter of y involved. The next comparison
  // must notice it, so equality cannot rest on a stored result.
  y.items()->at(0)->setName("b");
  EXPECT_FALSE(x.isEqual(y));

  // Field-less structs are all equal.
  EXPECT_TRUE(PTEmpty().isEqual(PTEmpty()));
}

TEST(Hash, FollowsTheFieldFlags) {
  // 17 is the starting value. Each field then multiplies by 31 and mixes in its flag, so a struct
  // without fields stays at 17 and QKLResult, with two unset fields, gives 17 * 31 * 31 = 16337.
  EXPECT_EQ(PTEmpty().hash(), 17u);
  EXPECT_EQ(QKLResult().hash(), 17u * 31 * 31);
  QKLResult set;
  set.setRetCode(0);
  // Traces one set field followed by one unset field. 17 * 31 = 527 is combined with the constant
  // that stands for a raised flag. The variable is 64 bits wide because the next product no longer
  // fits in 32.
  uint64_t h = (17u * 31) ^ 2654435761u;
  h = h * 31;  // the value 0 hashes to 0
  // The step for msg: it is unset, so its flag adds 0 and no value step follows.
  h = (h * 31) ^ 0;
  EXPECT_EQ(set.hash(), h);

  // Unset values never matter.
  QKLResult a;
  // The 5 stays stored after unsetting, so the hash has to skip it just as isEqual does; otherwise
  // two equal structs could hash differently.
  a.setRetCode(5);
  a.unsetRetCode();
  EXPECT_EQ(a.hash(), QKLResult().hash());
  PTShapes negativeZero;
  // -0.0 and 0.0 compare equal but differ in their sign bit. A hash taken from the raw bits would
  // break the rule that equal structs have equal hashes.
  negativeZero.setReal(-0.0);
  PTShapes zero;
  zero.setReal(0.0);
  EXPECT_TRUE(negativeZero.isEqual(zero));
  EXPECT_EQ(negativeZero.hash(), zero.hash());
}

TEST(Description, EveryKindOfField) {
  EXPECT_EQ(PTEmpty().description(), "PTEmpty()");
  EXPECT_EQ(QKLNet::initWithNetType(1, 0, 0, std::nullopt)->description(),
            "QKLNet(netType:1,ipType:0,requestIp:0,userIp:\"(null)\")");
  // Fields left unset are printed too: scalars as 0, texts and binary as a quoted "(null)",
  // structs and containers as a bare (null). The flag prints as 1 and the double with six
  // decimals.
  PTShapes s;
  s.setFlag(true);
  s.setSmall(200);
  s.setReal(1.5);
  s.setItem(PTItem::initWithId(3, "n"));
  s.setLongs(std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{1, 2}));
  s.setNames(std::make_shared<std::map<int64_t, std::string>>(std::map<int64_t, std::string>{{1, "a"}}));
  EXPECT_EQ(s.description(),
            "PTShapes(flag:1,small:200,shortNum:0,num:0,big:0,real:1.500000,text:\"(null)\",blob:\"(null)\","
            "item:PTItem(id:3,name:\"n\"),items:(null),longs:[1,2],ints:(null),reals:(null),texts:(null),"
            "blobs:(null),longSet:(null),names:{1:\"a\"},counts:(null),itemsById:(null),ext:(null),context:(null))");
}

TEST(Names, ReservedGetterNamesGetAnUnderscore) {
  // Fields named description and hash would clash with the struct's own methods, so their getters
  // end in an underscore. Setters and the printed field names keep the plain spelling.
  PTDescribed d;
  d.setDescription("text");
  d.setHash(3);
  EXPECT_EQ(d.description_(), "text");
  EXPECT_EQ(d.hash_(), 3);
  EXPECT_EQ(d.description(), "PTDescribed(description:\"text\",hash:3)");

  auto k = PTKeywords::initWithOperator(1, "t");
  EXPECT_EQ(k->operator_(), 1);
  EXPECT_EQ(k->template_(), "t");
  EXPECT_TRUE(k->templateIsSet());
}

TEST(RequestName, FromOneCharacterBeforeTheFirstLowerCaseLetter) {
  // In QKLGetAddressBookReq the first lower-case letter is the e at index 4, so the name starts at
  // index 3, the G. "lower" has nothing before its first letter and stays whole. "ABC" has no
  // lower-case letter; the search then ends at index 3 and leaves "C".
  const std::pair<const char*, const char*> cases[] = {
      {"QKLGetAddressBookReq", "GetAddressBookReq"}, {"QKLLoginReq", "LoginReq"}, {"VQGetPluginReq", "GetPluginReq"},
      {"lower", "lower"}, {"ABC", "C"}, {"", ""}};
  for (const auto& [className, name] : cases) {
    EXPECT_EQ(qkl::ProtocolStruct::commandForClassName(className), name) << className;
  }
  EXPECT_EQ(PTPingReq().command(), "PingReq");
}

TEST(ResponseClass, ReqBecomesRspWhenSuchAClassExists) {
  auto rsp = PTPingReq().newResponse();
  ASSERT_TRUE(rsp);
  EXPECT_STREQ(rsp->className(), "PTPingRsp");
  // PTItem does not end in Req, so there is no response class to derive and the result is null.
  // Callers have to expect that.
  EXPECT_EQ(PTItem().newResponse(), nullptr);
  EXPECT_EQ(qkl::ProtocolStruct::newInstance("QKLNoSuchRsp"), nullptr);
  // Made with init: defaults apply.
  auto d = std::dynamic_pointer_cast<PTDefaults>(qkl::ProtocolStruct::newInstance("PTDefaults"));
  // The cast yields null for a missing class as well as for a wrong one, so this covers both
  // before d is used.
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->scaleIsSet());
}

TEST(Archive, KeysAreFieldNamesAndPresenceIsTheFlag) {
  auto r = std::make_shared<QKLResult>();
  r->setRetCode(7);
  // Nil must survive the archive as nil. It is stored as a null entry under its key, which is why
  // two entries are expected; an unset field would have no entry at all.
  r->setMsg(std::nullopt);
  qkl::ArchiveValue coder = qkl::archiveEncode(r);
  EXPECT_EQ(coder.className(), "QKLResult");
  ASSERT_EQ(coder.entries().size(), 2u);
  EXPECT_EQ(*coder.field("retCode"), qkl::ArchiveValue::integer(7));
  EXPECT_TRUE(coder.field("msg")->isNull());

  auto back = qkl::unarchive<std::shared_ptr<QKLResult>>(qkl::archivedDataOf(r));
  // Two checks in one: the outer value says that unarchiving worked, the inner pointer that it
  // gave an object.
  ASSERT_TRUE(back && *back);
  EXPECT_TRUE((*back)->msgIsSet());
  EXPECT_TRUE((*back)->isEqual(*r));
}

TEST(Archive, RestoreAppliesNoDefaultsAndKeepsEveryShape) {
  // kNoDefaults leaves scale unset, though a plain PTDefaults starts with it set. If unarchiving
  // built its object the plain way, scale would come back set and the archive would have altered
  // the data.
  auto d = qkl::unarchive<std::shared_ptr<PTDefaults>>(qkl::archivedDataOf(std::make_shared<PTDefaults>(qkl::kNoDefaults)));
  ASSERT_TRUE(d && *d);
  EXPECT_FALSE((*d)->scaleIsSet());
  EXPECT_EQ((*d)->scale(), 0);

  auto s = std::make_shared<PTShapes>();
  s->setFlag(true);
  s->setSmall(255);
  s->setShortNum(-3);
  // Edge values are chosen on purpose: the lowest 64-bit integer, a negative short, 255 for the
  // small field, a blob with a zero byte, and below a text that is nil inside a nested item.
  s->setBig(std::numeric_limits<int64_t>::min());
  s->setReal(-2.25);
  s->setText("t");
  s->setBlob(std::string("\0\1", 2));
  s->setItem(PTItem::initWithId(1, std::nullopt));
  s->setItems(std::make_shared<std::vector<std::shared_ptr<PTItem>>>(
      std::vector<std::shared_ptr<PTItem>>{PTItem::initWithId(2, "b")}));
  s->setBlobs(std::make_shared<std::vector<std::string>>(std::vector<std::string>{std::string("\xff", 1)}));
  s->setLongSet(std::make_shared<std::set<int64_t>>(std::set<int64_t>{-1, 1}));
  s->setItemsById(std::make_shared<std::map<int64_t, std::shared_ptr<PTItem>>>(
      std::map<int64_t, std::shared_ptr<PTItem>>{{9, PTItem::initWithId(9, "i")}}));
  s->setExt(std::make_shared<std::map<std::string, std::string>>(std::map<std::string, std::string>{{"k", "v"}}));
  s->setContext(QKLCommonPageContext::initWithMember("m", 5));
  auto back = qkl::unarchive<std::shared_ptr<PTShapes>>(qkl::archivedDataOf(s));
  ASSERT_TRUE(back && *back);
  EXPECT_TRUE((*back)->isEqual(*s)) << (*back)->description();
}

TEST(Archive, MistypedFieldsRejectTheWholeValue) {
  // Each case puts one bad entry in an otherwise empty object. 1 << 40 has the right kind but is
  // beyond the 32-bit limit of 2147483647, so it must be refused and not cut down.
  const std::pair<const char*, qkl::ArchiveValue> cases[] = {
      {"retCode", qkl::ArchiveValue::string("1")},
      {"retCode", qkl::ArchiveValue::integer(int64_t{1} << 40)},  // does not fit an i32
      {"msg", qkl::ArchiveValue::bytes("x")},                     // binary where text is expected
      {"msg", qkl::ArchiveValue::list()},
  };
  for (const auto& [key, value] : cases) {
    qkl::ArchiveValue coder = qkl::ArchiveValue::object("QKLResult");
    // The other fields are absent, which is allowed, so a refusal can come from this entry alone.
    coder.setField(key, value);
    EXPECT_FALSE(qkl::archiveDecode<std::shared_ptr<QKLResult>>(coder)) << key;
  }
  // A nested object of another registered class is refused too.
  qkl::ArchiveValue shapes = qkl::ArchiveValue::object("PTShapes");
  // The nested archive is valid in itself; it is refused because its class is not the one that the
  // item field holds.
  shapes.setField("item", qkl::archiveEncode(std::make_shared<QKLResult>()));
  EXPECT_FALSE(qkl::archiveDecode<std::shared_ptr<PTShapes>>(shapes));
  // Unknown keys are ignored.
  qkl::ArchiveValue extra = qkl::ArchiveValue::object("QKLResult");
  // Archives with keys that this class does not know still have to load.
  extra.setField("later", qkl::ArchiveValue::integer(1));
  EXPECT_TRUE(qkl::archiveDecode<std::shared_ptr<QKLResult>>(extra));
}

TEST(CommonException, IsAnExceptionWithItsOwnNameAndReason) {
  auto e = QKLCommonException::initWithResult(QKLResult::initWithRetCode(1, "m"), "pos");
  EXPECT_EQ(e->name(), "QKLCommonException");
  // The exception text stays "unknown" even though the result inside carries the message "m".
  // Whoever needs that message has to read it from the result.
  EXPECT_STREQ(e->what(), "unknown");
  EXPECT_THROW(throw *e, apache::thrift::TException);

  qkl::ArchiveValue coder = qkl::archiveEncode(e);
  // The exception's name is archived under a key of its own beside the struct's fields.
  EXPECT_EQ(*coder.field("exceptionName"), qkl::ArchiveValue::string("QKLCommonException"));
  auto back = qkl::unarchive<std::shared_ptr<QKLCommonException>>(qkl::archivedDataOf(e));
  ASSERT_TRUE(back && *back);
  EXPECT_TRUE((*back)->isEqual(*e));
  EXPECT_EQ((*back)->reason(), "unknown");
}

// There is no value to compare: the test passes when the call links and returns without throwing.
TEST(Constants, ClassExistsWithItsHook) { QKLCommonDefineConstants::initialize(); }

}  // namespace
