// The generated structs against Apache Thrift's stock C++ code for the same definitions: both
// sides write identical bytes and read each other's bytes back to equal values.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "ProtocolTestUtil.h"
#include "common_types.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/shapes/ShapesTypes.h"
#include "shapes_types.h"

namespace {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;
using qkl::test::hexOf;

std::string writeOurs(const qkl::ProtocolStruct& s) {
  auto buffer = std::make_shared<TMemoryBuffer>();
  qkl::BinaryWriter writer(buffer);
  s.writeBinary(&writer);
  return buffer->getBufferAsString();
}

template <class Stock>
std::string writeStock(const Stock& s) {
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol out(buffer);
  s.write(&out);
  return buffer->getBufferAsString();
}

template <class Stock>
Stock readStock(const std::string& bytes) {
  // TMemoryBuffer asks for a non-const pointer but by default just observes the bytes without
  // copying them, so bytes has to stay alive until the read below is done.
  auto buffer = std::make_shared<TMemoryBuffer>(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
                                                static_cast<uint32_t>(bytes.size()));
  TBinaryProtocol in(buffer);
  Stock s;
  s.read(&in);
  return s;
}

// Ours -> bytes -> stock -> bytes must give the same bytes, and ours reads the stock bytes back
// to an equal struct.
template <class Ours, class Stock>
void expectSameOnBothSides(const std::shared_ptr<Ours>& ours) {
  // The final isEqual also compares the set flags, so a caller must not pass a struct with a field
  // set to nil: it would not be written and would come back unset. Leave such fields unset
  // instead.
  std::string oursBytes = writeOurs(*ours);
  // Compared with == inside EXPECT_TRUE so that a failure prints the short message and not the raw
  // bytes, over a megabyte in LargeValues.
  EXPECT_TRUE(ours->encode() == oursBytes) << "encode() and writeBinary() differ";
  Stock stock = readStock<Stock>(oursBytes);
  std::string stockBytes = writeStock(stock);
  EXPECT_EQ(hexOf(stockBytes), hexOf(oursBytes));
  auto back = Ours::decoded(stockBytes);
  EXPECT_TRUE(back->isEqual(*ours)) << back->description() << "\n" << ours->description();
}

// Fills all 18 fields. 255 goes into a one-byte field and is written as ff, which the stock signed
// byte holds as -1 and writes as ff again.
std::shared_ptr<QKLHeader> header() {
  // Sorted by key on writing, so a comes before pointCard in spite of the order here. The byte
  // comparison rests on both sides using ordered maps.
  auto ext = std::make_shared<std::map<std::string, std::string>>(
      std::map<std::string, std::string>{{"pointCard", "+5"}, {"a", ""}});
  return QKLHeader::initWithRequestId(
      41, 75, QKLNet::initWithNetType(1, 255, -1, "10.0.0.1"), QKLClientInfo::initWithVersionName("2.1.0.7", 20100, 7, "store"),
      QKLDevice::initWithImei("imei", "", "", 1, "Apple", "M1", 2), 1, 1, 0, 1700000000, "2.0", "tok", "ref",
      "\xe5\xbc\xa0", std::numeric_limits<int64_t>::max(), ext, "app", "key", "LoginReq");
}

std::shared_ptr<PTShapes> everyShape() {
  auto s = std::make_shared<PTShapes>();
  s->setFlag(true);
  // 128 is past the range of a signed byte and is written as 80, so a side that clamped it would
  // show up.
  s->setSmall(128);
  s->setShortNum(std::numeric_limits<int16_t>::min());
  s->setNum(-7);
  s->setBig(std::numeric_limits<int64_t>::min());
  s->setReal(-0.5);
  s->setText("text");
  // The explicit length keeps the leading zero byte, where a plain literal would give an empty
  // string. 80 and ff are not valid UTF-8 here, so a blob must pass through as it is.
  s->setBlob(std::string("\0\x80\xff", 3));
  s->setItem(PTItem::initWithId(1, "one"));
  s->setItems(std::make_shared<std::vector<std::shared_ptr<PTItem>>>(
      std::vector<std::shared_ptr<PTItem>>{PTItem::initWithId(2, "two"), std::make_shared<PTItem>()}));
  s->setLongs(std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{1, -1, 1}));
  s->setInts(std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{std::numeric_limits<int32_t>::max()}));
  s->setReals(std::make_shared<std::vector<double>>(std::vector<double>{1e300, 0.1}));
  s->setTexts(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"", "b"}));
  s->setBlobs(std::make_shared<std::vector<std::string>>(std::vector<std::string>{std::string(1, '\0')}));
  // Written as -5, 0, 5: the elements are ordered as signed numbers, not by their bytes, in which
  // -5 would come last.
  s->setLongSet(std::make_shared<std::set<int64_t>>(std::set<int64_t>{5, -5, 0}));
  s->setNames(std::make_shared<std::map<int64_t, std::string>>(std::map<int64_t, std::string>{{3, "c"}, {-3, "d"}}));
  s->setCounts(std::make_shared<std::map<int64_t, int64_t>>(std::map<int64_t, int64_t>{{1, 2}}));
  s->setItemsById(std::make_shared<std::map<int64_t, std::shared_ptr<PTItem>>>(
      std::map<int64_t, std::shared_ptr<PTItem>>{{9, PTItem::initWithId(9, "nine")}}));
  s->setExt(std::make_shared<std::map<std::string, std::string>>(std::map<std::string, std::string>{{"k", "v"}}));
  s->setContext(QKLCommonPageContext::initWithMember("m", 12));
  return s;
}

