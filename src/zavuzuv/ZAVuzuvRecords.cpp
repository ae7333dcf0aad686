// Usage and error records of the account library and their upload.

#include <future>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/SerialQueue.h"
#include "zavuzuv/QNRecordStore.h"
#include "zavuzuv/QNRecordText.h"
#include "zavuzuv/ZAVuzuv.h"
#include "zavuzuv/Utilities/QNURLSession.h"

namespace {

QNRecordText::Context contextOf(const ZAVuzuv& sdk) {
  return QNRecordText::Context{qkl::Clock::current().now(), sdk.currentAccountId(), sdk.ip(), sdk.networkStatus()};
}

}  // namespace

std::string ZAVuzuv::errorRecordWithType(const std::string& type, const std::string& apiName,
                                         const std::optional<qkl::Error>& error) const {
  // The details are the error's user information as it stands; an error without any (a transport
  // failure that carries none) writes "(null)".
  std::optional<std::map<std::string, std::string>> userInfo;
  if (error) userInfo = error->userInfo;
  return QNRecordText::errorRecord(contextOf(*this), type, apiName, userInfo);
}

std::string ZAVuzuv::apiRecordWithApiName(const std::string& apiName, int64_t retCode, double consume) const {
  return QNRecordText::apiRecord(contextOf(*this), apiName, retCode, consume);
}

void ZAVuzuv::uploadRecords(std::vector<std::string> records) {
  // The destructor drains the record queue before anything else goes, so its tasks may use `this`.
  recordQueue_->post([self = this, records = std::move(records)] {
    std::vector<std::string> batch = self->records_->takeBatch(records, self->networkStatus(), self->uploadPolicy());
    batch = QNRecordText::youngRecords(batch, qkl::Clock::current().now());
    if (batch.empty()) return;
    nlohmann::json valueList = nlohmann::json::array();
    for (const std::string& record : batch) valueList.push_back({{"record", record}});
    QKL_LOG_INFO("<Info> 发起上传日志请求...");
    // What the report answers changes nothing: records that fail to arrive are not kept.
    self->send("report", static_cast<int64_t>(self->currentAccountId()), nlohmann::json{{"valueList", valueList}},
               [](qkl::Bytes, std::optional<qkl::Error>) {});
  });
}

std::vector<std::string> ZAVuzuv::records() const {
  std::promise<std::vector<std::string>> result;
  recordQueue_->post([this, &result] { result.set_value(records_->records()); });
  return result.get_future().get();
}
