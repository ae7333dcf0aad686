// What a decode makes shares a few pieces of memory: each part stays valid as long as anyone holds
// it, whichever thread lets it go, and a failed decode gives everything back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <thrift/Thrift.h>
#include <thrift/transport/TTransportException.h>

#include "protocol/common/CommonTypes.h"

namespace {

std::shared_ptr<QKLResponse> response(int i) {
  auto ext = std::make_shared<std::map<std::string, std::string>>(
      std::map<std::string, std::string>{{"trace", "trace-value-long-enough-for-the-heap-" + std::to_string(i)}});
  auto header = QKLHeader::initWithRequestId(
      i, 75, QKLNet::initWithNetType(1, 0, 0, std::nullopt), QKLClientInfo::initWithVersionName("2.1.0.7", 20100, 7, "store"),
      QKLDevice::initWithImei("imei-" + std::string(40, static_cast<char>('a' + i % 26)), "", "", 1, "brand", "model", 2), 1,
      1, 0, 1700000000, "2.0", "token", "refresh", "13800000000", 123456789, ext, "app", "key", "GetAddressBookReq");
  return QKLResponse::initWithHeader(header, std::string(300, 'b'), QKLResult::initWithRetCode(i, "message " + std::to_string(i)));
}

TEST(DecodeArena, PartsOutliveTheirReplyAndTheNextDecodes) {
  const std::string bytes = response(3)->encode();
  std::shared_ptr<QKLDevice> device;
  std::shared_ptr<std::map<std::string, std::string>> ext;
  std::shared_ptr<QKLResult> result;
  {
    auto decoded = QKLResponse::decoded(bytes);
    device = decoded->header()->device();
    ext = decoded->header()->ext();
    result = decoded->result();
  }
  // Later decodes take the memory that was let go; what is still held must not be part of it.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(QKLResponse::decoded(response(i)->encode())->header()->requestId(), i);
  EXPECT_EQ(device->imei(), "imei-" + std::string(40, 'd'));
  EXPECT_EQ(device->brand(), "brand");
  EXPECT_EQ(ext->at("trace"), "trace-value-long-enough-for-the-heap-3");
  EXPECT_EQ(result->retCode(), 3);
  EXPECT_EQ(result->msg(), "message 3");
  EXPECT_TRUE(device->isEqual(*response(3)->header()->device()));
}

TEST(DecodeArena, PartsLetGoOnOtherThreads) {
  std::vector<std::shared_ptr<QKLResponse>> replies;
  for (int i = 0; i < 64; ++i) replies.push_back(QKLResponse::decoded(response(i)->encode()));
  std::vector<std::shared_ptr<QKLHeader>> headers;
  for (const auto& r : replies) headers.push_back(r->header());
  std::thread a([r = std::move(replies)]() mutable { r.clear(); });
  std::thread b([h = std::move(headers)]() mutable {
    for (size_t i = 0; i < h.size(); ++i) ASSERT_EQ(h[i]->requestId(), static_cast<int32_t>(i));
    h.clear();
  });
  a.join();
  b.join();
}

// Every cut of a reply fails and keeps nothing (the leak check of the sanitizer build sees a kept
// piece); a struct decoded into keeps the fields read before the cut.
TEST(DecodeArena, ATruncatedReplyFailsAndKeepsNothing) {
  const std::string bytes = response(7)->encode();
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    EXPECT_THROW(QKLResponse::decoded(std::string_view(bytes).substr(0, cut)), apache::thrift::TException) << cut;
  }
  QKLResponse into;
  EXPECT_THROW(into.decode(std::string_view(bytes).substr(0, bytes.size() - 40)), apache::thrift::transport::TTransportException);
  ASSERT_TRUE(into.header());
  EXPECT_EQ(into.header()->device()->brand(), "brand");
}

}  // namespace
