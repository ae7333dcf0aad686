// Exact bytes of the binary form: what the structs write, and what they make of given input.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

#include "ProtocolTestUtil.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/shapes/ShapesTypes.h"

namespace {

using qkl::test::bytesFromHex;
using qkl::test::fieldIds;
using qkl::test::hexOf;

// One golden case: make builds the struct when the test runs, and hex is what writeBinary must
// produce, with spaces that merely group the digits.
struct WriteCase {
  const char* name;
  std::function<std::shared_ptr<qkl::ProtocolStruct>()> make;
  const char* hex;
};

std::shared_ptr<PTShapes> shapes(const std::function<void(PTShapes&)>& fill) {
  auto s = std::make_shared<PTShapes>();
  fill(*s);
  return s;
}

// Each field is a type byte, a two-byte id and the value, numbers big-endian, and 00 closes the
// struct. So 08 0001 000003ea 00 is an i32 with id 1 and value 1002, then the stop. Strings carry
// a four-byte length; a list or set gives its element type and count, a map both types and the
// count.
const WriteCase kWriteCases[] = {
    {"NetWithoutUserIp", [] { return QKLNet::initWithNetType(1, 0, 0, std::nullopt); },
     "03 0001 01  03 0002 00  08 0003 00000000  00"},
    {"DeviceAllSevenFields", [] { return QKLDevice::initWithImei("ab", "", "", 1, "Apple", "M1", 2); },
     "0b 0001 00000002 6162  0b 0002 00000000  0b 0003 00000000  08 0004 00000001"
     "0b 0005 00000005 4170706c65  0b 0006 00000002 4d31  08 0007 00000002  00"},
    {"FieldlessStructIsOneStopByte", [] { return std::make_shared<PTEmpty>(); }, "00"},
    {"UnsetFieldsAreLeftOut",
     [] {
       auto r = std::make_shared<QKLResult>();
       r->setRetCode(1002);
       return r;
     },
     "08 0001 000003ea 00"},
    {"SetEmptyListIsWritten",
     [] { return shapes([](PTShapes& s) { s.setItems(std::make_shared<std::vector<std::shared_ptr<PTItem>>>()); }); },
     "0f 000a 0c 00000000 00"},
    {"NilListIsNotWritten", [] { return shapes([](PTShapes& s) { s.setItems(nullptr); }); }, "00"},
    {"NilStringIsNotWrittenButEmptyIs",
     [] {
       // The header is set to nil and leaves no bytes, while the empty body is a value and is
       // written as length 0.
       auto r = std::make_shared<QKLRequest>();
       r->setHeader(nullptr);
       r->setBody("");
       return r;
     },
     "0b 0002 00000000 00"},
    {"EveryScalarType",
     [] {
       // Two's complement shows in the bytes: -2 as an i16 is fffe, 255 in the one-byte field is
       // ff, and 1 << 40 sets the sixth byte from the right to 01.
       return shapes([](PTShapes& s) {
         s.setFlag(true);
         s.setSmall(255);
         s.setShortNum(-2);
         s.setNum(1);
         s.setBig(int64_t{1} << 40);
         s.setReal(1.5);
         s.setText("\xc3\xa9");
         s.setBlob(std::string("\x00\xff", 2));
       });
     },
     "02 0001 01  03 0002 ff  06 0003 fffe  08 0004 00000001  0a 0005 0000010000000000"
     "04 0006 3ff8000000000000  0b 0007 00000002 c3a9  0b 0008 00000002 00ff  00"},
    {"MapOfI64ToString",
     [] {
       // Key 2 is given first, yet 1 is written first: std::map iterates in key order, which makes
       // the bytes independent of how the map was filled.
       return shapes([](PTShapes& s) {
         s.setNames(std::make_shared<std::map<int64_t, std::string>>(std::map<int64_t, std::string>{{2, "b"}, {1, "a"}}));
       });
     },
     "0d 0011 0a 0b 00000002  0000000000000001 00000001 61  0000000000000002 00000001 62  00"},
    {"SetOfI64",
     [] { return shapes([](PTShapes& s) { s.setLongSet(std::make_shared<std::set<int64_t>>(std::set<int64_t>{3, 1})); }); },
     "0e 0010 0a 00000002 0000000000000001 0000000000000003 00"},
    {"NestedStruct", [] { return shapes([](PTShapes& s) { s.setItem(PTItem::initWithId(5, std::nullopt)); }); },
     "0c 0009  0a 0001 0000000000000005  00  00"},
    {"IdsAsDefinedWithGaps", [] { return PTSparse::initWithTwo(1, "x"); }, "08 0002 00000001  0b 0007 00000001 78  00"},
    {"DefaultsAreSetByInit", [] { return std::make_shared<PTDefaults>(); },
     "0a 0001 000000000000000a  0b 0002 00000001 78  00"},
    {"InitializerAppliesNoDefaults", [] { return PTDefaults::initWithScale(3, std::nullopt, 0); },
     "0a 0001 0000000000000003  08 0003 00000000  00"},
};

class WriteBytes : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteBytes, MatchesGolden) {
  auto s = GetParam().make();
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  qkl::BinaryWriter writer(buffer);
  s->writeBinary(&writer);
  // Both sides go through hexOf so that a mismatch prints as readable digits.
  EXPECT_EQ(hexOf(buffer->getBufferAsString()), hexOf(bytesFromHex(GetParam().hex)));
}