// check takes no arguments and hides the pair of types, which differs from case to case, so that
// one table can hold them all.
struct PeerCase {
  const char* name;
  std::function<void()> check;
};

const PeerCase kCases[] = {
    {"Header", [] { expectSameOnBothSides<QKLHeader, peer::Header>(header()); }},
    {"Request", [] { expectSameOnBothSides<QKLRequest, peer::Request>(QKLRequest::initWithHeader(header(), "body")); }},
    {"Response",
     [] {
       expectSameOnBothSides<QKLResponse, peer::Response>(
           QKLResponse::initWithHeader(header(), std::string(3, '\0'), QKLResult::initWithRetCode(1002, "\xe9\x94\x99")));
     }},
    {"ResultPartlySet",
     [] {
       // retCode is unset, and equal bytes mean the stock struct leaves it out as well instead of
       // writing a zero.
       auto r = std::make_shared<QKLResult>();
       r->setMsg("only msg");
       expectSameOnBothSides<QKLResult, peer::Result>(r);
     }},
    {"PageContext", [] { expectSameOnBothSides<QKLCommonPageContext, peer::CommonPageContext>(
                             QKLCommonPageContext::initWithMember("", -1)); }},
    {"CommonException",
     [] {
       expectSameOnBothSides<QKLCommonException, peer::CommonException>(
           QKLCommonException::initWithResult(QKLResult::initWithRetCode(1, "x"), "here"));
     }},
    {"UserInfoV2",
     [] {
       expectSameOnBothSides<QKLUserInfoV2, peer::UserInfoV2>(
           QKLUserInfoV2::initWithUserId(1, "acc", "nick", "http://a", 2, 3, 4, std::string("\x01", 1), "tag"));
     }},
    {"LoginV2Rsp", [] { expectSameOnBothSides<QKLLoginV2Rsp, peer::LoginV2Rsp>(
                            QKLLoginV2Rsp::initWithToken("t", "r", 5, std::string())); }},
    {"CheckVersionUpdateRsp", [] { expectSameOnBothSides<QKLCheckVersionUpdateRsp, peer::CheckVersionUpdateRsp>(
                                       QKLCheckVersionUpdateRsp::initWithNeedUpdate(false)); }},
    {"EveryShape", [] { expectSameOnBothSides<PTShapes, peer::Shapes>(everyShape()); }},
    {"NothingSet", [] { expectSameOnBothSides<PTShapes, peer::Shapes>(std::make_shared<PTShapes>()); }},
    {"EmptyContainers",
     [] {
       // Containers that are set but empty are written with a count of 0, and must come back set,
       // as isEqual would tell them from unset ones.
       auto s = std::make_shared<PTShapes>();
       s->setItems(std::make_shared<std::vector<std::shared_ptr<PTItem>>>());
       s->setLongSet(std::make_shared<std::set<int64_t>>());
       s->setExt(std::make_shared<std::map<std::string, std::string>>());
       expectSameOnBothSides<PTShapes, peer::Shapes>(s);
     }},
    {"Defaults", [] { expectSameOnBothSides<PTDefaults, peer::Defaults>(std::make_shared<PTDefaults>()); }},
    {"Sparse", [] { expectSameOnBothSides<PTSparse, peer::Sparse>(PTSparse::initWithTwo(2, "seven")); }},
    {"Empty", [] { expectSameOnBothSides<PTEmpty, peer::Empty>(std::make_shared<PTEmpty>()); }},
    // Larger than the writer's first buffer many times over, and than the buffer a thread keeps.
    {"LargeValues",
     [] {
       auto s = everyShape();
       s->setBlob(std::string(1536 * 1024, '\x5a'));
       std::vector<int64_t> longs(3000);
       // The shift moves the counter into the upper half of the eight bytes: element 1 becomes
       // 0000000200000000 in hex, so a value cut to 32 bits would read 0.
       for (size_t i = 0; i < longs.size(); ++i) longs[i] = static_cast<int64_t>(i) << 33;
       s->setLongs(std::make_shared<std::vector<int64_t>>(std::move(longs)));
       auto items = std::make_shared<std::vector<std::shared_ptr<PTItem>>>();
       // Names run from 0 to 39 letters and start over, so the items differ in size and the empty
       // name is among them.
       for (int i = 0; i < 300; ++i) items->push_back(PTItem::initWithId(i, std::string(i % 40, 'n')));
       s->setItems(items);
       expectSameOnBothSides<PTShapes, peer::Shapes>(s);
       // A small message after the large one, on the same thread, would show bytes left over in a
       // reused buffer.
       expectSameOnBothSides<PTShapes, peer::Shapes>(everyShape());
     }},
};

