// Encode plus decode of the envelope and of a 1,000-record list reply: the generated structs
// ("Ours") side by side with Apache Thrift's stock C++ code generated with `templates` ("Stock")
// for the same definitions, both on TBinaryProtocolT<TMemoryBuffer> without virtual calls. Each
// iteration writes into a buffer kept from the last one (ours keeps one per thread; the stock side
// keeps its writer buffer and protocol and resets the buffer), copies the bytes out and reads them
// into a new object through a new reader, as a client does with one request or reply. Before it
// times, the stock side checks that its writer gives the same bytes as ours for the same value.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "benchlist_types.h"
#include "common_types.h"
#include "protocol/benchlist/BenchlistTypes.h"
#include "protocol/common/CommonTypes.h"

namespace {

using apache::thrift::transport::TMemoryBuffer;
using StockProtocol = apache::thrift::protocol::TBinaryProtocolT<TMemoryBuffer>;

// The heap keeps the memory it got, for both sides. Otherwise glibc hands the top of the heap back
// to the system after each stock reply (its thousand records are one contiguous vector, freed last)
// and faults the pages in again on the next one: about 50 page faults an iteration, ten times the
// codec's own time on this machine, a cost of the allocator's trimming and not of either codec.
[[maybe_unused]] const bool kHeapKept = [] {
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  return true;
}();

std::shared_ptr<QKLHeader> header() {
  auto ext = std::make_shared<std::map<std::string, std::string>>(std::map<std::string, std::string>{{"k", "v"}});
  return QKLHeader::initWithRequestId(
      41, 75, QKLNet::initWithNetType(1, 0, 0, std::nullopt), QKLClientInfo::initWithVersionName("2.1.0.7", 20100, 7, "store"),
      QKLDevice::initWithImei("4F3A1C2B-0000-4000-8000-123456789ABC", "", "", 1, "Apple", "iPhone14,2", 2), 1, 1, 0,
      1700000000, "2.0", "0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210", "13800000000",
      123456789, ext, "app", "key", "GetAddressBookReq");
}

std::string body() { return std::string(200, 'b'); }

std::shared_ptr<QKLRequest> oursRequest() { return QKLRequest::initWithHeader(header(), body()); }
std::shared_ptr<QKLResponse> oursResponse() {
  return QKLResponse::initWithHeader(header(), body(), QKLResult::initWithRetCode(0, "ok"));
}
std::shared_ptr<BQUserListRsp> oursList() {
  auto users = std::make_shared<std::vector<std::shared_ptr<QKLUserInfoV2>>>();
  for (int i = 0; i < 1000; ++i) {
    users->push_back(QKLUserInfoV2::initWithUserId(100000 + i, "account" + std::to_string(i), "Nick name " + std::to_string(i),
                                                   "http://img.example/avatar/" + std::to_string(i) + ".jpg", i % 2,
                                                   1 + i % 3, 0, std::nullopt, "tag"));
    users->back()->unsetData();
  }
  return BQUserListRsp::initWithUsers(users, QKLCommonPageContext::initWithMember("next", 99));
}

template <class Stock>
Stock stockFrom(const std::string& bytes) {
  auto buffer = std::make_shared<TMemoryBuffer>(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
                                                static_cast<uint32_t>(bytes.size()));
  StockProtocol in(buffer);
  Stock s;
  s.read(&in);
  return s;
}

// The stock writer's bytes of a value read from ours: the two sides of a pair write the same bytes.
template <class Stock>
std::string stockBytes(const Stock& value) {
  auto out = std::make_shared<TMemoryBuffer>();
  StockProtocol writer(out);
  value.write(&writer);
  return out->getBufferAsString();
}

template <class Ours>
void oursRoundTrip(benchmark::State& state, const std::shared_ptr<Ours>& value) {
  for (auto _ : state) {
    std::string bytes = value->encode();
    auto back = Ours::decoded(bytes);
    benchmark::DoNotOptimize(back);
  }
}

template <class Stock>
void stockRoundTrip(benchmark::State& state, const std::string& ours) {
  const Stock value = stockFrom<Stock>(ours);
  if (stockBytes(value) != ours) state.SkipWithError("the stock writer's bytes differ from ours");
  auto out = std::make_shared<TMemoryBuffer>();
  StockProtocol writer(out);
  for (auto _ : state) {
    out->resetBuffer();
    value.write(&writer);
    std::string bytes = out->getBufferAsString();
    auto in = std::make_shared<TMemoryBuffer>(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    StockProtocol reader(in);
    Stock back;
    back.read(&reader);
    benchmark::DoNotOptimize(back);
  }
}

void BM_Request_Ours(benchmark::State& state) { oursRoundTrip(state, oursRequest()); }
void BM_Request_Stock(benchmark::State& state) {
  stockRoundTrip<stock::Request>(state, oursRequest()->encode());
}
void BM_Response_Ours(benchmark::State& state) { oursRoundTrip(state, oursResponse()); }
void BM_Response_Stock(benchmark::State& state) {
  stockRoundTrip<stock::Response>(state, oursResponse()->encode());
}
void BM_List1000_Ours(benchmark::State& state) { oursRoundTrip(state, oursList()); }
void BM_List1000_Stock(benchmark::State& state) {
  stockRoundTrip<stock::UserListRsp>(state, oursList()->encode());
}

BENCHMARK(BM_Request_Ours);
BENCHMARK(BM_Request_Stock);
BENCHMARK(BM_Response_Ours);
BENCHMARK(BM_Response_Stock);
BENCHMARK(BM_List1000_Ours);
BENCHMARK(BM_List1000_Stock);

}  // namespace