// The case name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Golden, WriteBytes, testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// userIp inside net, ext, appId and appKey are nil here. The arguments follow the field ids, so
// the last three are 15 to 17 and are missing from the first list the test expects.
std::shared_ptr<QKLHeader> fullHeader() {
  return QKLHeader::initWithRequestId(
      1, 75, QKLNet::initWithNetType(1, 0, 0, std::nullopt), QKLClientInfo::initWithVersionName("1.2.3", 10203, 3, "c"),
      QKLDevice::initWithImei("id", "", "", 1, "Apple", "M1", 2), 1, 1, 0, 1700000000, "2.0", "", "", "", 0, nullptr,
      std::nullopt, std::nullopt, "LoginReq");
}

TEST(HeaderBytes, FieldsOneToFourteenAlwaysAndTheRestWhenPresent) {
  auto header = fullHeader();
  std::vector<int16_t> base = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18};
  EXPECT_EQ(fieldIds(header->encode()), base);

  header->setExt(std::make_shared<std::map<std::string, std::string>>(
      std::map<std::string, std::string>{{"pointCard", "5"}}));
  header->setAppId("app");
  header->setAppKey("key");
  std::vector<int16_t> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  EXPECT_EQ(fieldIds(header->encode()), all);

  // userIp was set to nil: not written, so it reads back unset, which is a different state.
  auto back = QKLHeader::decoded(header->encode());
  EXPECT_FALSE(back->isEqual(*header));
  // header->net() hands out the header's own struct, so this changes header itself and removes the
  // one difference left.
  header->net()->unsetUserIp();
  EXPECT_TRUE(back->isEqual(*header));
  EXPECT_EQ(back->ext()->at("pointCard"), "5");
}

TEST(ReadBytes, RepeatsUnknownsAndMismatches) {
  // A map that repeats a key keeps the later value.
  auto s = PTShapes::decoded(bytesFromHex(
      "0d 0011 0a 0b 00000002  0000000000000001 00000001 61  0000000000000001 00000001 62  00"));
  ASSERT_TRUE(s->names());
  EXPECT_EQ(*s->names(), (std::map<int64_t, std::string>{{1, "b"}}));

  // A field that occurs twice keeps the second value; a repeated list replaces the first.
  s = PTShapes::decoded(bytesFromHex(
      "08 0004 00000001  08 0004 00000002"
      "0f 000b 0a 00000002 0000000000000001 0000000000000002  0f 000b 0a 00000001 0000000000000009  00"));
  EXPECT_EQ(s->num(), 2);
  EXPECT_EQ(*s->longs(), (std::vector<int64_t>{9}));

  // An unknown id (99, a struct with a list inside) and a known id with another type code (4 as
  // a string) are skipped whole; the fields around them read normally.
  s = PTShapes::decoded(bytesFromHex(
      "0c 0063  0f 0001 08 00000002 00000001 00000002  00"
      "0b 0004 00000001 61"
      "0b 0007 00000002 6f6b  00"));
  EXPECT_FALSE(s->numIsSet());
  EXPECT_EQ(s->text(), "ok");

  // Element types in a container header are not compared: the definition's type is read.
  s = PTShapes::decoded(bytesFromHex("0f 000b 08 00000001 0000000000000007 00"));
  EXPECT_EQ(*s->longs(), (std::vector<int64_t>{7}));
  s = PTShapes::decoded(bytesFromHex("0f 000b 7f 00000001 0000000000000008 00"));
  EXPECT_EQ(*s->longs(), (std::vector<int64_t>{8}));

  // An empty list reads back set and empty.
  s = PTShapes::decoded(bytesFromHex("0f 000a 0c 00000000 00"));
  EXPECT_TRUE(s->itemsIsSet());
  ASSERT_TRUE(s->items());
  EXPECT_TRUE(s->items()->empty());
}

TEST(ReadBytes, DefaultsApplyAndRequiredFieldsAreNotChecked) {
  // The input is a lone stop byte, so the 10 can come from init alone.
  auto d = PTDefaults::decoded(bytesFromHex("00"));
  EXPECT_TRUE(d->scaleIsSet());
  EXPECT_EQ(d->scale(), 10);

  // Nested structs are made with init too.
  auto rsp = QKLResponse::decoded(bytesFromHex("0c 0001 00 00"));
  // The inner 00 ends the header and the outer 00 the response: the header exists because its
  // field was present, with nothing set in it.
  ASSERT_TRUE(rsp->header());
  EXPECT_FALSE(rsp->header()->requestIdIsSet());
  EXPECT_FALSE(rsp->resultIsSet());
}

struct BadInput {
  const char* name;
  const char* hex;
  bool transport;        // TTransportException, else TProtocolException
  const char* message;   // expected what(), or nullptr when any text will do
};

