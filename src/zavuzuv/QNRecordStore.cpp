/*
 * Keeps records in memory, oldest first, and mirrors them to a property list file.
 * restoreRecords() fills the list from disk, and takeBatch() then either stores incoming records,
 * passes them through or empties the store. Each change made by takeBatch() is saved before it
 * returns, so memory and file agree unless a write fails.
 */
#include "zavuzuv/QNRecordStore.h"

#include <plist/plist.h>
#include <unistd.h>

#include <cstdlib>

#include "foundation/Log.h"
#include "platform/AtomicFile.h"

namespace {

constexpr int64_t kStatusNotReachable = 10;
constexpr int64_t kStatus2G = 2;

}  // namespace

// A capacity of 0 becomes 1, so the newest record can still be kept.
QNRecordStore::QNRecordStore(std::filesystem::path file, size_t capacity)
    : file_(std::move(file)), capacity_(capacity == 0 ? 1 : capacity) {}

void QNRecordStore::restoreRecords() {
  records_.clear();
  std::optional<qkl::Bytes> file = qkl::readFile(file_);
  if (!file) return;
  std::string contents = qkl::toString(*file);
  plist_t root = nullptr;
  plist_from_memory(contents.data(), static_cast<uint32_t>(contents.size()), &root);
  if (root == nullptr) return;
  if (plist_get_node_type(root) == PLIST_ARRAY) {
    for (uint32_t i = 0; i < plist_array_get_size(root); ++i) {
      plist_t item = plist_array_get_item(root, i);
      // Items that are not strings are skipped; the rest of the array still loads.
      if (plist_get_node_type(item) != PLIST_STRING) continue;
      char* text = nullptr;
      plist_get_string_val(item, &text);
      if (text != nullptr) records_.emplace_back(text);
      // The library hands out a copy of the text that the caller must free, while the item itself
      // belongs to the array and goes with root.
      free(text);
    }
  }
  plist_free(root);
  if (records_.size() > capacity_) records_.erase(records_.begin(), records_.end() - static_cast<long>(capacity_));
}

bool QNRecordStore::saveRecords() const {
  plist_t root = plist_new_array();
  for (const std::string& record : records_) plist_array_append_item(root, plist_new_string(record.c_str()));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  plist_free(root);
  if (xml == nullptr) return false;
  std::string contents(xml, length);
  plist_to_xml_free(xml);
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  bool written = !qkl::writeFileAtomically(file_, qkl::byteView(contents), 0600).has_value();
  if (!written) QKL_LOG_ERROR("<Error> 保存日志失败: {}", file_.string());
  return written;
}

void QNRecordStore::append(const std::vector<std::string>& incoming) {
  records_.insert(records_.end(), incoming.begin(), incoming.end());
  // With capacity 3 and records a to e, the first two are erased and c, d, e remain.
  if (records_.size() > capacity_) records_.erase(records_.begin(), records_.end() - static_cast<long>(capacity_));
  saveRecords();
}

std::vector<std::string> QNRecordStore::takeBatch(const std::vector<std::string>& incoming, int64_t networkStatus,
                                                  int64_t uploadPolicy) {
  if (incoming.empty()) {
    if (networkStatus == kStatus2G || networkStatus == kStatusNotReachable || records_.empty()) return {};
    // The file is emptied before the batch is returned, so from here on the caller holds the only
    // copy.
    std::vector<std::string> batch = std::move(records_);
    records_.clear();
    saveRecords();
    return batch;
  }
  // Checked before the policy, so with status 10 even policy 1 stores the records instead of
  // sending them.
  if (networkStatus == kStatusNotReachable) {
    append(incoming);
    return {};
  }
  switch (uploadPolicy) {
    case kPolicyKeep:
    case kPolicyKeepUntilStart:
      append(incoming);
      return {};
    // Kept records are not added here; they leave only through a call with no incoming records.
    case kPolicySendNow:
      return incoming;
    default:
      return {};
  }
}
