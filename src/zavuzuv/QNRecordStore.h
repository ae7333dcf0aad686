#ifndef QKL_ZAVUZUV_QNRECORDSTORE_H_
#define QKL_ZAVUZUV_QNRECORDSTORE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The account library's kept records and the rule that decides, from the upload policy and the
// network status, which records go out now. The file is a property list holding one array of
// strings, written whole and atomically after every change.
//
// The store holds at most `capacity` records; appending beyond that drops the oldest first, so a
// long stretch without network cannot grow the file without bound.
//
// Not thread-safe: the library touches it only on its record queue.
class QNRecordStore {
 public:
  static constexpr size_t kDefaultCapacity = 1000;

  // Upload policies handed out by the account service.
  static constexpr int64_t kPolicyKeep = 0;
  static constexpr int64_t kPolicySendNow = 1;
  static constexpr int64_t kPolicyKeepUntilStart = 2;

  explicit QNRecordStore(std::filesystem::path file, size_t capacity = kDefaultCapacity);

  // Replaces the records by the file's; an empty store when the file is missing or unreadable.
  void restoreRecords();
  // Writes the records to the file; false when that failed (the old file then stays).
  bool saveRecords() const;

  const std::vector<std::string>& records() const { return records_; }

  // Decides what to send for `incoming` and updates the store (and its file) accordingly:
  // - no incoming records (the start-up flush): everything kept, unless the network is 2G-class
  //   (status 2) or absent (status 10), in which case nothing;
  // - without network (status 10): incoming records are kept;
  // - otherwise by policy: 0 and 2 keep them, 1 sends them, any other policy drops them.
  // Returns the records to send, before the age filter.
  std::vector<std::string> takeBatch(const std::vector<std::string>& incoming, int64_t networkStatus,
                                     int64_t uploadPolicy);

 private:
  void append(const std::vector<std::string>& incoming);

  const std::filesystem::path file_;
  const size_t capacity_;
  std::vector<std::string> records_;
};

#endif  // QKL_ZAVUZUV_QNRECORDSTORE_H_
