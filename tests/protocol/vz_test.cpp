// The analytics-report service: the uploaded record bytes, validation and the catalogue-wide
// round trip.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueTesting.h"
#include "protocol/vz/VzTypes.h"

namespace {

using qkl::test::bytesFromHex;
using qkl::test::GoldenRow;
using qkl::test::with;

// cmdId 75, consume 250, retCode 0, netType 9 (Wi-Fi): 22 bytes.
const char* kRecordHex = "060001 004b 080002 000000fa 060003 0000 030004 09 00";

// The baseline for the rows below, with requestName left unset. Four headers of 3 bytes, values of
// 2, 4, 2 and 1 bytes and the end byte add up to the 22 bytes of kRecordHex.
std::shared_ptr<VZNetRecord> record() {
  auto r = std::make_shared<VZNetRecord>();
  r->setCmdId(75);
  r->setConsume(250);
  r->setRetCode(0);
  r->setNetType(9);
  return r;
}

// The result is a list even for no items, so contentOf({}) passes validation, while a request
// whose content was never set fails it.
std::shared_ptr<std::vector<std::string>> contentOf(std::vector<std::string> items) {
  return std::make_shared<std::vector<std::string>>(std::move(items));
}

TEST(StatisticsCatalogue, GoldenBytesAndValidation) {
  std::vector<GoldenRow> rows = {
      {"record without optional fields", record(), kRecordHex, ""},
      {"record with a request name",
       [] {
         // Every variant starts from a fresh record and changes one field, so its bytes differ
         // from the baseline in that field alone.
         auto r = record();
         r->setRequestName("abc");
         return r;
       }(),
       "060001 004b 080002 000000fa 060003 0000 030004 09 0b0005 00000003 616263 00", ""},
      {"record of a failed call",
       [] {
         // The return code is a signed 16-bit field, so -1 is written as ffff.
         auto r = record();
         r->setRetCode(-1);
         return r;
       }(),
       "060001 004b 080002 000000fa 060003 ffff 030004 09 00", ""},
      {"record with a net type above 127",
       [] {
         // 200 is written as the single byte c8, which a signed byte could not hold as a positive
         // number.
         auto r = record();
         r->setNetType(200);
         return r;
       }(),
       "060001 004b 080002 000000fa 060003 0000 030004 c8 00", ""},
      {"record without net type",
       [] {
         // Unsetting removes the field's four bytes, header included. Encoding still works; only
         // validation objects.
         auto r = record();
         r->unsetNetType();
         return r;
       }(),
       "060001 004b 080002 000000fa 060003 0000 00", "netType"},
      {"upload of one record",
       VZReportStatReq::initWithType(1, contentOf({record()->encode()})),
       std::string("080001 00000001 0f0002 0b 00000001 00000016 ") + kRecordHex + " 00", ""},
      {"upload with an empty content list", VZReportStatReq::initWithType(1, contentOf({})),
       "080001 00000001 0f0002 0b 00000000 00", ""},
      {"upload without content",
       with<VZReportStatReq>([](auto& r) { r.setType(1); }),
       "080001 00000001 00", "content"},
      {"upload reply", std::make_shared<VZReportStatRsp>(), "00", "retCode"},
  };
  // In the upload row the record travels as an already encoded string inside a list, not as a
  // nested struct. Its length prefix 00000016 is 22, which counts the record's own end byte; the
  // 00 after it ends the request.
  qkl::test::checkGoldenRows(rows);
}

TEST(StatisticsCatalogue, RepliesAndRecordsReadBack) {
  auto reply = VZReportStatRsp::decoded(bytesFromHex("00"));
  EXPECT_FALSE(reply->retCodeIsSet());

  // Reads the same edge values back: ffff must give -1 and c8 must give 200, not -56. The record
  // also lacks cmdId and consume, which does not stop decoding.
  auto r = VZNetRecord::decoded(bytesFromHex("060003 ffff 030004 c8 00"));
  EXPECT_EQ(r->retCode(), -1);
  EXPECT_EQ(r->netType(), 200);
}

TEST(StatisticsCatalogue, EveryStructRoundTrips) {
  VZAnalysisConstants::initialize();
  // 3 matches the three struct types used in this test's rows and checks: the record, the upload
  // request and its reply.
  qkl::test::checkCatalogue("vz", 3);
}

}  // namespace