// A string that runs past the input is a transport error; a container count that the remaining
// bytes cannot hold is a protocol error. Lengths and counts of ffffffff are -1. HugeListOfLongs
// claims 0x10000000 elements, and at eight bytes each that is 2^31 bytes, one more than a signed
// 32-bit size can hold, so a check done in 32 bits would wrap.
const BadInput kBadInputs[] = {
    {"Empty", "", true, "Not enough bytes remain in buffer"},
    {"TruncatedString", "0b 0007 00000005 6162", true, "Not enough bytes remain in buffer"},
    {"HugeStringLength", "0b 0007 7fffffff 00", true, "Not enough bytes remain in buffer"},
    {"NegativeStringLength", "0b 0007 ffffffff", false, nullptr},
    {"HugeListOfStructs", "0f 000a 0c 7fffffff 00", false, nullptr},
    {"HugeListOfLongs", "0f 000b 0a 10000000 00000000", false, nullptr},
    {"HugeMap", "0d 0013 0a 0a 7fffffff 00", false, nullptr},
    {"HugeSet", "0e 0010 0a 7fffffff 00", false, nullptr},
    {"NegativeListCount", "0f 000a 0c ffffffff", false, nullptr},
    {"MissingStop", "08 0004 00000001", true, "Not enough bytes remain in buffer"},
    {"UnknownFieldTypeCode", "7f 0001 00", false, nullptr},
};

class RejectsBadInput : public testing::TestWithParam<BadInput> {};

// An exception of another type escapes both handlers and gtest reports it as a failure, so the
// test also limits which types decode may throw here.
TEST_P(RejectsBadInput, WithATypedError) {
  const BadInput& c = GetParam();
  PTShapes s;
  try {
    s.decode(bytesFromHex(c.hex));
    // Reached when decode accepts the bytes, which no row permits.
    FAIL() << "decoded";
  } catch (const apache::thrift::transport::TTransportException& e) {
    EXPECT_TRUE(c.transport) << e.what();
    if (c.message) {
      EXPECT_STREQ(e.what(), c.message);
    }
  } catch (const apache::thrift::protocol::TProtocolException& e) {
    // The text of a protocol error is not compared; those rows carry nullptr.
    EXPECT_FALSE(c.transport) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Malformed, RejectsBadInput, testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// Nesting counts the struct being read and every value skipped inside it; the protocol's limit of
// 64 is kept exactly, unknown fields included.
TEST(ReadBytes, NestingDeeperThanTheLimitIsRefused) {
  // Opens depth structs, each as unknown field 99 of the one around it, then closes them and the
  // outermost. For depth 2 the hex is 0c 0063 0c 0063 00 00 00.
  auto nested = [](int depth) {
    std::string hex;
    for (int i = 0; i < depth; ++i) hex += "0c 0063 ";
    for (int i = 0; i <= depth; ++i) hex += "00 ";
    return bytesFromHex(hex);
  };
  // 63 nested structs plus the outer PTShapes make 64 levels, the last depth allowed; one more is
  // refused below.
  EXPECT_NO_THROW(PTShapes::decoded(nested(63)));
  try {
    PTShapes::decoded(nested(64));
    FAIL() << "decoded";
  } catch (const apache::thrift::protocol::TProtocolException& e) {
    EXPECT_EQ(e.getType(), apache::thrift::protocol::TProtocolException::DEPTH_LIMIT);
  }
}

// Structs read one after the other from one buffer: each read takes exactly its own bytes, through
// the buffer-aware reader and through any binary protocol.
TEST(ReadBytes, BackToBackInOneBuffer) {
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  qkl::BinaryWriter writer(buffer);
  QKLResult::initWithRetCode(7, "seven")->writeBinary(&writer);
  QKLNet::initWithNetType(1, 2, 3, "ip")->writeBinary(&writer);

  qkl::BinaryReader reader(buffer);
  QKLResult result;
  // 20 bytes: 3 + 4 for the i32, 3 + 4 + 5 for the string seven, and 1 for the stop.
  EXPECT_EQ(result.readBinary(&reader), 20u);
  EXPECT_EQ(result.msg(), "seven");
  // Picks up at the buffer's read position, so it finds QKLNet intact only if the first reader
  // consumed no byte beyond its struct.
  apache::thrift::protocol::TBinaryProtocol generic(buffer);
  QKLNet net;
  net.read(&generic);
  EXPECT_EQ(net.requestIp(), 3);
  EXPECT_EQ(net.userIp(), "ip");
  EXPECT_EQ(buffer->available_read(), 0u);
}

TEST(ReadBytes, FieldsReadBeforeAFaultStaySet) {
  PTShapes s;
  // num is complete before the string claims nine bytes and finds one. decode does not roll back,
  // so a caller that catches the error holds a partly filled struct.
  EXPECT_ANY_THROW(s.decode(bytesFromHex("08 0004 00000001  0b 0007 00000009 61")));
  EXPECT_TRUE(s.numIsSet());
  EXPECT_EQ(s.num(), 1);
}

}  // namespace