class Peer : public testing::TestWithParam<PeerCase> {};

TEST_P(Peer, SameBytesAndValues) { GetParam().check(); }

INSTANTIATE_TEST_SUITE_P(Stock, Peer, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The other direction, with the stock struct filled by hand.
TEST(PeerFromStock, HeaderBuiltByTheStockCode) {
  peer::Header stock;
  stock.requestId = 9;
  stock.cmdId = 75;
  stock.net.netType = 1;
  stock.client.versionName = "v";
  stock.device.brand = "Apple";
  // Assigning a member directly leaves __isset alone, so optional fields go through __set_ to be
  // written.
  stock.device.__set_imei("i");
  stock.version = "2.0";
  stock.userId = 77;
  stock.__set_requestName("GetAddressBookReq");
  stock.__set_ext({{"x", "y"}});
  std::string bytes = writeStock(stock);

  auto ours = QKLHeader::decoded(bytes);
  EXPECT_EQ(ours->requestId(), 9);
  EXPECT_EQ(ours->device()->imei(), "i");
  // mac was not given on the stock side, so its absence has to survive the trip; the same goes for
  // appId below.
  EXPECT_FALSE(ours->device()->macIsSet());
  EXPECT_EQ(ours->requestName(), "GetAddressBookReq");
  EXPECT_EQ(ours->ext()->at("x"), "y");
  EXPECT_FALSE(ours->appIdIsSet());
  // Zero values that the stock side wrote for members not assigned above must come back as set, or
  // they would drop out of these bytes.
  EXPECT_EQ(hexOf(ours->encode()), hexOf(bytes));
}

}  // namespace
